#pragma once

#include <cstdint>

#include "platform/Unicode.h"
#include "text/Line.h"
#include "text/LineIndex.h"

class ChangeListener;
class UndoHistory;

// A text held as a doubly linked list of separately allocated lines.
//
// Invariants: first and last are both null or both set; following next from
// first reaches last and following prev from last reaches first; as long as
// only these operations change the list, current is null exactly when the
// buffer is empty. The buffer owns every line reachable from first; others
// hold plain pointers to lines and must follow a replaced or deleted line,
// which derived classes do by overriding insertLine, replaceLine, deleteLine
// and clear and calling the operation of this class inside.
//
// Every operation is virtual and internal calls go through the virtual table,
// so appendString reaches a derived insertLine.
//
// Line numbers: the buffer keeps a LineIndex beside the list, so distance,
// lineNumberOf, lineWithNumber, lineCount and long moves of stepLines and
// lineAt take time that does not grow with the size of the text (at most a
// group of LineIndex::kMaxGroupLines lines is walked). Their results are
// exactly those of walking the list. Lines passed to them must be lines of
// this buffer or null; a live line of another buffer counts as not found.
//
// The only failure is exhausted memory when a line is made: the operations
// that make lines then return null and leave the buffer exactly as it was.
class LineBuffer {
 public:
  LineBuffer() = default;
  // Frees every line (with this class's clear, not a derived one).
  virtual ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  // A new line with an uninitialised text area of size bytes (a zero byte
  // when size is 0), linked between prev and next, which must be adjacent
  // lines of this buffer or null at an end; null when memory is exhausted.
  [[nodiscard]] virtual Line* newLine(Line* prev, Line* next, uint32_t size);
  // newLine, then size - 1 bytes of text copied into it and terminated (the
  // byte at text[size - 1] is not read, so a text may be a part of a longer
  // one). A text that holds a zero byte, or is longer than kCountedFrom,
  // makes a counted line (isCounted), whose lineLength is size - 1.
  //
  // Line ends: a new line ends in textLineEnd, or in nothing when it is the
  // last line, and a line added after the last line gives the old last line
  // textLineEnd (unless endsGiven); a replaced line keeps the end it had;
  // when the last line is deleted the new last line ends in nothing. Every
  // other end is set by the caller (setLineEnd).
  [[nodiscard]] virtual Line* insertLine(Line* prev, Line* next, const char* text, uint32_t size);
  virtual Line* appendLine(const char* text, uint32_t size);
  // appendLine with the string's length + 1. A string longer than
  // kMaxLineLength is refused with null, here and in the other string
  // operations.
  virtual Line* appendString(const char* text);
  // The one way a line's text changes: a new line in the old one's place
  // whose text is the old one with the bytes [offset, offset + removed)
  // given way to `inserted` bytes from `bytes` (which may lie in the old
  // line). The new line is made with one copy of the text, except that a
  // counted line staying longer than kCountedFrom is edited where it is (it
  // may move, and then the old pointer is gone as well); the history is told
  // the span alone, so an edit of a long line costs the history what it
  // changed. Null with the old line untouched when memory is exhausted
  // or the result would be longer than kMaxLineLength (callers check the
  // limit first, to say why).
  [[nodiscard]] virtual Line* replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                                          uint32_t inserted);
  // The line's whole text replaced by exactly size bytes of text (the last
  // being its terminator): replaceSpan over the whole line.
  [[nodiscard]] Line* replaceLine(Line* line, const char* text, uint32_t size);
  // A line holding a zero byte is not replaced by a string (null, the line
  // untouched): the bytes after its first zero byte would be lost.
  Line* replaceString(Line* line, const char* text);
  // Inserts before the first line that compares greater (bytes as unsigned
  // values, a-z folded to A-Z, a prefix is smaller), so equal keys keep their
  // order of arrival.
  virtual Line* insertSorted(const char* text);
  virtual Line* appendRecord(const char* text);
  // Moves line by up to count lines (forward when positive), stopping at the
  // first or last line; returns how many lines it moved (signed).
  virtual int32_t stepLines(Line*& line, int32_t count);
  // The line reached from `from` by stepLines; count becomes the lines moved.
  virtual Line* lineAt(Line* from, int32_t& count);
  // Forward steps from `from` to `to`, or -1 when `to` does not lie at or
  // after `from`; to == null gives the number of lines from `from` to the
  // end, `from` included.
  virtual int32_t distance(Line* from, Line* to);
  // 1, or 0 when line is null. current moves to the following line, or to
  // the preceding one when there is none.
  virtual int deleteLine(Line* line);
  // Frees every line; recordSize stays.
  virtual void clear();

  // 0-based number of a line of this buffer (-1 for null or a foreign line).
  int32_t lineNumberOf(const Line* line) { return index.numberOf(line); }
  // The line with the 0-based number n, or null when there is none.
  Line* lineWithNumber(int32_t n) { return index.lineWithNumber(n); }
  int32_t lineCount() const { return index.count(); }
  // The line index's group g (the `group` of a line of this buffer), for a
  // view that keeps something per group.
  LineIndex::GroupInfo lineGroup(uint32_t g) const { return index.group(g); }
  uint32_t lineGroupIds() const { return index.groupIds(); }

  Line* first = nullptr;    // null when empty
  uint16_t recordSize = 0;  // text size used by appendRecord; 0 and never changed
  Line* last = nullptr;     // null when empty
  Line* current = nullptr;  // the buffer's current line (the text view's cursor line)
  // The text's line end: that of the first line of its file that has one,
  // LF for a new text or a file without any.
  LineEnd textLineEnd = LineEnd::kLf;
  // Told of every line inserted, replaced and deleted, and of clear; none
  // by default. Not owned.
  UndoHistory* history = nullptr;
  // Told of every change too; none by default. Not owned.
  ChangeListener* listener = nullptr;
  // The text's character set: decided when its file is read, or, for an
  // all-ASCII text, by the first non-ASCII text that arrives in it.
  CharSet charSet = CharSet::kUnset;

 protected:
  // While set, new lines are packed into the line pool (for loading a file:
  // lines that mostly live until the text is cleared); otherwise each line
  // is its own allocation of the general allocator.
  bool packLines = false;
  // What insertLine knows of its text: a reader that has scanned it already
  // says whether it holds a zero byte; otherwise insertLine looks.
  enum ZeroHint : uint8_t { kScanForZero, kNoZero, kHoldsZero };
  ZeroHint zeroHint = kScanForZero;
  // While set, the caller sets the end of every line it adds (a reader), and
  // adding a line after the last one leaves the old last line's end alone.
  bool endsGiven = false;
  // A reader's line after the last one, which exists: what insertLine(last,
  // nullptr, text, length + 1) makes with endsGiven set and no history, its
  // end set to end, in one step. text[length] must be zero; holdsZero tells
  // whether text holds a zero byte. Not through insertLine: an override
  // sees only the first line of a read.
  Line* appendRead(const char* text, uint32_t length, LineEnd end, bool holdsZero);

  // A reader's long line is assembled in a counted line that belongs to no
  // buffer yet, grown in place as it is read, so that the line's bytes are
  // held once (the allocator moves the pages of a large block rather than
  // copying them). growDetached gives it room for capacity bytes of text
  // and its terminator, keeping its bytes (null, the line kept as it was,
  // when memory is exhausted); freeDetached frees it.
  [[nodiscard]] static Line* growDetached(Line* line, std::size_t capacity);
  static void freeDetached(Line* line);
  // Makes the detached line, holding length bytes, the buffer's line after
  // the last one (the first when the buffer is empty), ending in end, as
  // appendRead would make it, and shrunk to its size (where the allocator
  // will not shrink it, it keeps its room); the line is returned. Null when
  // memory is exhausted, the line still detached and as it was.
  Line* appendDetached(Line* line, uint32_t length, LineEnd end);

 private:
  void freeLine(Line* line);
  [[nodiscard]] Line* makeLine(Line* prev, Line* next, uint32_t size, bool counted);
  [[nodiscard]] Line* replaceInPlace(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                                     uint32_t inserted);
  void relink(Line* line, Line* fresh);

  LineIndex index;
  // The line replaceSpan is replacing while its new line is made.
  Line* replacing = nullptr;
};

// Makes line allocation fail on demand, for tests: after `limit` further
// successful line allocations every one fails until the limit is set again;
// a negative limit (the default) never fails. It covers both kinds of line
// storage; an allocator that fails malloc on demand reaches only lines made
// outside a load (loaded lines come from the line pool, 1 MiB at a time).
void setLineAllocationLimit(long limit);
