#include "text/FileBuffer.h"

#include <cstring>

#include "files/FileServices.h"

namespace {

// Reading and writing go through fixed blocks outside the object, so that a
// load allocates nothing but the lines, and a save (the emergency save runs
// in a signal handler) allocates nothing at all and needs little stack.
constexpr int kReadBlockSize = 1 << 18;
constexpr std::size_t kWriteBlockSize = 1 << 18;
char readArea[kReadBlockSize];
char writeArea[kWriteBlockSize];

constexpr char kCr = '\r';
constexpr char kCtrlZ = 0x1A;

// The text-mode rules of the file services, done here with memchr on whole
// blocks (the file is read in binary mode, so each byte is looked at once by
// a fast scan rather than one by one): the first Ctrl-Z ends the file
// (atEnd is set) and every CR byte is dropped. Returns the bytes left.
long translate(char* bytes, long count, bool& atEnd) {
  if (char* stop = static_cast<char*>(std::memchr(bytes, kCtrlZ, static_cast<std::size_t>(count)))) {
    count = stop - bytes;
    atEnd = true;
  }
  char* end = bytes + count;
  char* write = static_cast<char*>(std::memchr(bytes, kCr, static_cast<std::size_t>(count)));
  if (write == nullptr) return count;
  for (char* read = write; read < end;) {
    if (*read == kCr) {
      ++read;
      continue;
    }
    char* cr = static_cast<char*>(std::memchr(read, kCr, static_cast<std::size_t>(end - read)));
    if (cr == nullptr) cr = end;
    std::memmove(write, read, static_cast<std::size_t>(cr - read));
    write += cr - read;
    read = cr;
  }
  return write - bytes;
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

// The same result as putChar for every byte of the block. A whole line that
// fits is inserted straight from the block, its LF overwritten with the
// terminator; the rest goes through pending.
int FileBuffer::takeBlock(char* bytes, long count, Line*& prev, Line* next) {
  char* end = bytes + count;
  while (bytes < end) {
    char* lineEnd = static_cast<char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
    if (lineEnd == nullptr) return takePending(bytes, end - bytes, prev, next);
    long length = lineEnd - bytes;
    if (pendingCount == 0 && length <= kMaxLineLength) {
      *lineEnd = 0;
      prev = insertLine(prev, next, bytes, static_cast<uint16_t>(length + 1));
      if (prev == nullptr) return 0;
    } else if (!takePending(bytes, length, prev, next) || !flushLine(prev, next)) {
      return 0;
    }
    bytes = lineEnd + 1;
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
  if (fileStatus(handle, status)) {
    mode = status.mode;
    time = status.time;
  }
  bool packed = packLines;
  packLines = true;
  int result = kReadOk;
  for (bool atEnd = false; !atEnd;) {
    int count = readBlock(handle, readArea, kReadBlockSize);
    if (count < 0) {
      result = kReadFailed;
      break;
    }
    if (count == 0) break;
    if (!takeBlock(readArea, translate(readArea, count, atEnd), prev, next)) {
      result = kReadNoMemory;
      break;
    }
  }
  // Characters after the last line end make the last line; a line end at
  // the very end of the file starts no further line.
  if (result == kReadOk && pendingCount > 0 && !flushLine(prev, next)) result = kReadNoMemory;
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
  if (!reserveSpace(path, bytes)) return kSaveCannotCreate;
  int handle = createForWriting(path, mode, kBinaryMode);
  if (handle < 0) return kSaveCannotCreate;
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
    if (used + length + 2 > kWriteBlockSize && !flush()) {
      closeFile(handle);
      return kSaveWriteFailed;
    }
    std::memcpy(writeArea + used, line->text, length);
    used += length;
    writeArea[used++] = kCr;
    writeArea[used++] = '\n';
  }
  FileStatus status;
  if (used > 0 && !flush()) {
    closeFile(handle);
    return kSaveWriteFailed;
  }
  bool haveStatus = fileStatus(handle, status);
  // A delayed write error can show only when the file is closed.
  if (!closeFile(handle)) return kSaveWriteFailed;
  if (pathStatus(path, status) || haveStatus) time = status.time;
  return kSaveOk;
}
