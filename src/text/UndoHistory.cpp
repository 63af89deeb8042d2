#include "text/UndoHistory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "text/ChangeListener.h"
#include "text/LineBuffer.h"

namespace {

// The command running now, in any text; 0 before the first.
uint64_t commandSerial = 0;

// No state is ever this number: the saved text can no longer be reached.
constexpr uint64_t kNoState = UINT64_MAX;

// Chunks of a group grow from the first size to the largest; a record
// bigger than that has a chunk of its own size.
constexpr std::size_t kFirstChunk = 64;
constexpr std::size_t kLargestChunk = 64 * 1024;

// The end of the line before a record's line, when it has none.
constexpr uint8_t kNoPrev = 3;

enum RecordKind : uint8_t { kInsertLines, kReplaceSpan, kDeleteLine };

std::size_t rounded(std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; }

}  // namespace

// An operation on lines, with what undoing it needs: an insert of `length`
// lines from `line` on; a deletion of line `line`, whose old text (length
// bytes and a zero) follows the record; or a replacement of the span of line
// `line` that begins at `offset` and holds newLength bytes now, whose old
// bytes (length of them) follow the record.
struct UndoHistory::Record {
  int32_t line;
  uint32_t length;
  uint32_t offset;     // kReplaceSpan
  uint32_t newLength;  // kReplaceSpan
  uint32_t back;       // bytes from the previous record of the chunk to this one
  uint8_t kind;
  uint8_t end;      // the line's old end (replace, delete)
  uint8_t prevEnd;  // the old end of the line before, or kNoPrev
  uint8_t unused;
  char* text() { return reinterpret_cast<char*>(this + 1); }
};

struct UndoHistory::Chunk {
  Chunk* prev;  // the group's older chunk
  uint32_t used;
  uint32_t capacity;
  uint32_t last;  // offset of the newest record, when used > 0
  uint32_t unused;
  alignas(8) char data[];
};

// One command's records, newest last, and the view before it. For an undone
// group (a redo step) the records are those that make it again.
struct UndoHistory::Group {
  Group* below = nullptr;
  Chunk* chunk = nullptr;  // the newest chunk
  uint64_t state = 0;
  uint64_t serial = 0;  // the command that last added to it
  UndoView before;
  UndoView runView;  // where the last command of a run left the cursor
  Kind kind = kOther;
};

// Groups and chunks come from malloc, which fails with null like the line
// storage does.
UndoHistory::Group* UndoHistory::newGroup() {
  void* storage = std::malloc(sizeof(Group));
  return storage != nullptr ? new (storage) Group : nullptr;
}

UndoHistory::~UndoHistory() {
  freeStack(done);
  freeStack(undone);
}

void UndoHistory::beginCommand() { ++commandSerial; }

void UndoHistory::beginChange(Kind kind, const UndoView& now) {
  uint64_t previous = ownSerial;
  ownSerial = commandSerial;
  pendingKind = kind;
  pendingView = now;
  pendingSerial = commandSerial;
  if (kind != kOther && open != nullptr && open == done.top && open->kind == kind &&
      open->serial == previous && open->runView.cursorLine == now.cursorLine &&
      open->runView.column == now.column) {
    open->serial = commandSerial;
  } else {
    open = nullptr;
  }
}

void UndoHistory::endChange(const UndoView& now) {
  if (open != nullptr && open->serial == pendingSerial && pendingSerial == commandSerial) open->runView = now;
}

uint64_t UndoHistory::stateNumber() const { return done.top != nullptr ? done.top->state : 0; }

void UndoHistory::markSaved() {
  savedState = stateNumber();
  open = nullptr;
}

void UndoHistory::clear() {
  ++clearCount;
  savedState = atSavedState() ? 0 : kNoState;
  freeStack(done);
  freeStack(undone);
  open = nullptr;
  replacing = nullptr;
  recentLine = nullptr;
}

bool UndoHistory::failedToRecord() {
  bool news = tell;
  tell = false;
  return news;
}

// The history is cleared rather than kept with a gap, which could not be
// undone over; the text changes on, so it no longer is the saved one.
void UndoHistory::fail() {
  clear();
  savedState = kNoState;
  tell = true;
  failedSerial = commandSerial;
}

void UndoHistory::freeGroup(Group* group) {
  for (Chunk* chunk = group->chunk; chunk != nullptr;) {
    Chunk* prev = chunk->prev;
    held -= sizeof(Chunk) + chunk->capacity;
    std::free(chunk);
    chunk = prev;
  }
  held -= sizeof(Group);
  group->~Group();
  std::free(group);
}

void UndoHistory::freeStack(Stack& stack) {
  while (stack.top != nullptr) {
    Group* below = stack.top->below;
    if (stack.top == open) open = nullptr;
    freeGroup(stack.top);
    stack.top = below;
  }
}

// The group this command's records join: the open one, or a new one, which
// drops every redo step. Null when recording failed in this command.
UndoHistory::Group* UndoHistory::openGroup() {
  if (failedSerial == commandSerial && commandSerial != 0) return nullptr;
  if (open != nullptr && open->serial == commandSerial) return open;
  freeStack(undone);
  Group* group = newGroup();
  if (group == nullptr) {
    fail();
    return nullptr;
  }
  held += sizeof(Group);
  bool own = pendingSerial == commandSerial;
  group->kind = own ? pendingKind : kOther;
  group->before = own ? pendingView : owner != nullptr ? owner->viewState() : UndoView{};
  group->runView = group->before;
  group->serial = commandSerial;
  group->state = nextState++;
  group->below = done.top;
  done.top = group;
  open = group;
  openedIn = commandSerial;
  recentLine = nullptr;
  return group;
}

UndoHistory::Record* UndoHistory::lastRecord(const Group* group) {
  Chunk* chunk = group->chunk;
  if (chunk == nullptr || chunk->used == 0) return nullptr;
  return reinterpret_cast<Record*>(chunk->data + chunk->last);
}

UndoHistory::Record* UndoHistory::addRecord(Group* group, std::size_t textSize) {
  std::size_t size = sizeof(Record) + rounded(textSize);
  Chunk* chunk = group->chunk;
  if (chunk == nullptr || chunk->capacity - chunk->used < size) {
    // Sizes are powers of two, so that the allocator sees few sizes; a
    // record bigger than the largest (a long line's) has a chunk of its own
    // size.
    std::size_t capacity = chunk == nullptr ? kFirstChunk : std::size_t{chunk->capacity} * 2;
    if (capacity > kLargestChunk) capacity = kLargestChunk;
    while (capacity < size && capacity < kLargestChunk) capacity *= 2;
    if (capacity < size) capacity = size;
    void* storage = std::malloc(sizeof(Chunk) + capacity);
    if (storage == nullptr) return nullptr;
    Chunk* fresh = static_cast<Chunk*>(storage);
    fresh->prev = chunk;
    fresh->used = 0;
    fresh->capacity = static_cast<uint32_t>(capacity);
    fresh->last = 0;
    group->chunk = chunk = fresh;
    held += sizeof(Chunk) + capacity;
  }
  Record* record = reinterpret_cast<Record*>(chunk->data + chunk->used);
  record->back = chunk->used == 0 ? 0 : chunk->used - chunk->last;
  record->offset = 0;
  record->newLength = 0;
  record->unused = 0;
  chunk->last = chunk->used;
  chunk->used += static_cast<uint32_t>(size);
  return record;
}

void UndoHistory::popRecord(Group* group) {
  Chunk* chunk = group->chunk;
  Record* record = lastRecord(group);
  if (record == nullptr) return;
  if (chunk->last == 0) {
    group->chunk = chunk->prev;
    held -= sizeof(Chunk) + chunk->capacity;
    std::free(chunk);
  } else {
    chunk->used = chunk->last;
    chunk->last -= record->back;
  }
}

namespace {

uint8_t endBefore(const Line* line) {
  return line->prev != nullptr ? static_cast<uint8_t>(lineEndOf(line->prev)) : kNoPrev;
}

}  // namespace

void UndoHistory::inserted(LineBuffer& text, Line* line, LineEnd prevEnd) {
  Group* group = openGroup();
  if (group == nullptr) return;
  Record* last = lastRecord(group);
  // A line made right after the last one this record inserted extends it.
  if (last != nullptr && last->kind == kInsertLines && recentLine != nullptr && line->prev == recentLine) {
    ++last->length;
    recentLine = line;
    return;
  }
  int32_t number = text.lineNumberOf(line);
  Record* record = addRecord(group, 0);
  if (record == nullptr) {
    fail();
    return;
  }
  record->kind = kInsertLines;
  record->line = number;
  record->length = 1;
  record->end = 0;
  record->prevEnd = line->prev != nullptr ? static_cast<uint8_t>(prevEnd) : kNoPrev;
  recentLine = line;
}

void UndoHistory::beforeReplace(LineBuffer& text, Line* line, uint32_t offset, uint32_t removed,
                                uint32_t inserted) {
  replacing = nullptr;
  replaceFailed = false;
  followReplace = false;
  merging = false;
  Group* group = openGroup();
  if (group == nullptr) return;
  Record* last = lastRecord(group);
  if (last != nullptr && recentLine == line && last->kind == kInsertLines) {
    // The newest record made the line: undoing it takes the line away,
    // whatever it holds.
    followReplace = true;
    return;
  }
  if (last != nullptr && recentLine == line && last->kind == kReplaceSpan) {
    // The line as it is holds the newest record's span at [o, o + n); the
    // merged span covers that and the new change, in the line as it is.
    uint32_t o = last->offset;
    uint32_t n = last->newLength;
    uint32_t start = offset < o ? offset : o;
    uint32_t end = offset + removed > o + n ? offset + removed : o + n;
    merging = true;
    followReplace = true;
    mergedOffset = start;
    mergedLength = end - start - removed + inserted;
    if (start == o && end == o + n) return;  // within the span: its old bytes stay
    // The old bytes of the wider span: the line's own outside the record's
    // span, the record's inside it.
    mergedOldLength = std::size_t{o - start} + last->length + (end - o - n);
    mergedOld = static_cast<char*>(std::malloc(mergedOldLength > 0 ? mergedOldLength : 1));
    if (mergedOld == nullptr) {
      merging = false;
      replaceFailed = true;
      return;
    }
    std::memcpy(mergedOld, line->text + start, o - start);
    std::memcpy(mergedOld + (o - start), last->text(), last->length);
    std::memcpy(mergedOld + (o - start) + last->length, line->text + o + n, end - o - n);
    return;
  }
  Record* record = addRecord(group, removed);
  if (record == nullptr) {
    replaceFailed = true;
    return;
  }
  record->kind = kReplaceSpan;
  record->line = text.lineNumberOf(line);
  record->length = removed;
  record->offset = offset;
  record->newLength = inserted;
  record->end = static_cast<uint8_t>(lineEndOf(line));
  record->prevEnd = endBefore(line);
  std::memcpy(record->text(), line->text + offset, removed);
  replacing = record;
  followReplace = true;
}

void UndoHistory::afterReplace(Line* fresh) {
  if (fresh == nullptr) {
    if (replacing != nullptr && open != nullptr) popRecord(open);
    dropEmptyGroup();
  } else if (replaceFailed) {
    fail();
  } else if (merging) {
    Record* last = lastRecord(open);
    if (mergedOld == nullptr) {
      last->newLength = mergedLength;
    } else {
      Record kept = *last;
      popRecord(open);
      Record* record = addRecord(open, mergedOldLength);
      if (record == nullptr) {
        fail();
      } else {
        record->kind = kReplaceSpan;
        record->line = kept.line;
        record->length = static_cast<uint32_t>(mergedOldLength);
        record->offset = mergedOffset;
        record->newLength = mergedLength;
        record->end = kept.end;
        record->prevEnd = kept.prevEnd;
        std::memcpy(record->text(), mergedOld, mergedOldLength);
      }
    }
  }
  if (fresh != nullptr && followReplace && !replaceFailed && done.top != nullptr) recentLine = fresh;
  std::free(mergedOld);
  mergedOld = nullptr;
  merging = false;
  replacing = nullptr;
  replaceFailed = false;
  followReplace = false;
}

// A group opened in this command that holds nothing (its changes never
// came, or were all taken back) goes again: the command leaves no step.
void UndoHistory::dropEmptyGroup() {
  if (open != nullptr && open == done.top && lastRecord(open) == nullptr) {
    done.top = open->below;
    freeGroup(open);
    open = nullptr;
  }
}

void UndoHistory::forgetCommand() {
  if (open == nullptr || open != done.top || openedIn != commandSerial) return;
  done.top = open->below;
  freeGroup(open);
  open = nullptr;
  recentLine = nullptr;
}

void UndoHistory::beforeDelete(LineBuffer& text, Line* line) {
  Group* group = openGroup();
  if (group == nullptr) return;
  recentLine = nullptr;
  // A line the newest record inserted goes from its run rather than making a
  // record of its own: undoing the shorter run ends the same way, with the
  // line before the run given the end it had. So a command that takes back
  // the lines it inserted (a block that ran out of memory part way) leaves
  // nothing to undo. The run's last line goes with its record only when the
  // line before is left with that end already.
  Record* last = lastRecord(group);
  int32_t number = text.lineNumberOf(line);
  if (last != nullptr && last->kind == kInsertLines && number >= last->line &&
      number - last->line < static_cast<int32_t>(last->length)) {
    if (last->length > 1) {
      --last->length;
      return;
    }
    uint8_t endLeft = line->prev == nullptr   ? kNoPrev
                      : line->next == nullptr ? static_cast<uint8_t>(LineEnd::kNothing)
                                              : static_cast<uint8_t>(lineEndOf(line->prev));
    if (endLeft == last->prevEnd) {
      popRecord(group);
      dropEmptyGroup();
      return;
    }
  }
  uint32_t length = lineLength(line);
  Record* record = addRecord(group, length + 1u);
  if (record == nullptr) {
    fail();
    return;
  }
  record->kind = kDeleteLine;
  record->line = number;
  record->length = length;
  record->end = static_cast<uint8_t>(lineEndOf(line));
  record->prevEnd = endBefore(line);
  std::memcpy(record->text(), line->text, length + 1u);
}

bool UndoHistory::continuesGroup() const {
  return open != nullptr && open == done.top && open->serial == commandSerial && openedIn != commandSerial;
}

void UndoHistory::joinNewest() {
  open = done.top;
  if (open != nullptr) open->serial = commandSerial;
  pendingSerial = 0;
}

int UndoHistory::undo(LineBuffer& text, UndoView& view) {
  int result = step(text, done, undone, view);
  if (result != 0 && text.listener != nullptr) text.listener->historyStepped(text, false, result > 0);
  return result;
}

int UndoHistory::redo(LineBuffer& text, UndoView& view) {
  int result = step(text, undone, done, view);
  if (result != 0 && text.listener != nullptr) text.listener->historyStepped(text, true, result > 0);
  return result;
}

// Applies the records of the top group of `from` newest first, each making
// its inverse in a new group, which goes on `to` with the group's state: so
// undoing and redoing are one operation, and states keep their numbers.
int UndoHistory::step(LineBuffer& text, Stack& from, Stack& to, UndoView& view) {
  Group* group = from.top;
  if (group == nullptr) return 0;
  open = nullptr;
  recentLine = nullptr;
  UndoView now = owner != nullptr ? owner->viewState() : UndoView{};
  view = now;
  Group* inverse = newGroup();
  if (inverse == nullptr) return -1;
  held += sizeof(Group);
  inverse->before = now;
  inverse->runView = now;
  inverse->state = group->state;
  // The step is told as one, not as the line changes it makes.
  UndoHistory* recording = text.history;
  ChangeListener* listening = text.listener;
  text.history = nullptr;
  text.listener = nullptr;
  bool whole = true;
  for (Record* record = lastRecord(group); record != nullptr; record = lastRecord(group)) {
    if (!applyRecord(text, group, record, inverse)) {
      whole = false;
      break;
    }
  }
  text.history = recording;
  text.listener = listening;
  if (whole) {
    from.top = group->below;
    view = group->before;
    freeGroup(group);
  } else {
    // Half way: neither end's state; what is left of the group can still be
    // taken back, and the inverse brings back what was.
    group->state = nextState++;
    view = now;
  }
  if (lastRecord(inverse) != nullptr) {
    inverse->below = to.top;
    to.top = inverse;
  } else {
    freeGroup(inverse);
  }
  return whole ? 1 : -1;
}

// Applies the record to the text and takes it off its group, after its
// inverse was added to `inverse`; false with the text as it was before the
// record (or before the part of an insert not yet taken back) when memory
// runs out.
bool UndoHistory::applyRecord(LineBuffer& text, Group* group, Record* record, Group* inverse) {
  auto setEndBefore = [](Line* line, uint8_t end) {
    if (line != nullptr && line->prev != nullptr && end != kNoPrev)
      setLineEnd(line->prev, static_cast<LineEnd>(end));
  };
  switch (record->kind) {
    case kInsertLines: {
      while (record->length > 0) {
        int32_t number = record->line + static_cast<int32_t>(record->length) - 1;
        Line* line = text.lineWithNumber(number);
        if (line == nullptr) return false;
        uint32_t length = lineLength(line);
        // The only line of a text is emptied rather than deleted: a view
        // gives an empty text a line of its own, which no record knows.
        bool only = line == text.first && line == text.last;
        Record* back = addRecord(inverse, only ? length : length + 1u);
        if (back == nullptr) return false;
        back->kind = only ? kReplaceSpan : kDeleteLine;
        back->line = number;
        back->length = length;
        back->end = static_cast<uint8_t>(lineEndOf(line));
        back->prevEnd = endBefore(line);
        std::memcpy(back->text(), line->text, only ? length : length + 1u);
        if (!only) {
          text.deleteLine(line);
        } else if (text.replaceSpan(line, 0, length, "", 0) == nullptr) {
          popRecord(inverse);
          return false;
        }
        --record->length;
      }
      Line* prev = record->line > 0 ? text.lineWithNumber(record->line - 1) : nullptr;
      if (prev != nullptr && record->prevEnd != kNoPrev)
        setLineEnd(prev, static_cast<LineEnd>(record->prevEnd));
      break;
    }
    case kDeleteLine: {
      Line* prev = record->line > 0 ? text.lineWithNumber(record->line - 1) : nullptr;
      if (record->line > 0 && prev == nullptr) return false;
      Line* next = prev != nullptr ? static_cast<Line*>(prev->next) : text.first;
      Record* back = addRecord(inverse, 0);
      if (back == nullptr) return false;
      back->kind = kInsertLines;
      back->line = record->line;
      back->length = 1;
      back->end = 0;
      back->prevEnd = prev != nullptr ? static_cast<uint8_t>(lineEndOf(prev)) : kNoPrev;
      Line* line = text.insertLine(prev, next, record->text(), record->length + 1u);
      if (line == nullptr) {
        popRecord(inverse);
        return false;
      }
      setLineEnd(line, static_cast<LineEnd>(record->end));
      setEndBefore(line, record->prevEnd);
      break;
    }
    case kReplaceSpan: {
      Line* line = text.lineWithNumber(record->line);
      if (line == nullptr) return false;
      uint32_t length = lineLength(line);
      if (record->offset > length || record->newLength > length - record->offset) return false;
      Record* back = addRecord(inverse, record->newLength);
      if (back == nullptr) return false;
      back->kind = kReplaceSpan;
      back->line = record->line;
      back->length = record->newLength;
      back->offset = record->offset;
      back->newLength = record->length;
      back->end = static_cast<uint8_t>(lineEndOf(line));
      back->prevEnd = endBefore(line);
      std::memcpy(back->text(), line->text + record->offset, record->newLength);
      Line* fresh = text.replaceSpan(line, record->offset, record->newLength, record->text(), record->length);
      if (fresh == nullptr) {
        popRecord(inverse);
        return false;
      }
      setLineEnd(fresh, static_cast<LineEnd>(record->end));
      setEndBefore(fresh, record->prevEnd);
      break;
    }
    default:
      break;
  }
  popRecord(group);
  return true;
}
