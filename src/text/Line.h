#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Longest text a line holds, in bytes, without its terminator: a file's line
// is one line of the text at any length the memory allows up to this. The
// buffer does not enforce it; the editing commands refuse to grow a line
// past it and say so, and a file with a longer line is not read. Every
// offset into a line fits an int32_t, and a length with its terminator a
// uint32_t.
constexpr int32_t kMaxLineLength = INT32_MAX;

struct Line;

// A link from one line to another, kept in 48 bits. A loaded text is
// mostly its lines' headers and text, so the header is kept to 16 bytes
// with 4-byte alignment: two 64-bit pointers and the group take 20 bytes
// and make a line 8-aligned, about 6 bytes more a line on average (5% of a
// line of 100 characters). User-space addresses on x86-64 and arm64 Linux
// fit in 48 bits (47 unless a mapping above is asked for by an address
// hint, which this program never gives), so the two high bytes are always
// zero and are not stored.
//
// A link exists only inside a Line: it is neither copied nor made on its
// own, so a read may load 8 bytes from its address (the two bytes after a
// link are always inside the line's header) and mask them, a plain
// unaligned load. It reads and assigns like a Line*.
//
// Lines are 4-aligned, so an address's two low bits are always zero: they
// hold a small tag of the line that owns the link instead, which assigning
// an address leaves as it was.
class LineLink {
 public:
  LineLink() = delete;
  LineLink(const LineLink&) = delete;
  LineLink& operator=(const LineLink& other) { return *this = static_cast<Line*>(other); }
  LineLink& operator=(Line* line) {
    uint64_t address = reinterpret_cast<uintptr_t>(line);
    assert(address >> 48 == 0 && (address & kTagMask) == 0);
    address |= bytes[0] & kTagMask;
    std::memcpy(bytes, &address, sizeof bytes);
    return *this;
  }
  operator Line*() const {
    uint64_t address;
    std::memcpy(&address, bytes, sizeof address);
    return reinterpret_cast<Line*>(static_cast<uintptr_t>(address & kMask));
  }
  Line* operator->() const { return *this; }

  // Sets address and tag together, without reading the old bytes: a new
  // line's links are written this way, so that the first reads of them are
  // served by the stores just made instead of by memory not yet in the cache.
  void set(Line* line, unsigned tag) {
    uint64_t address = reinterpret_cast<uintptr_t>(line);
    assert(address >> 48 == 0 && (address & kTagMask) == 0);
    address |= tag & kTagMask;
    std::memcpy(bytes, &address, sizeof bytes);
  }

  unsigned tag() const { return bytes[0] & kTagMask; }
  void setTag(unsigned tag) {
    bytes[0] = static_cast<unsigned char>((bytes[0] & ~kTagMask) | (tag & kTagMask));
  }

 private:
  static constexpr unsigned kTagMask = 3;
  static constexpr uint64_t kMask = ((uint64_t{1} << 48) - 1) & ~uint64_t{kTagMask};
  unsigned char bytes[6];  // the address's low 48 bits, least significant first
};
static_assert(std::endian::native == std::endian::little,
              "a LineLink stores the low bytes of an address first");

// One line of a text: a single allocation holding the two links, the line's
// group in its buffer's line index, and the text, sized exactly to the text
// area requested when the line was made (for a string, its length + 1 with
// the terminating zero). A short line's text is never grown or shrunk; a
// different text means a new Line. A counted line longer than kCountedFrom
// is edited in its own allocation, which may have room to spare and may move. Lines are made and freed only
// by LineBuffer, which owns every line it links; a Line is never constructed or copied.
//
// The lines after the first are reachable only through links, which a leak
// checker does not read as pointers: a test must free every line it makes.
struct Line {
  LineLink next;  // following line; null for the last line
  LineLink prev;  // preceding line; null for the first line
  // The line's group in its buffer's LineIndex: a run of neighbouring lines
  // whose count the index keeps. Owned by the index; nobody else writes it.
  uint32_t group;
  char text[];  // the characters, then a zero byte

  Line() = delete;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
};
static_assert(offsetof(Line, text) == 16 && alignof(Line) == 4, "a line's header is 16 bytes, 4-aligned");
static_assert(offsetof(Line, next) + sizeof(uint64_t) <= offsetof(Line, text) &&
                  offsetof(Line, prev) + sizeof(uint64_t) <= offsetof(Line, text),
              "a link's 8-byte load stays inside the header");

// How a line ended in its file, kept in the tag of its next link. Every
// line ends in one of these when written; the last line of a text ends in
// nothing.
enum class LineEnd : uint8_t { kNothing = 0, kLf = 1, kCrLf = 2 };

inline LineEnd lineEndOf(const Line* line);
inline void setLineEnd(Line* line, LineEnd end);

// The bytes a line end is written as.
inline const char* lineEndBytes(LineEnd end) {
  return end == LineEnd::kCrLf ? "\r\n" : end == LineEnd::kLf ? "\n" : "";
}

// Bytes allocated for a line with a text area of size bytes.
constexpr std::size_t lineAllocationSize(std::size_t size) { return offsetof(Line, text) + size; }

inline LineEnd lineEndOf(const Line* line) { return static_cast<LineEnd>(line->next.tag()); }
inline void setLineEnd(Line* line, LineEnd end) { line->next.setTag(static_cast<unsigned>(end)); }
// Lines whose text holds a zero byte cannot take their length from the
// terminator, and a long line should not be measured by walking it: they
// carry it in 4 bytes just before the line (the allocation starts there),
// and tag their prev link with kCountedTag. Every line longer than
// kCountedFrom bytes is counted; shorter lines without a zero byte cost
// nothing for it.
inline constexpr unsigned kCountedTag = 1;
inline constexpr uint32_t kCountedFrom = 4096;
inline bool isCounted(const Line* line) { return line->prev.tag() == kCountedTag; }
inline uint32_t lineLength(const Line* line) {
  if (!isCounted(line)) return static_cast<uint32_t>(std::strlen(line->text));
  uint32_t length;
  std::memcpy(&length, reinterpret_cast<const char*>(line) - sizeof length, sizeof length);
  return length;
}
