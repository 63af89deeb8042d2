#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Longest text a line holds, without its terminator. The buffer does not
// enforce it; the loader splits longer input lines and the editing commands
// refuse to grow a line past it.
constexpr int kMaxLineLength = 254;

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
class LineLink {
 public:
  LineLink() = delete;
  LineLink(const LineLink&) = delete;
  LineLink& operator=(const LineLink& other) { return *this = static_cast<Line*>(other); }
  LineLink& operator=(Line* line) {
    uint64_t address = reinterpret_cast<uintptr_t>(line);
    assert(address >> 48 == 0);
    std::memcpy(bytes, &address, sizeof bytes);
    return *this;
  }
  operator Line*() const {
    uint64_t address;
    std::memcpy(&address, bytes, sizeof address);
    return reinterpret_cast<Line*>(static_cast<uintptr_t>(address & kMask));
  }
  Line* operator->() const { return *this; }

 private:
  static constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
  unsigned char bytes[6];  // the address's low 48 bits, least significant first
};
static_assert(std::endian::native == std::endian::little,
              "a LineLink stores the low bytes of an address first");

// One line of a text: a single allocation holding the two links, the line's
// group in its buffer's line index, and the text, sized exactly to the text
// area requested when the line was made (for a string, its length + 1 with
// the terminating zero). A line's text is never grown or shrunk; a different
// text means a new Line. Lines are made and freed only by LineBuffer, which
// owns every line it links; a Line is never constructed or copied.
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

// Bytes allocated for a line with a text area of size bytes.
constexpr std::size_t lineAllocationSize(uint16_t size) { return offsetof(Line, text) + size; }
