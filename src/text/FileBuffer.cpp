#include "text/FileBuffer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Progress.h"
#include "files/FileServices.h"
#include "text/ByteHash.h"
#include "text/LinePool.h"

namespace {

// Reading and writing go through fixed blocks outside the object, so that a
// load allocates nothing but the lines, and a save (the emergency save runs
// in a signal handler) allocates nothing at all and needs little stack.
constexpr std::size_t kWriteBlockSize = 1 << 18;
char readArea[kReadBlockSize];
char writeArea[kWriteBlockSize];

// Files from this size on are read with the line pool's helpers.
constexpr uint64_t kFillFrom = uint64_t{4} << 20;

constexpr char kCr = '\r';

// The line being assembled while a file is read (the part of a line that
// lies across the edge of two blocks, and a line longer than a block), kept
// outside the object like the read area: a FileBuffer costs nothing for it
// when it is not reading. Its bytes are held in a detached line
// (LineBuffer::growDetached) that becomes the text's line when it is the
// last one of a load, so that a long line's bytes are held once; elsewhere
// they are copied into a line and the room is kept for the next.
struct Pending {
  Line* line;            // count bytes, room for capacity and a terminator; null before the first
  std::size_t capacity;  // bytes the line has room for
  std::size_t count;
  // The end of the first line of the file that has one (kNothing until then).
  LineEnd firstEnd;
  // The file holds a line longer than kMaxLineLength: it is not read on.
  bool tooLong;
};
Pending pending;

// Room for the first bytes of a pending line; it doubles from there.
constexpr std::size_t kFirstPendingRoom = 4096;
// A pending line longer than this goes into the text as it stands rather
// than as a copy, where it can.
constexpr std::size_t kAdoptFrom = 64 * 1024;

// The set of the file being read, tallied block by block before the block's
// line ends are overwritten.
CharSetTally tally;
ByteHash readHash;
ByteHash writtenHash;

// The first LF or zero byte from `from` on, or end: one pass over the bytes
// finds both line ends and the lines that need a length of their own.
char* findBreak(char* from, char* end) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i lf = _mm_set1_epi8('\n');
  auto breaks = [&](const char* at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, lf)))));
  };
  // Most lines are longer than 16 bytes: 64 at a time, one test for all.
  for (; end - from >= 64; from += 64) {
    uint64_t found =
        breaks(from) | breaks(from + 16) << 16 | breaks(from + 32) << 32 | breaks(from + 48) << 48;
    if (found != 0) return from + __builtin_ctzll(found);
  }
  for (; end - from >= 16; from += 16) {
    uint64_t found = breaks(from);
    if (found != 0) return from + __builtin_ctzll(found);
  }
#endif
  while (from < end && *from != 0 && *from != '\n') ++from;
  return from;
}

// The bytes written after a line: its own end, nothing after the last line.
const char* endOfLine(const Line* line) { return line->next != nullptr ? lineEndBytes(lineEndOf(line)) : ""; }

}  // namespace

Line* FileBuffer::takeLine(Line*& prev, Line* next, char* text, uint32_t length, LineEnd end) {
  text[length] = 0;
  prev = insertLine(prev, next, text, length + 1);
  if (prev == nullptr) return nullptr;
  setLineEnd(prev, end);
  if (pending.firstEnd == LineEnd::kNothing) pending.firstEnd = end;
  return prev;
}

// The pending bytes as a line ending in end; the pending line is empty then.
int FileBuffer::takePendingLine(Line*& prev, Line* next, LineEnd end) {
  auto length = static_cast<uint32_t>(pending.count);
  pending.count = 0;
  if (pending.line == nullptr) {
    char empty[1];
    return takeLine(prev, next, empty, 0, end) != nullptr;
  }
  if (length >= kAdoptFrom && prev == last && next == nullptr && history == nullptr) {
    Line* line = appendDetached(pending.line, length, end);
    if (line == nullptr) return 0;
    prev = line;
    pending.line = nullptr;
    pending.capacity = 0;
    if (pending.firstEnd == LineEnd::kNothing) pending.firstEnd = end;
    return 1;
  }
  return takeLine(prev, next, pending.line->text, length, end) != nullptr;
}

int FileBuffer::flushLine(Line*& prev, Line* next) {
  LineEnd end = LineEnd::kLf;
  if (pending.count > 0 && pending.line->text[pending.count - 1] == kCr) {
    --pending.count;
    end = LineEnd::kCrLf;
  }
  return takePendingLine(prev, next, end);
}

int FileBuffer::putChar(char c, Line*& prev, Line* next) {
  if (c == '\n') return flushLine(prev, next);
  return takePending(&c, 1);
}

int FileBuffer::takePending(const char* bytes, long count) {
  std::size_t wanted = pending.count + static_cast<std::size_t>(count);
  if (wanted > static_cast<std::size_t>(kMaxLineLength) + 1) {
    // One byte more than a line holds may be the CR of a CR LF.
    pending.tooLong = true;
    return 0;
  }
  if (wanted > pending.capacity) {
    std::size_t room = pending.capacity < kFirstPendingRoom ? kFirstPendingRoom : pending.capacity * 2;
    if (room < wanted) room = wanted;
    Line* grown = growDetached(pending.line, room);
    if (grown == nullptr) return 0;
    pending.line = grown;
    pending.capacity = room;
  }
  std::memcpy(pending.line->text + pending.count, bytes, static_cast<std::size_t>(count));
  pending.count = wanted;
  return 1;
}

// The same result as putChar for every byte of the block. A whole line that
// fits is inserted straight from the block, its line end (or the CR before
// it) overwritten with the terminator; the rest goes through pending.
int FileBuffer::takeBlock(char* bytes, long count, Line*& prev, Line* next) {
  char* end = bytes + count;
  while (bytes < end) {
    bool zero = false;
    char* stop = findBreak(bytes, end);
    while (stop < end && *stop == 0) {
      zero = true;
      stop = findBreak(stop + 1, end);
    }
    if (stop == end) return takePending(bytes, end - bytes);
    long length = stop - bytes;
    LineEnd lineEndHere = LineEnd::kLf;
    if (length > 0 && bytes[length - 1] == kCr) {
      --length;
      lineEndHere = LineEnd::kCrLf;
    }
    if (pending.count == 0 && prev == last && prev != nullptr && next == nullptr && history == nullptr) {
      // The common case of a load: a line after the last.
      bytes[length] = 0;
      prev = appendRead(bytes, static_cast<uint32_t>(length), lineEndHere, zero);
      if (prev == nullptr) return 0;
      if (pending.firstEnd == LineEnd::kNothing) pending.firstEnd = lineEndHere;
    } else if (pending.count == 0) {
      zeroHint = zero ? kHoldsZero : kNoZero;
      Line* taken = takeLine(prev, next, bytes, static_cast<uint32_t>(length), lineEndHere);
      zeroHint = kScanForZero;
      if (taken == nullptr) return 0;
    } else if (!takePending(bytes, stop - bytes) || !flushLine(prev, next)) {
      return 0;
    }
    bytes = stop + 1;
  }
  return 1;
}

namespace {

void startRead() {
  pending.count = 0;
  pending.firstEnd = LineEnd::kNothing;
  pending.tooLong = false;
  tally = CharSetTally();
  readHash = ByteHash();
}

// Input of unknown size is waited for this long at a time, so that Esc is
// taken while nothing comes (a pipe from a program that runs on).
constexpr int kStreamWaitMs = kProgressStepMs;

}  // namespace

ReadResult FileBuffer::readFile(const char* path, uint16_t& mode, FileTime& time, Line* prev, Line* next) {
  startRead();
  OpenedFile opened = openForReading(path, kBinaryMode);
  if (!opened)
    return opened.error == FileError::kAccessDenied ? ReadResult::kAccessDenied : ReadResult::kCannotOpen;
  int handle = opened.handle;
  // The status as the file was opened: if it changes while it is read, the
  // stored time stamp no longer matches the file, and a save notices.
  FileStatus status;
  uint64_t size = 0;
  if (fileStatus(handle, status)) {
    mode = status.mode;
    time = status.time;
    size = static_cast<uint64_t>(status.time.size);
  }
  // Its lines take about a quarter more than the file: a file that cannot
  // fit is refused before it is read, not read until the system kills the
  // program for want of memory.
  if (size > availableMemory() / 5 * 4) {
    closeFile(handle);
    return ReadResult::kTooBig;
  }
  ReadResult result = readOpen(handle, size, false, prev, next);
  closeFile(handle);
  return result;
}

ReadResult FileBuffer::readOpen(int handle, uint64_t size, bool stream, Line* prev, Line* next) {
  startRead();
  bool packed = packLines;
  packLines = true;
  endsGiven = true;
  // Helpers fault in the line pool's blocks while the lines are made, for a
  // file that fills more than a few.
  bool filling = size >= kFillFrom && linePoolStartFilling();
  // Input of unknown size stops, as a file too big would be refused, before
  // its lines outgrow the memory left.
  uint64_t budget = stream ? availableMemory() / 5 * 4 : 0;
  uint64_t done = 0;
  ReadResult result = ReadResult::kOk;
  ProgressRun progress(size, stream);
  for (;;) {
    if (stream && !waitForInput(handle, kStreamWaitMs)) {
      if (!progress.step(static_cast<uint64_t>(lineCount()))) {
        result = ReadResult::kStopped;
        break;
      }
      continue;
    }
    if (filling) linePoolExpect(done, size > done ? size - done : 0);
    BlockMoved block = readBlock(handle, readArea, kReadBlockSize);
    if (block.error != FileError::kNone) {
      result = ReadResult::kFailed;
      break;
    }
    auto count = static_cast<int>(block.bytes);
    if (count == 0) break;
    done += static_cast<uint64_t>(count);
    tally.feed(readArea, static_cast<size_t>(count));
    readHash.feed(readArea, static_cast<size_t>(count));
    if (!takeBlock(readArea, count, prev, next)) {
      result = pending.tooLong ? ReadResult::kTooBig : ReadResult::kNoMemory;
      break;
    }
    if (loading) {
      textLineEnd = pending.firstEnd != LineEnd::kNothing ? pending.firstEnd : LineEnd::kLf;
      charSet = tally.decide();
      partLoaded(done, size);
    }
    if (stream && done > budget) {
      result = ReadResult::kNoMemory;
      break;
    }
    if (!progress.step(stream ? static_cast<uint64_t>(lineCount()) : done)) {
      result = ReadResult::kStopped;
      break;
    }
  }
  // What follows the last line end is the last line, ending in nothing: an
  // empty one when the file ends with a line end. A stream keeps it however
  // its read ended.
  if ((result == ReadResult::kOk || stream) && done > 0) {
    if (pending.count > static_cast<std::size_t>(kMaxLineLength)) {
      result = ReadResult::kTooBig;
    } else if (!takePendingLine(prev, next, LineEnd::kNothing)) {
      result = ReadResult::kNoMemory;
    }
  }
  pending.count = 0;
  // The room of a pending line is kept for the next read only while it is
  // small.
  if (pending.capacity > kAdoptFrom) {
    freeDetached(pending.line);
    pending.line = nullptr;
    pending.capacity = 0;
  }
  tally.finish();
  if (filling) linePoolStopFilling();
  packLines = packed;
  endsGiven = false;
  return result;
}

UndoHistory* FileBuffer::beginLoad() {
  clear();
  // A loaded text has no history: its lines are not told one by one.
  UndoHistory* kept = history;
  history = nullptr;
  loading = true;
  return kept;
}

ReadResult FileBuffer::endLoad(ReadResult result, bool stream, UndoHistory* kept) {
  loading = false;
  textLineEnd = pending.firstEnd != LineEnd::kNothing ? pending.firstEnd : LineEnd::kLf;
  charSet = tally.decide();
  // A stream's text is what came, however its read ended: at least one line.
  bool keepsText = result == ReadResult::kOk || stream;
  if (keepsText && first == nullptr && appendString("") == nullptr) result = ReadResult::kNoMemory;
  history = kept;
  return result;
}

ReadResult FileBuffer::load(const char* path, uint16_t& mode, FileTime& time) {
  UndoHistory* kept = beginLoad();
  ReadResult result = readFile(path, mode, time, nullptr, nullptr);
  return endLoad(result, false, kept);
}

ReadResult FileBuffer::loadStream(int handle) {
  UndoHistory* kept = beginLoad();
  ReadResult result = readOpen(handle, 0, true, nullptr, nullptr);
  return endLoad(result, true, kept);
}

int64_t FileBuffer::textBytes() const {
  int64_t bytes = 0;
  for (Line* line = first; line != nullptr; line = line->next) {
    bytes += static_cast<int64_t>(lineLength(line)) + static_cast<int64_t>(std::strlen(endOfLine(line)));
  }
  return bytes;
}

FileResult FileBuffer::writeText(int handle) {
  std::size_t used = 0;
  // A long save shows how far it is; it runs to the end whatever is typed.
  ProgressRun progress(static_cast<uint64_t>(textBytes()));
  uint64_t written = 0;
  writtenHash = ByteHash();
  auto flush = [&] {
    writtenHash.feed(writeArea, used);
    BlockMoved moved = writeBlock(handle, writeArea, used);
    FileResult complete = moved.bytes == used ? FileResult{} : FileResult{moved.error};
    written += used;
    used = 0;
    progress.step(written);
    return complete;
  };
  for (Line* line = first; line != nullptr; line = line->next) {
    std::size_t length = lineLength(line);
    const char* ending = endOfLine(line);
    std::size_t endLength = std::strlen(ending);
    if (used + length + endLength > kWriteBlockSize) {
      if (FileResult flushed = flush(); !flushed) return flushed;
    }
    // A line longer than the block goes out from its own bytes.
    if (length > kWriteBlockSize) {
      writtenHash.feed(line->text, length);
      BlockMoved moved = writeBlock(handle, line->text, length);
      if (moved.bytes != length) return FileResult{moved.error};
      written += length;
      progress.step(written);
      length = 0;
    }
    std::memcpy(writeArea + used, line->text, length);
    used += length;
    std::memcpy(writeArea + used, ending, endLength);
    used += endLength;
  }
  return used == 0 ? FileResult{} : flush();
}

SaveStatus FileBuffer::save(const char* path, uint16_t mode, FileTime& time) {
  // An existing file is truncated only when the whole text will fit; on a
  // full disk or over a file size limit it keeps its old contents.
  OpenedFile opened = openForSaving(path, mode, textBytes());
  if (!opened) return {SaveResult::kFailed, opened.error};
  int handle = opened.handle;
  // A failed write leaves the file partial only when it was written in
  // place; a new file made for the save is gone again.
  if (FileResult written = writeText(handle); !written) {
    SaveResult result = savesInPlace(handle) ? SaveResult::kPartial : SaveResult::kFailed;
    abandonSave(handle);
    return {result, written.error};
  }
  FileStatus status;
  bool haveStatus = static_cast<bool>(fileStatus(handle, status));
  // A delayed write error can show only when the file is closed.
  bool inPlace = savesInPlace(handle);
  if (FileResult finished = finishSave(handle); !finished)
    return {inPlace ? SaveResult::kPartial : SaveResult::kFailed, finished.error};
  if (pathStatus(path, status) || haveStatus) time = status.time;
  return {SaveResult::kSaved, FileError::kNone};
}

void FileBuffer::partLoaded(uint64_t, uint64_t) {}

std::size_t FileBuffer::pendingCount() { return pending.count; }

CharSet FileBuffer::lastReadCharSet() { return tally.decide(); }

uint64_t FileBuffer::lastReadHash() { return readHash.value(); }

uint64_t FileBuffer::lastWrittenHash() { return writtenHash.value(); }
