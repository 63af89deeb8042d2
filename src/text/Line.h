#pragma once

#include <cstddef>
#include <cstdint>

// Longest text a line holds, without its terminator. The buffer does not
// enforce it; the loader splits longer input lines and the editing commands
// refuse to grow a line past it.
constexpr int kMaxLineLength = 254;

// One line of a text: a single allocation holding the two links, the line's
// group in its buffer's line index, and the text, sized exactly to the text
// area requested when the line was made (for a string, its length + 1 with
// the terminating zero). A line's text is never grown or shrunk; a different
// text means a new Line. Lines are made and freed only by LineBuffer, which
// owns every line it links; a Line is never constructed or copied.
struct Line {
  Line* next;  // following line; null for the last line
  Line* prev;  // preceding line; null for the first line
  // The line's group in its buffer's LineIndex: a run of neighbouring lines
  // whose count the index keeps. Owned by the index; nobody else writes it.
  uint32_t group;
  char text[];  // the characters, then a zero byte

  Line() = delete;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
};

// Bytes allocated for a line with a text area of size bytes.
constexpr std::size_t lineAllocationSize(uint16_t size) { return offsetof(Line, text) + size; }
