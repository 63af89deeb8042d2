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

// Bytes read past the limit before a piece of a long line is cut: enough
// to tell whether a character goes on across it (characterCut).
constexpr int kPieceLookAhead = static_cast<int>(kCutLookBack);

// The line being assembled while a file is read, outside the object like the
// read area: a FileBuffer costs nothing for it when it is not reading. It
// holds up to kMaxLineLength characters and kPieceLookAhead more held back,
// the last of which may be the CR of a CR LF still to come.
struct Pending {
  char bytes[kMaxLineLength + kPieceLookAhead + 1];
  uint16_t count;
  // The end of the first line of the file that has one (kNothing until then).
  LineEnd firstEnd;
};
Pending pending;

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

Line* FileBuffer::takeLine(Line*& prev, Line* next, char* text, uint16_t length, LineEnd end) {
  text[length] = 0;
  prev = insertLine(prev, next, text, static_cast<uint16_t>(length + 1));
  if (prev == nullptr) return nullptr;
  setLineEnd(prev, end);
  if (pending.firstEnd == LineEnd::kNothing) pending.firstEnd = end;
  return prev;
}

// At most the first kMaxLineLength pending bytes as a piece ending in
// nothing, cut where a character ends (in a PC text every byte is one, and a
// stray byte too); the rest stays.
int FileBuffer::takePiece(Line*& prev, Line* next) {
  auto cut = static_cast<uint16_t>(characterCut(pending.bytes, pending.count, kMaxLineLength));
  auto rest = static_cast<uint16_t>(pending.count - cut);
  // The line's terminator goes where the rest begins.
  char held = pending.bytes[cut];
  if (takeLine(prev, next, pending.bytes, cut, LineEnd::kNothing) == nullptr) return 0;
  pending.bytes[cut] = held;
  std::memmove(pending.bytes, pending.bytes + cut, rest);
  pending.count = rest;
  return 1;
}

int FileBuffer::flushLine(Line*& prev, Line* next) {
  LineEnd end = LineEnd::kLf;
  if (pending.count > 0 && pending.bytes[pending.count - 1] == kCr) {
    --pending.count;
    end = LineEnd::kCrLf;
  }
  if (pending.count > kMaxLineLength && !takePiece(prev, next)) return 0;
  int taken = takeLine(prev, next, pending.bytes, pending.count, end) != nullptr;
  pending.count = 0;
  return taken;
}

int FileBuffer::putChar(char c, Line*& prev, Line* next) {
  if (c == '\n') return flushLine(prev, next);
  return takePending(&c, 1, prev, next);
}

int FileBuffer::takePending(const char* bytes, long count, Line*& prev, Line* next) {
  while (count > 0) {
    if (pending.count == kMaxLineLength + kPieceLookAhead + 1 && !takePiece(prev, next)) return 0;
    long room = kMaxLineLength + kPieceLookAhead + 1 - pending.count;
    long taken = count < room ? count : room;
    std::memcpy(pending.bytes + pending.count, bytes, static_cast<std::size_t>(taken));
    pending.count = static_cast<uint16_t>(pending.count + taken);
    bytes += taken;
    count -= taken;
  }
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
    if (stop == end) return takePending(bytes, end - bytes, prev, next);
    long length = stop - bytes;
    LineEnd lineEndHere = LineEnd::kLf;
    if (length > 0 && bytes[length - 1] == kCr) {
      --length;
      lineEndHere = LineEnd::kCrLf;
    }
    if (pending.count == 0 && length <= kMaxLineLength && prev == last && prev != nullptr &&
        next == nullptr && history == nullptr) {
      // The common case of a load: a line after the last.
      bytes[length] = 0;
      prev = appendRead(bytes, static_cast<uint16_t>(length), lineEndHere, zero);
      if (prev == nullptr) return 0;
      if (pending.firstEnd == LineEnd::kNothing) pending.firstEnd = lineEndHere;
    } else if (pending.count == 0 && length <= kMaxLineLength) {
      zeroHint = zero ? kHoldsZero : kNoZero;
      Line* taken = takeLine(prev, next, bytes, static_cast<uint16_t>(length), lineEndHere);
      zeroHint = kScanForZero;
      if (taken == nullptr) return 0;
    } else if (!takePending(bytes, stop - bytes, prev, next) || !flushLine(prev, next)) {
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
  tally = CharSetTally();
  readHash = ByteHash();
}

// Input of unknown size is waited for this long at a time, so that Esc is
// taken while nothing comes (a pipe from a program that runs on).
constexpr int kStreamWaitMs = kProgressStepMs;

}  // namespace

int FileBuffer::readFile(const char* path, uint16_t& mode, FileTime& time, Line* prev, Line* next) {
  startRead();
  int handle = openForReading(path, kBinaryMode);
  if (handle < 0) return fileError() == kErrorAccessDenied ? kReadAccessDenied : kReadCannotOpen;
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
    return kReadTooBig;
  }
  int result = readOpen(handle, size, false, prev, next);
  closeFile(handle);
  return result;
}

int FileBuffer::readOpen(int handle, uint64_t size, bool stream, Line* prev, Line* next) {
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
  int result = kReadOk;
  ProgressRun progress(size, stream);
  for (;;) {
    if (stream && !waitForInput(handle, kStreamWaitMs)) {
      if (!progress.step(static_cast<uint64_t>(lineCount()))) {
        result = kReadStopped;
        break;
      }
      continue;
    }
    if (filling) linePoolExpect(done, size > done ? size - done : 0);
    int count = readBlock(handle, readArea, kReadBlockSize);
    if (count < 0) {
      result = kReadFailed;
      break;
    }
    if (count == 0) break;
    done += static_cast<uint64_t>(count);
    tally.feed(readArea, static_cast<size_t>(count));
    readHash.feed(readArea, static_cast<size_t>(count));
    if (!takeBlock(readArea, count, prev, next)) {
      result = kReadNoMemory;
      break;
    }
    if (loading) {
      textLineEnd = pending.firstEnd != LineEnd::kNothing ? pending.firstEnd : LineEnd::kLf;
      charSet = tally.decide();
      partLoaded(done, size);
    }
    if (stream && done > budget) {
      result = kReadNoMemory;
      break;
    }
    if (!progress.step(stream ? static_cast<uint64_t>(lineCount()) : done)) {
      result = kReadStopped;
      break;
    }
  }
  // What follows the last line end is the last line, ending in nothing: an
  // empty one when the file ends with a line end. A stream keeps it however
  // its read ended.
  if ((result == kReadOk || stream) && done > 0) {
    if (pending.count > kMaxLineLength && !takePiece(prev, next)) {
      result = kReadNoMemory;
    } else if (takeLine(prev, next, pending.bytes, pending.count, LineEnd::kNothing) == nullptr) {
      result = kReadNoMemory;
    }
  }
  pending.count = 0;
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

int FileBuffer::endLoad(int result, bool stream, UndoHistory* kept) {
  loading = false;
  textLineEnd = pending.firstEnd != LineEnd::kNothing ? pending.firstEnd : LineEnd::kLf;
  charSet = tally.decide();
  // A stream's text is what came, however its read ended: at least one line.
  bool keepsText = result == kReadOk || stream;
  if (keepsText && first == nullptr && appendString("") == nullptr) result = kReadNoMemory;
  history = kept;
  return result;
}

int FileBuffer::load(const char* path, uint16_t& mode, FileTime& time) {
  UndoHistory* kept = beginLoad();
  int result = readFile(path, mode, time, nullptr, nullptr);
  return endLoad(result, false, kept);
}

int FileBuffer::loadStream(int handle) {
  UndoHistory* kept = beginLoad();
  int result = readOpen(handle, 0, true, nullptr, nullptr);
  return endLoad(result, true, kept);
}

int64_t FileBuffer::textBytes() const {
  int64_t bytes = 0;
  for (Line* line = first; line != nullptr; line = line->next) {
    bytes += static_cast<int64_t>(lineLength(line)) + static_cast<int64_t>(std::strlen(endOfLine(line)));
  }
  return bytes;
}

bool FileBuffer::writeText(int handle) {
  std::size_t used = 0;
  // A long save shows how far it is; it runs to the end whatever is typed.
  ProgressRun progress(static_cast<uint64_t>(textBytes()));
  uint64_t written = 0;
  writtenHash = ByteHash();
  auto flush = [&] {
    writtenHash.feed(writeArea, used);
    bool complete = writeBlock(handle, writeArea, used) == static_cast<int>(used);
    written += used;
    used = 0;
    progress.step(written);
    return complete;
  };
  for (Line* line = first; line != nullptr; line = line->next) {
    std::size_t length = lineLength(line);
    const char* ending = endOfLine(line);
    std::size_t endLength = std::strlen(ending);
    // A line (at most 65534 characters) and its line end always fit an
    // empty block.
    if (used + length + endLength > kWriteBlockSize && !flush()) return false;
    std::memcpy(writeArea + used, line->text, length);
    used += length;
    std::memcpy(writeArea + used, ending, endLength);
    used += endLength;
  }
  return used == 0 || flush();
}

int FileBuffer::save(const char* path, uint16_t mode, FileTime& time) {
  // An existing file is truncated only when the whole text will fit; on a
  // full disk or over a file size limit it keeps its old contents.
  int handle = openForSaving(path, mode, textBytes());
  if (handle < 0) return kSaveCannotCreate;
  // A failed write leaves the file partial only when it was written in
  // place; a new file made for the save is gone again.
  if (!writeText(handle)) {
    int result = savesInPlace(handle) ? kSaveWriteFailed : kSaveCannotCreate;
    abandonSave(handle);
    return result;
  }
  FileStatus status;
  bool haveStatus = fileStatus(handle, status);
  // A delayed write error can show only when the file is closed.
  bool inPlace = savesInPlace(handle);
  if (!finishSave(handle)) return inPlace ? kSaveWriteFailed : kSaveCannotCreate;
  if (pathStatus(path, status) || haveStatus) time = status.time;
  return kSaveOk;
}

void FileBuffer::partLoaded(uint64_t, uint64_t) {}

uint16_t FileBuffer::pendingCount() { return pending.count; }

CharSet FileBuffer::lastReadCharSet() { return tally.decide(); }

uint64_t FileBuffer::lastReadHash() { return readHash.value(); }

uint64_t FileBuffer::lastWrittenHash() { return writtenHash.value(); }
