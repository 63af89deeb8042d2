/*
 * Rebuilds a text from a journal by feeding decoded records into a LineBuffer and, when given, an
 * UndoHistory. The calls must come in the order readHeader, readBase, replaySteps, since they
 * share one RecordReader that moves only forward. replaySteps gathers a step's records in memory
 * with keep, and on the commit hands them one by one to apply, which checks them against the text
 * before changing it. The flags broken and noMemory tell the caller which kind of failure ended
 * the replay.
 */
#include "journal/JournalReplay.h"

#include <cstdlib>
#include <cstring>

#include "journal/Journal.h"
#include "text/LineBuffer.h"
#include "text/UndoHistory.h"

using journal::PayloadReader;
using journal::Record;
using journal::RecordType;

namespace {

bool validEnd(uint8_t end) { return end <= static_cast<uint8_t>(LineEnd::kCrLf); }

}  // namespace

JournalReplay::JournalReplay(int fd) : reader(fd) {}

JournalReplay::~JournalReplay() { std::free(step); }

bool JournalReplay::readHeader(journal::Header& out) {
  Record record;
  // The order matters: begin checks the magic and moves past it to where next starts. Decoding
  // goes into the member, so out is untouched on failure.
  if (!reader.begin() || !reader.next(record) || !journal::decodeHeader(record, header)) {
    broken = true;
    return false;
  }
  headerRead = true;
  out = header;
  return true;
}

bool JournalReplay::readBase(LineBuffer& text) {
  if (!headerRead) return false;
  Record record;
  // The end the last line read has in the journal: appending the next line
  // gives it the text's.
  Line* previous = nullptr;
  LineEnd previousEnd = LineEnd::kNothing;
  while (reader.next(record)) {
    if (record.step != 0) break;
    if (record.type == RecordType::kCommit) {
      if (previous != nullptr) setLineEnd(previous, previousEnd);
      return true;
    }
    // A journal that does not hold its base may have only the commit in the rest of step 0.
    if (record.type != RecordType::kBaseLines || !header.baseIncluded) break;
    PayloadReader in(record.payload, record.size);
    while (in.remaining() > 0) {
      uint32_t length = in.get32();
      uint8_t end = in.get8();
      const unsigned char* bytes = length <= static_cast<uint32_t>(kMaxLineLength) ? in.get(length) : nullptr;
      if (bytes == nullptr || in.isShort() || !validEnd(end)) {
        broken = true;
        return false;
      }
      Line* made = text.insertLine(text.last, nullptr, reinterpret_cast<const char*>(bytes), length + 1u);
      if (made == nullptr) {
        noMemory = true;
        return false;
      }
      // The insertion has just given the line before it the text's end, so its own is put back.
      // For a line a with kCrLf and then b with kNothing, a gets kCrLf here and b gets kNothing at
      // the commit.
      if (previous != nullptr) setLineEnd(previous, previousEnd);
      previous = made;
      previousEnd = static_cast<LineEnd>(end);
    }
  }
  // Reached by a record of a later step, a wrong type, or the end of the readable records before
  // the commit: without that commit the base is not whole.
  broken = true;
  return false;
}

// The reader's next call may overwrite the payload, so the record is copied: 1 byte of type, 4 of
// size, then the payload. A kLineEnd record with its 5 bytes takes 10.
bool JournalReplay::keep(const Record& record) {
  std::size_t need = 5 + static_cast<std::size_t>(record.size);
  if (stepCapacity - stepUsed < need) {
    std::size_t grown = stepCapacity == 0 ? 4096 : stepCapacity;
    while (grown - stepUsed < need) grown *= 2;
    void* fresh = std::realloc(step, grown);
    if (fresh == nullptr) return false;
    step = static_cast<unsigned char*>(fresh);
    stepCapacity = grown;
  }
  step[stepUsed] = static_cast<unsigned char>(record.type);
  std::memcpy(step + stepUsed + 1, &record.size, 4);
  if (record.size > 0) std::memcpy(step + stepUsed + 5, record.payload, record.size);
  stepUsed += need;
  return true;
}

uint64_t JournalReplay::replaySteps(LineBuffer& text, UndoHistory* history, Journal* into) {
  uint64_t applied = 0;
  Record record;
  stepUsed = 0;
  while (reader.next(record)) {
    // applied counts whole steps, so after 4 of them only records of step 5 fit.
    if (record.step != applied + 1 || record.type == RecordType::kHeader ||
        record.type == RecordType::kBaseLines) {
      broken = true;
      return applied;
    }
    if (record.type != RecordType::kCommit) {
      if (!keep(record)) {
        noMemory = true;
        return applied;
      }
      continue;
    }
    // A commit whose payload is not one byte becomes 0xFF, which has unknown bits and fails the
    // test below.
    uint8_t flags = record.size == 1 ? record.payload[0] : 0xFF;
    if ((flags & ~(journal::kCommitJoins | journal::kCommitForgotten)) != 0) {
      broken = true;
      return applied;
    }
    UndoHistory::beginCommand();
    if (history != nullptr) {
      if ((flags & journal::kCommitJoins) != 0) {
        history->joinNewest();
      } else {
        UndoView view;
        view.charSet = text.charSet;
        history->beginChange(UndoHistory::kOther, view);
      }
    }
    for (std::size_t at = 0; at < stepUsed;) {
      auto type = static_cast<RecordType>(step[at]);
      uint32_t size;
      std::memcpy(&size, step + at + 1, 4);
      int result = apply(text, history, type, step + at + 5, size);
      if (result <= 0) {
        if (result < 0) {
          noMemory = true;
        } else {
          broken = true;
        }
        return applied;
      }
      at += 5 + size;
    }
    if (history != nullptr && (flags & journal::kCommitForgotten) != 0) history->forgetCommand();
    stepUsed = 0;
    ++applied;
    if (into != nullptr) into->commit();
  }
  // Records left without a commit were not applied. An insert of step 5 followed by the end of the
  // file gives 4 and sets broken.
  if (reader.damaged() || stepUsed > 0) broken = true;
  return applied;
}

int JournalReplay::apply(LineBuffer& text, UndoHistory* history, RecordType type,
                         const unsigned char* payload, uint32_t size) {
  PayloadReader in(payload, size);
  switch (type) {
    case RecordType::kInsert: {
      uint32_t number = in.get32();
      uint8_t end = in.get8();
      uint8_t before = in.get8();
      std::size_t length = in.remaining();
      const unsigned char* bytes = in.get(length);
      if (in.isShort() || !validEnd(end) || (before != journal::kNoLineBefore && !validEnd(before)) ||
          length > static_cast<std::size_t>(kMaxLineLength) ||
          number > static_cast<uint32_t>(text.lineCount()))
        return 0;
      Line* prev = number > 0 ? text.lineWithNumber(static_cast<int32_t>(number - 1)) : nullptr;
      if (number > 0 && prev == nullptr) return 0;
      Line* next = prev != nullptr ? static_cast<Line*>(prev->next) : text.first;
      Line* made = text.insertLine(prev, next, reinterpret_cast<const char*>(bytes),
                                   static_cast<uint32_t>(length + 1));
      if (made == nullptr) return -1;
      // insertLine can give lines the text's end, so the recorded ends are set after it.
      setLineEnd(made, static_cast<LineEnd>(end));
      if (prev != nullptr && before != journal::kNoLineBefore) setLineEnd(prev, static_cast<LineEnd>(before));
      return 1;
    }
    case RecordType::kReplace: {
      uint32_t number = in.get32();
      uint32_t offset = in.get32();
      uint32_t removed = in.get32();
      uint8_t end = in.get8();
      std::size_t inserted = in.remaining();
      const unsigned char* bytes = in.get(inserted);
      // A short read gives number 0, which can be a real line, so isShort is asked before the
      // lookup.
      Line* line = in.isShort() ? nullptr : text.lineWithNumber(static_cast<int32_t>(number));
      if (line == nullptr || !validEnd(end)) return 0;
      std::size_t old = lineLength(line);
      // offset is checked first so that old - offset cannot wrap. On a line of 10 bytes, offset 8
      // with 3 removed is refused, since only 2 are left.
      if (offset > old || removed > old - offset) return 0;
      if (old - removed + inserted > static_cast<std::size_t>(kMaxLineLength)) return 0;
      Line* made = text.replaceSpan(line, offset, removed, reinterpret_cast<const char*>(bytes),
                                    static_cast<uint32_t>(inserted));
      if (made == nullptr) return -1;
      setLineEnd(made, static_cast<LineEnd>(end));
      return 1;
    }
    case RecordType::kDelete: {
      Line* line = text.lineWithNumber(static_cast<int32_t>(in.get32()));
      if (line == nullptr || in.remaining() != 0 || in.isShort()) return 0;
      text.deleteLine(line);
      return 1;
    }
    case RecordType::kLineEnd: {
      Line* line = text.lineWithNumber(static_cast<int32_t>(in.get32()));
      uint8_t end = in.get8();
      if (line == nullptr || in.isShort() || !validEnd(end)) return 0;
      setLineEnd(line, static_cast<LineEnd>(end));
      return 1;
    }
    case RecordType::kTextLineEnd: {
      uint8_t end = in.get8();
      if (in.isShort() || end == 0 || !validEnd(end)) return 0;
      text.textLineEnd = static_cast<LineEnd>(end);
      return 1;
    }
    case RecordType::kCharSet: {
      uint8_t set = in.get8();
      if (in.isShort() || set > static_cast<uint8_t>(CharSet::kPc)) return 0;
      text.charSet = static_cast<CharSet>(set);
      return 1;
    }
    case RecordType::kUndo:
    case RecordType::kRedo: {
      // These records name no lines but repeat a move of the history, so they cannot be replayed
      // without one.
      if (history == nullptr) return 0;
      UndoView view;
      int result = type == RecordType::kUndo ? history->undo(text, view) : history->redo(text, view);
      if (result < 0) return -1;
      return result > 0 ? 1 : 0;
    }
    case RecordType::kHistoryCleared:
      if (history != nullptr) history->clear();
      return 1;
    default:
      // The type was cast from a raw byte without a check, so an unknown one such as 13 ends up
      // here.
      return 0;
  }
}
