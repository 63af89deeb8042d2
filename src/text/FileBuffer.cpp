#include "text/FileBuffer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/FileServices.h"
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
constexpr char kCtrlZ = 0x1A;

// The first Ctrl-Z ends the file (atEnd is set): the bytes of the block up
// to it.
long cutAtCtrlZ(const char* bytes, long count, bool& atEnd) {
  if (const void* stop = std::memchr(bytes, kCtrlZ, static_cast<std::size_t>(count))) {
    atEnd = true;
    return static_cast<const char*>(stop) - bytes;
  }
  return count;
}

// The first CR or LF from `from` on, or end: one pass over the bytes finds
// both line ends and the CR bytes to drop.
char* findBreak(char* from, char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8('\n');
  for (; end - from >= 16; from += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (found != 0) return from + __builtin_ctz(static_cast<unsigned>(found));
  }
#endif
  while (from < end && *from != kCr && *from != '\n') ++from;
  return from;
}

}  // namespace

int FileBuffer::flushLine(Line*& prev, Line* next) {
  pending[pendingCount] = 0;
  prev = insertLine(prev, next, pending, static_cast<uint16_t>(pendingCount + 1));
  pendingCount = 0;
  return prev != nullptr ? 1 : 0;
}

int FileBuffer::putChar(char c, Line*& prev, Line* next) {
  if (c == '\n') return flushLine(prev, next);
  if (pendingCount == kMaxLineLength) {
    pending[kMaxLineLength] = 0;
    prev = insertLine(prev, next, pending, kMaxLineLength + 1);
    pendingCount = 0;
    if (prev == nullptr) return 0;
  }
  pending[pendingCount++] = c;
  return 1;
}

// Characters without a line end, taken exactly as putChar takes them one by
// one: a full pending line is inserted only when one more character comes.
int FileBuffer::takePending(const char* bytes, long count, Line*& prev, Line* next) {
  while (count > 0) {
    if (pendingCount == kMaxLineLength) {
      pending[kMaxLineLength] = 0;
      prev = insertLine(prev, next, pending, kMaxLineLength + 1);
      pendingCount = 0;
      if (prev == nullptr) return 0;
    }
    long room = kMaxLineLength - pendingCount;
    long taken = count < room ? count : room;
    std::memcpy(pending + pendingCount, bytes, static_cast<std::size_t>(taken));
    pendingCount = static_cast<uint16_t>(pendingCount + taken);
    bytes += taken;
    count -= taken;
  }
  return 1;
}

// The same result as putChar for every byte of the block, the CR bytes
// dropped (the text-mode rules of the file services, done here on whole
// blocks of a file read in binary mode). A whole line that fits is inserted
// straight from the block, its line end overwritten with the terminator;
// the rest goes through pending.
int FileBuffer::takeBlock(char* bytes, long count, Line*& prev, Line* next) {
  char* end = bytes + count;
  while (bytes < end) {
    char* stop = findBreak(bytes, end);
    if (stop == end) return takePending(bytes, end - bytes, prev, next);
    long length = stop - bytes;
    char* after = stop + 1;
    if (*stop == kCr) {
      if (after < end && *after == '\n') {
        ++after;
      } else {
        // A CR that ends no line here (it may still stand before the LF at
        // the start of the next block): only the characters before it count.
        if (!takePending(bytes, length, prev, next)) return 0;
        bytes = after;
        continue;
      }
    }
    if (pendingCount == 0 && length <= kMaxLineLength) {
      *stop = 0;
      prev = insertLine(prev, next, bytes, static_cast<uint16_t>(length + 1));
      if (prev == nullptr) return 0;
    } else if (!takePending(bytes, length, prev, next) || !flushLine(prev, next)) {
      return 0;
    }
    bytes = after;
  }
  return 1;
}

int FileBuffer::readFile(const char* path, uint16_t& mode, FileTime& time, Line* prev, Line* next) {
  pendingCount = 0;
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
  bool packed = packLines;
  packLines = true;
  // Helpers fault in the line pool's blocks while the lines are made, for a
  // file that fills more than a few.
  bool filling = size >= kFillFrom && linePoolStartFilling();
  uint64_t done = 0;
  int result = kReadOk;
  for (bool atEnd = false; !atEnd;) {
    if (filling) linePoolExpect(done, size > done ? size - done : 0);
    int count = readBlock(handle, readArea, kReadBlockSize);
    if (count < 0) {
      result = kReadFailed;
      break;
    }
    if (count == 0) break;
    done += static_cast<uint64_t>(count);
    if (!takeBlock(readArea, cutAtCtrlZ(readArea, count, atEnd), prev, next)) {
      result = kReadNoMemory;
      break;
    }
  }
  // Characters after the last line end make the last line; a line end at
  // the very end of the file starts no further line.
  if (result == kReadOk && pendingCount > 0 && !flushLine(prev, next)) result = kReadNoMemory;
  if (filling) linePoolStopFilling();
  packLines = packed;
  closeFile(handle);
  return result;
}

int FileBuffer::load(const char* path, uint16_t& mode, FileTime& time) {
  clear();
  int result = readFile(path, mode, time, nullptr, nullptr);
  if (result == kReadOk && first == nullptr && appendString("") == nullptr) result = kReadNoMemory;
  return result;
}

int FileBuffer::save(const char* path, uint16_t mode, FileTime& time) {
  // An existing file is truncated only when the whole text will fit; on a
  // full disk or over a file size limit it keeps its old contents.
  int64_t bytes = 0;
  for (Line* line = first; line != nullptr; line = line->next) {
    bytes += static_cast<int64_t>(std::strlen(line->text)) + 2;
  }
  int handle = openForSaving(path, mode, bytes);
  if (handle < 0) return kSaveCannotCreate;
  // A failed write leaves the file partial only when it was written in
  // place; a new file made for the save is gone again.
  auto fail = [&] {
    int result = savesInPlace(handle) ? kSaveWriteFailed : kSaveCannotCreate;
    abandonSave(handle);
    return result;
  };
  std::size_t used = 0;
  auto flush = [&] {
    bool complete = writeBlock(handle, writeArea, used) == static_cast<int>(used);
    used = 0;
    return complete;
  };
  for (Line* line = first; line != nullptr; line = line->next) {
    std::size_t length = std::strlen(line->text);
    // A line (at most 65534 characters) and its line end always fit an
    // empty block.
    if (used + length + 2 > kWriteBlockSize && !flush()) return fail();
    std::memcpy(writeArea + used, line->text, length);
    used += length;
    writeArea[used++] = kCr;
    writeArea[used++] = '\n';
  }
  FileStatus status;
  if (used > 0 && !flush()) return fail();
  bool haveStatus = fileStatus(handle, status);
  // A delayed write error can show only when the file is closed.
  bool inPlace = savesInPlace(handle);
  if (!finishSave(handle)) return inPlace ? kSaveWriteFailed : kSaveCannotCreate;
  if (pathStatus(path, status) || haveStatus) time = status.time;
  return kSaveOk;
}
