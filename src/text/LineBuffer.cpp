#include "text/LineBuffer.h"

#include <malloc.h>

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "platform/Unicode.h"
#include "text/ChangeListener.h"
#include "text/LinePool.h"
#include "text/UndoHistory.h"

static_assert(alignof(Line) <= kLinePoolAlignment, "pool storage is aligned for a line");

namespace {

// Shared by every buffer. Zero refuses a line before storage is asked for, and a negative value is
// not counted down.
long allocationLimit = -1;

// Four bytes, so a line placed after its count keeps the 4-byte alignment its link tags rely on.
constexpr std::size_t kCountSize = sizeof(uint32_t);

// A counted line's allocation starts with its length (see isCounted).
Line* allocateLine(std::size_t size, bool packed, bool counted) {
  if (allocationLimit == 0) return nullptr;
  // A line made with size 0 still gets its terminator.
  std::size_t bytes = lineAllocationSize(size > 0 ? size : 1) + (counted ? kCountSize : 0);
  void* storage = packed && bytes <= kLinePoolLargest ? linePoolAllocate(bytes) : std::malloc(bytes);
  if (storage == nullptr) return nullptr;
  if (allocationLimit > 0) --allocationLimit;
  return reinterpret_cast<Line*>(static_cast<char*>(storage) + (counted ? kCountSize : 0));
}

void setCount(Line* line, uint32_t length) {
  std::memcpy(reinterpret_cast<char*>(line) - kCountSize, &length, kCountSize);
}

// Whether a text of length bytes makes a counted line; holdsZero is asked
// only of a short one.
template <typename HoldsZero>
bool needsCount(std::size_t length, HoldsZero holdsZero) {
  return length > kCountedFrom || (length > 0 && holdsZero());
}

// Byte order of insertSorted: unsigned bytes, a-z folded to A-Z only.
int compareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = asciiUpper(static_cast<uint8_t>(*a));
    int cb = asciiUpper(static_cast<uint8_t>(*b));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

// The size of a string with its terminator, or 0 when it is longer than a
// line holds.
uint32_t stringSize(const char* text) {
  std::size_t length = std::strlen(text);
  return length <= static_cast<std::size_t>(kMaxLineLength) ? static_cast<uint32_t>(length + 1) : 0;
}

}  // namespace

void setLineAllocationLimit(long limit) { allocationLimit = limit; }

// clear also calls an attached history, so that must still exist here or have been detached.
LineBuffer::~LineBuffer() { LineBuffer::clear(); }

void LineBuffer::freeLine(Line* line) {
  // The tag of the prev link decides where the allocation starts, so it must be intact until this
  // point.
  void* storage = reinterpret_cast<char*>(line) - (isCounted(line) ? kCountSize : 0);
  if (linePoolOwns(storage)) {
    linePoolFree(storage);
  } else {
    std::free(storage);
  }
}

Line* LineBuffer::newLine(Line* prev, Line* next, uint32_t size) {
  return makeLine(prev, next, size, size > kCountedFrom + 1);
}

Line* LineBuffer::makeLine(Line* prev, Line* next, uint32_t size, bool counted) {
  if (!index.reserve()) return nullptr;
  Line* line = allocateLine(size, packLines, counted);
  if (line == nullptr) return nullptr;
  if (prev != nullptr && prev == last && !endsGiven) setLineEnd(prev, textLineEnd);
  if (size == 0) line->text[0] = 0;
  if (prev != nullptr) prev->next = line;
  if (next != nullptr) next->prev = line;
  line->prev.set(prev, counted ? kCountedTag : 0);
  line->next.set(next, static_cast<unsigned>(next == nullptr ? LineEnd::kNothing : textLineEnd));
  if (counted) setCount(line, size > 0 ? size - 1u : 0u);
  if (last == prev || last == nullptr) last = line;
  if (first == next || first == nullptr) first = line;
  if (current == nullptr) current = line;
  if (replacing != nullptr && replacing->prev == prev && replacing->next == next) {
    index.replaced(replacing, line);
    replacing = nullptr;
  } else {
    index.added(line, prev, next);
  }
  return line;
}

Line* LineBuffer::insertLine(Line* prev, Line* next, const char* text, uint32_t size) {
  bool told = history != nullptr;
  LineEnd prevEnd = told && prev != nullptr ? lineEndOf(prev) : LineEnd::kNothing;
  std::size_t length = size > 0 ? size - 1u : 0u;
  bool counted = needsCount(length, [&] {
    return zeroHint == kScanForZero ? std::memchr(text, 0, length) != nullptr : zeroHint == kHoldsZero;
  });
  Line* line = makeLine(prev, next, size, counted);
  if (line != nullptr && size > 0) {
    std::memcpy(line->text, text, length);
    line->text[length] = 0;
  }
  // The listener is told before the history records it: it sees the
  // history's groups as the command found them.
  if (line != nullptr && listener != nullptr) listener->lineInserted(*this, line);
  if (line != nullptr && told) history->inserted(*this, line, prevEnd);
  return line;
}

Line* LineBuffer::appendRead(const char* text, uint32_t length, LineEnd end, bool holdsZero) {
  assert(last != nullptr && history == nullptr && replacing == nullptr && text[length] == 0);
  if (!index.reserve()) return nullptr;
  uint32_t size = length + 1;
  bool counted = needsCount(length, [holdsZero] { return holdsZero; });
  Line* line = allocateLine(size, packLines, counted);
  if (line == nullptr) return nullptr;
  Line* prev = last;
  prev->next = line;
  line->prev.set(prev, counted ? kCountedTag : 0);
  line->next.set(nullptr, static_cast<unsigned>(end));
  if (counted) setCount(line, length);
  std::memcpy(line->text, text, size);
  last = line;
  index.added(line, prev, nullptr);
  return line;
}

Line* LineBuffer::growDetached(Line* line, std::size_t capacity) {
  if (allocationLimit == 0) return nullptr;
  void* storage = line != nullptr ? reinterpret_cast<char*>(line) - kCountSize : nullptr;
  void* grown = std::realloc(storage, lineAllocationSize(capacity + 1) + kCountSize);
  if (grown == nullptr) return nullptr;
  if (allocationLimit > 0) --allocationLimit;
  return reinterpret_cast<Line*>(static_cast<char*>(grown) + kCountSize);
}

void LineBuffer::freeDetached(Line* line) {
  if (line != nullptr) std::free(reinterpret_cast<char*>(line) - kCountSize);
}

Line* LineBuffer::appendDetached(Line* line, uint32_t length, LineEnd end) {
  assert(history == nullptr && replacing == nullptr);
  if (!index.reserve()) return nullptr;
  // Shrinking in place cannot fail to keep the bytes; where the allocator
  // will not shrink, the line keeps its room.
  void* storage = reinterpret_cast<char*>(line) - kCountSize;
  void* shrunk = std::realloc(storage, lineAllocationSize(length + 1u) + kCountSize);
  if (shrunk != nullptr) line = reinterpret_cast<Line*>(static_cast<char*>(shrunk) + kCountSize);
  line->text[length] = 0;
  setCount(line, length);
  Line* prev = last;
  if (prev != nullptr) prev->next = line;
  line->prev.set(prev, kCountedTag);
  line->next.set(nullptr, static_cast<unsigned>(end));
  last = line;
  if (first == nullptr) first = line;
  if (current == nullptr) current = line;
  index.added(line, prev, nullptr);
  return line;
}

Line* LineBuffer::appendLine(const char* text, uint32_t size) {
  return insertLine(last, nullptr, text, size);
}

Line* LineBuffer::appendString(const char* text) {
  uint32_t size = stringSize(text);
  return size == 0 ? nullptr : appendLine(text, size);
}

Line* LineBuffer::replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                              uint32_t inserted) {
  uint32_t oldLength = lineLength(line);
  assert(offset <= oldLength && removed <= oldLength - offset);
  uint64_t length = uint64_t{oldLength} - removed + inserted;
  if (length > static_cast<uint64_t>(kMaxLineLength)) return nullptr;
  uint32_t tail = oldLength - offset - removed;
  // A short line looks for a zero byte in its new text; a long one is
  // counted anyway.
  bool counted = needsCount(length, [&] {
    return std::memchr(line->text, 0, offset) != nullptr || std::memchr(bytes, 0, inserted) != nullptr ||
           std::memchr(line->text + offset + removed, 0, tail) != nullptr;
  });
  if (history != nullptr) history->beforeReplace(*this, line, offset, removed, inserted);
  auto from = reinterpret_cast<uintptr_t>(bytes);
  auto start = reinterpret_cast<uintptr_t>(line->text);
  bool inLine = from >= start && from <= start + oldLength;
  // A line in the line pool's blocks stays where it is: only an allocation
  // of its own can grow.
  if (length > kCountedFrom && isCounted(line) && !inLine &&
      !linePoolOwns(reinterpret_cast<char*>(line) - kCountSize)) {
    Line* edited = replaceInPlace(line, offset, removed, bytes, inserted);
    if (history != nullptr) history->afterReplace(edited);
    return edited;
  }
  // The new line takes the old one's place in the line index too (makeLine
  // sees it by its neighbours), so its number is the old line's.
  replacing = line;
  Line* fresh = makeLine(line->prev, line->next, static_cast<uint32_t>(length + 1), counted);
  replacing = nullptr;
  if (fresh != nullptr) {
    std::memcpy(fresh->text, line->text, offset);
    std::memcpy(fresh->text + offset, bytes, inserted);
    std::memcpy(fresh->text + offset + inserted, line->text + offset + removed, tail);
    fresh->text[length] = 0;
  }
  if (history != nullptr) history->afterReplace(fresh);
  if (fresh == nullptr) return nullptr;
  setLineEnd(fresh, lineEndOf(line));
  if (listener != nullptr) listener->lineReplaced(*this, line, fresh, offset, removed, inserted);
  bool wasCurrent = current == line;
  bool wasFirst = first == line;
  bool wasLast = last == line;
  freeLine(line);
  if (wasCurrent) current = fresh;
  if (wasFirst) first = fresh;
  if (wasLast) last = fresh;
  return fresh;
}

// A long line is edited in its own allocation: a fresh copy of it for each
// key would copy the whole line and, once the allocator hands its pages back,
// fault them in again. The allocation grows with some room to spare, so
// typing at the end of the line moves only the bytes after the span.
Line* LineBuffer::replaceInPlace(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                                 uint32_t inserted) {
  if (allocationLimit == 0) return nullptr;
  if (allocationLimit > 0) --allocationLimit;
  uint32_t oldLength = lineLength(line);
  uint32_t length = oldLength - removed + inserted;
  uint32_t tail = oldLength - offset - removed;
  void* storage = reinterpret_cast<char*>(line) - kCountSize;
  std::size_t needed = lineAllocationSize(std::size_t{length} + 1) + kCountSize;
  std::size_t room = malloc_usable_size(storage);
  auto moveTo = [&](void* moved) {
    Line* fresh = reinterpret_cast<Line*>(static_cast<char*>(moved) + kCountSize);
    if (fresh != line) relink(line, fresh);
    line = fresh;
  };
  // It grows before the tail moves out, and shrinks after it moved in.
  if (room < needed) {
    void* moved = std::realloc(storage, needed + needed / 16);
    if (moved == nullptr) return nullptr;
    moveTo(moved);
  }
  std::memmove(line->text + offset + inserted, line->text + offset + removed, tail);
  std::memcpy(line->text + offset, bytes, inserted);
  line->text[length] = 0;
  setCount(line, length);
  // Where the allocator will not shrink it, the line keeps its room.
  if (room / 2 > needed) {
    void* moved = std::realloc(reinterpret_cast<char*>(line) - kCountSize, needed);
    if (moved != nullptr) moveTo(moved);
  }
  return line;
}

// The neighbours, the ends and the line index of a line that realloc moved
// to fresh; line's own fields were moved with it and its old place is gone.
void LineBuffer::relink(Line* line, Line* fresh) {
  if (fresh->prev != nullptr) fresh->prev->next = fresh;
  if (fresh->next != nullptr) fresh->next->prev = fresh;
  if (current == line) current = fresh;
  if (first == line) first = fresh;
  if (last == line) last = fresh;
  index.moved(line, fresh);
}

Line* LineBuffer::replaceLine(Line* line, const char* text, uint32_t size) {
  return replaceSpan(line, 0, lineLength(line), text, size > 0 ? size - 1u : 0u);
}

Line* LineBuffer::replaceString(Line* line, const char* text) {
  // A string cannot hold what follows a zero byte of the line it replaces.
  if (isCounted(line) && std::memchr(line->text, 0, lineLength(line)) != nullptr) return nullptr;
  uint32_t size = stringSize(text);
  return size == 0 ? nullptr : replaceLine(line, text, size);
}

Line* LineBuffer::insertSorted(const char* text) {
  uint32_t size = stringSize(text);
  if (size == 0) return nullptr;
  for (Line* line = first; line != nullptr; line = line->next) {
    if (compareFolded(line->text, text) > 0) return insertLine(line->prev, line, text, size);
  }
  return appendString(text);
}

Line* LineBuffer::appendRecord(const char* text) { return appendLine(text, recordSize); }

int32_t LineBuffer::stepLines(Line*& line, int32_t count) {
  if (line == nullptr || count == 0) return 0;
  // Long moves go through the line numbers; they stop at the ends exactly as
  // the walk does.
  if (count > static_cast<int32_t>(2 * LineIndex::kMaxGroupLines) ||
      count < -static_cast<int32_t>(2 * LineIndex::kMaxGroupLines)) {
    int32_t from = lineNumberOf(line);
    if (from >= 0) {
      int64_t target = static_cast<int64_t>(from) + count;
      if (target < 0) target = 0;
      if (target > lineCount() - 1) target = lineCount() - 1;
      line = lineWithNumber(static_cast<int32_t>(target));
      return static_cast<int32_t>(target - from);
    }
  }
  int32_t moved = 0;
  while (moved != count) {
    Line* step = count > 0 ? line->next : line->prev;
    if (step == nullptr) break;
    line = step;
    moved += count > 0 ? 1 : -1;
  }
  return moved;
}

Line* LineBuffer::lineAt(Line* from, int32_t& count) {
  Line* line = from;
  count = stepLines(line, count);
  return line;
}

int32_t LineBuffer::distance(Line* from, Line* to) {
  if (from == nullptr) return to == nullptr ? 0 : -1;
  int32_t start = lineNumberOf(from);
  if (start < 0) {
    // A line the index does not hold: walk, as the list would.
    int32_t steps = 0;
    for (Line* line = from; line != nullptr; line = line->next, ++steps) {
      if (line == to) return steps;
    }
    return to == nullptr ? steps : -1;
  }
  if (to == nullptr) return lineCount() - start;
  // A line not found has number -1, which is below any valid start and so also yields -1.
  int32_t end = lineNumberOf(to);
  return end >= start ? end - start : -1;
}

int LineBuffer::deleteLine(Line* line) {
  if (line == nullptr) return 0;
  if (listener != nullptr) listener->lineDeleting(*this, line);
  if (history != nullptr) history->beforeDelete(*this, line);
  index.removed(line);
  if (line->prev != nullptr) line->prev->next = line->next;
  if (line->next != nullptr) line->next->prev = line->prev;
  if (first == line) first = line->next;
  if (last == line) {
    last = line->prev;
    if (last != nullptr) setLineEnd(last, LineEnd::kNothing);
  }
  if (current == line) current = line->next != nullptr ? line->next : line->prev;
  freeLine(line);
  return 1;
}

void LineBuffer::clear() {
  if (history != nullptr) history->clear();
  for (Line* line = first; line != nullptr;) {
    Line* next = line->next;
    freeLine(line);
    line = next;
  }
  index.reset();
  current = first = last = nullptr;
  charSet = CharSet::kUnset;
  if (listener != nullptr) listener->textCleared(*this);
}
