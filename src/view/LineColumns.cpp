#include "view/LineColumns.h"

#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Unicode.h"

namespace {

#if defined(__SSE2__)
// Bits for the bytes with the high bit among the 16 bytes at text.
uint64_t highMask(const char* text) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text))));
}

// The number of tabs among the 64 bytes at text. Counted in the vector
// registers: without a popcount instruction in the baseline, a bit count of
// a mask is a library call that cost more than the whole scan.
int tabCount(const char* text) {
  const __m128i tab = _mm_set1_epi8('\t');
  __m128i counts = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, tab));  // a match is -1
  }
  __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}
#endif

// Bytes kept clear of an edit on either side: no character, and nothing that
// decides where one ends, reaches further.
constexpr int32_t kEditMargin = 64;

}  // namespace

void passColumns(const char* text, int32_t length, int32_t& index, int64_t& column, int64_t until, bool utf8,
                 int32_t stopIndex, int tabWidth) {
  int32_t end = stopIndex < length ? stopIndex : length;
#if defined(__SSE2__)
  while (index <= end - 64) {
    const char* at = text + index;
    if (utf8 && (highMask(at) | highMask(at + 16) | highMask(at + 32) | highMask(at + 48) |
                 (index + 64 < length ? static_cast<uint8_t>(at[64]) >> 7 : 0)) != 0)
      break;
    int64_t width = 64 + (tabWidth - 1) * tabCount(at);
    if (column + width > until) break;
    index += 64;
    column += width;
  }
#endif
  while (index < end) {
    int width = text[index] == '\t' ? tabWidth : 1;
    int bytes = 1;
    uint32_t letter;
    if (utf8 && startsUnit(text, length, index)) {
      if (latinLetterAt(text + index, static_cast<size_t>(length - index), letter)) {
        bytes = 2;
      } else {
        TextUnit unit = textUnitAt(text + index, static_cast<size_t>(length - index));
        width = unit.width;
        bytes = unit.length;
      }
    }
    if (column + width > until) break;
    column += width;
    index += bytes;
  }
}

void LineColumns::reset(Entry& entry) {
  entry.count = 0;
  entry.complete = false;
  add(entry, 0, 0);
}

void LineColumns::add(Entry& entry, int32_t index, int64_t column) {
  if (entry.count == entry.capacity) {
    uint32_t grown = entry.capacity == 0 ? 64 : entry.capacity * 2;
    auto* larger = static_cast<Checkpoint*>(std::realloc(entry.points, grown * sizeof(Checkpoint)));
    if (larger == nullptr) return;
    entry.points = larger;
    entry.capacity = grown;
  }
  entry.points[entry.count++] = {index, column};
}

void LineColumns::extend(Entry& entry, int32_t index, int64_t column) {
  const char* text = entry.line->text;
  Checkpoint last = entry.count > 0 ? entry.points[entry.count - 1] : Checkpoint{0, 0};
  int32_t at = last.index;
  int64_t reached = last.column;
  while (!entry.complete && (at < index || reached < column)) {
    int32_t stop = at + static_cast<int32_t>(kSpacing) < entry.length ? at + static_cast<int32_t>(kSpacing)
                                                                      : entry.length;
    passColumns(text, entry.length, at, reached, INT64_MAX, entry.utf8, stop, tabWidth);
    if (at >= entry.length) {
      entry.complete = true;
    } else {
      uint32_t before = entry.count;
      add(entry, at, reached);
      // Without room for more the walk goes on from the last kept one.
      if (entry.count == before) return;
    }
  }
}

LineColumns::Entry* LineColumns::entryFor(const Line* line, bool utf8) {
  auto length = static_cast<int32_t>(lineLength(line));
  if (static_cast<uint32_t>(length) < kIndexedFrom) return nullptr;
  // The terminal's answer to a width probe can change what a character
  // takes: every checkpoint made before it is wrong from then on.
  if (widths != widthGeneration()) {
    clear();
    widths = widthGeneration();
  }
  Entry* chosen = nullptr;
  for (Entry& entry : table()) {
    if (entry.line == line) {
      chosen = &entry;
      break;
    }
  }
  if (chosen == nullptr) {
    chosen = &entries[0];
    for (Entry& entry : table()) {
      if (entry.used < chosen->used) chosen = &entry;
    }
    chosen->line = line;
    chosen->length = length;
    chosen->utf8 = utf8;
    reset(*chosen);
    ++buildCount;
  } else if (chosen->utf8 != utf8 || chosen->length != length) {
    chosen->length = length;
    chosen->utf8 = utf8;
    reset(*chosen);
    ++buildCount;
  }
  chosen->used = ++clock;
  return chosen->count > 0 ? chosen : nullptr;
}

LineColumns::Checkpoint LineColumns::atIndex(const Line* line, int32_t index, bool utf8) {
  Entry* entry = line != nullptr ? entryFor(line, utf8) : nullptr;
  if (entry == nullptr) return {0, 0};
  extend(*entry, index, INT64_MIN);
  uint32_t low = 0, high = entry->count;  // the answer lies in [low, high)
  while (high - low > 1) {
    uint32_t middle = (low + high) / 2;
    if (entry->points[middle].index <= index) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return entry->points[low];
}

LineColumns::Checkpoint LineColumns::atColumn(const Line* line, int64_t column, bool utf8) {
  Entry* entry = line != nullptr ? entryFor(line, utf8) : nullptr;
  if (entry == nullptr) return {0, 0};
  extend(*entry, INT32_MIN, column);
  uint32_t low = 0, high = entry->count;
  while (high - low > 1) {
    uint32_t middle = (low + high) / 2;
    if (entry->points[middle].column <= column) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return entry->points[low];
}

const Line* LineColumns::lineOf(const char* text) const {
  for (const Entry& entry : table()) {
    if (entry.line != nullptr && entry.line->text == text) return entry.line;
  }
  return nullptr;
}

void LineColumns::replaced(const Line* line, const Line* fresh, uint32_t offset, uint32_t removed,
                           uint32_t inserted) {
  Entry* entry = nullptr;
  for (Entry& candidate : table()) {
    if (candidate.line == line) entry = &candidate;
  }
  if (entry == nullptr) return;
  auto length = static_cast<int32_t>(lineLength(fresh));
  if (static_cast<uint32_t>(length) < kIndexedFrom) {
    this->removed(line);
    return;
  }
  entry->line = fresh;
  entry->length = length;
  // The checkpoints well before the span stay as they are; P is the last.
  auto start = static_cast<int64_t>(offset) - kEditMargin;
  uint32_t kept = 1;
  while (kept < entry->count && entry->points[kept].index < start) ++kept;
  // The first of those well after it, in the old line.
  auto after = static_cast<int64_t>(offset) + removed + kEditMargin;
  uint32_t next = kept;
  while (next < entry->count && entry->points[next].index < after) ++next;
  int64_t shift = static_cast<int64_t>(inserted) - static_cast<int64_t>(removed);
  // The old checkpoints after the span move with their bytes; the walk from
  // P over the new text finds by how many columns. Where it does not land
  // on one (a character there now begins elsewhere), that one goes.
  uint32_t tail = entry->count - next;
  Checkpoint* old = nullptr;
  if (tail > 0) {
    old = static_cast<Checkpoint*>(std::malloc(tail * sizeof(Checkpoint)));
    if (old != nullptr) std::memcpy(old, entry->points + next, tail * sizeof(Checkpoint));
  }
  bool wasComplete = entry->complete;
  entry->count = kept;
  entry->complete = false;
  if (old == nullptr) return;  // nothing after the span is known: made again when asked
  Checkpoint walked = entry->points[kept - 1];
  uint32_t found = 0;
  for (; found < tail; ++found) {
    auto target = static_cast<int32_t>(old[found].index + shift);
    // New checkpoints every kSpacing bytes on the way.
    while (walked.index < target) {
      int32_t stop = walked.index + static_cast<int32_t>(kSpacing) < target
                         ? walked.index + static_cast<int32_t>(kSpacing)
                         : target;
      passColumns(fresh->text, length, walked.index, walked.column, INT64_MAX, entry->utf8, stop, tabWidth);
      if (walked.index < target) add(*entry, walked.index, walked.column);
    }
    if (walked.index == target) break;
  }
  if (found < tail) {
    int64_t columnShift = walked.column - old[found].column;
    uint32_t moved = found;
    for (; moved < tail; ++moved) {
      uint32_t before = entry->count;
      add(*entry, static_cast<int32_t>(old[moved].index + shift), old[moved].column + columnShift);
      if (entry->count == before) break;
    }
    entry->complete = moved == tail && wasComplete;
  }
  std::free(old);
}

void LineColumns::removed(const Line* line) {
  for (Entry& entry : table()) {
    if (entry.line == line) {
      std::free(entry.points);
      entry = Entry{};
    }
  }
}

void LineColumns::clear() {
  for (Entry& entry : table()) {
    std::free(entry.points);
    entry = Entry{};
  }
}

LineColumns::~LineColumns() {
  clear();
  if (entries != few) delete[] entries;
}

void LineColumns::reserve(uint32_t lines) {
  if (lines > kMostLines) lines = kMostLines;
  if (lines <= entryCount) return;
  // Grown by half again at least, so that a window grown row by row does not
  // copy the table on each.
  uint32_t grown = entryCount + entryCount / 2;
  if (grown < lines) grown = lines;
  if (grown > kMostLines) grown = kMostLines;
  Entry* larger = new (std::nothrow) Entry[grown];
  if (larger == nullptr) return;
  for (uint32_t i = 0; i < entryCount; ++i) {
    larger[i] = entries[i];
    entries[i] = Entry{};
  }
  if (entries != few) delete[] entries;
  entries = larger;
  entryCount = grown;
}
