#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "text/Line.h"

// Display columns: a tab is kTabWidth cells wherever it stands (or the
// width a text's settings give it, the same for its whole life), every other
// byte of a PC text one; in a UTF-8 text a character (a grapheme cluster)
// takes its own width. A character's width never depends on the column it
// starts at, which is what lets a long line's columns be kept in
// checkpoints and shifted by an edit.
inline constexpr int kTabWidth = 8;

// Whether the byte at text[index] begins more than one byte of screen: a
// multi-byte character, a stray byte, or a printable ASCII character that
// marks may follow (the next byte begins a code point from U+0300 on: the
// lead bytes below 0xCC begin none that joins the one before). A tab, a
// zero byte and the other controls are one byte each, drawn by the PC
// rules, whatever follows them.
inline bool startsUnit(const char* text, int32_t length, int32_t index) {
  auto byte = static_cast<uint8_t>(text[index]);
  return byte >= 0x80 ||
         (byte >= 0x20 && byte < 0x7F && index + 1 < length && static_cast<uint8_t>(text[index + 1]) >= 0xCC);
}

// Steps index and column (the character's first column) over the characters
// of text, length bytes, that end before column `until`, stopping too at the
// first character that begins at or after stopIndex: 64 bytes at a time
// where the processor allows, so a long line is passed over quickly. In a
// UTF-8 text a character is a grapheme cluster of its own width.
// A tab takes tabWidth cells.
void passColumns(const char* text, int32_t length, int32_t& index, int64_t& column, int64_t until, bool utf8,
                 int32_t stopIndex = INT32_MAX, int tabWidth = kTabWidth);

// Checkpoints of (byte offset, display column) for the long lines of one
// text, so that turning a column into an offset or back walks at most a few
// kilobytes of a line however long it is. The checkpoints of a line are kept
// here, beside it and not in the Line, for lines of kIndexedFrom bytes or
// more; they lie about kSpacing bytes apart, each at the start of a
// character, and are made as far as they are first needed. An edit of an
// indexed line (replaced) shifts the checkpoints after the changed span by
// what it changed and walks only the span and its neighbourhood.
//
// As many lines are indexed at once as the owner keeps room for (the rows it
// draws, the cursor line and the block's ends), at most kMostLines; the
// least recently used gives way. The owner tells of every replacement and
// deletion of a line it asked about and of clear, so that no entry outlives
// its line. Memory for checkpoints or entries that cannot be had is done
// without: the answers stay exact, only the walks get longer. A line's
// checkpoints take 16 bytes for each kSpacing bytes of it.
class LineColumns {
 public:
  static constexpr uint32_t kIndexedFrom = 64 * 1024;
  static constexpr uint32_t kSpacing = 4 * 1024;

  struct Checkpoint {
    int32_t index;
    int64_t column;
  };

  // The fewest lines kept at once, and the most.
  static constexpr uint32_t kFewestLines = 4;
  static constexpr uint32_t kMostLines = 256;

  LineColumns() = default;
  ~LineColumns();
  // The cells of a tab in this text; set before the first question.
  int tabWidth = kTabWidth;
  LineColumns(const LineColumns&) = delete;
  LineColumns& operator=(const LineColumns&) = delete;

  // The last checkpoint of the line at or before byte index / at or before
  // column; {0, 0} for a short line.
  Checkpoint atIndex(const Line* line, int32_t index, bool utf8);
  Checkpoint atColumn(const Line* line, int64_t column, bool utf8);
  // Where the line's text is that of an indexed line, that line; else null.
  const Line* lineOf(const char* text) const;

  // The line was replaced by fresh, its bytes [offset, offset + removed)
  // by inserted bytes.
  void replaced(const Line* line, const Line* fresh, uint32_t offset, uint32_t removed, uint32_t inserted);
  void removed(const Line* line);
  void clear();

  // Keeps room for the checkpoints of `lines` lines at once (up to
  // kMostLines), so that as many long lines asked about in turn keep theirs.
  void reserve(uint32_t lines);
  uint32_t room() const { return entryCount; }
  // How many times checkpoints were begun from a line's start: for a line
  // not indexed before or no longer, or one whose length or character set
  // changed behind the owner's back.
  uint64_t builds() const { return buildCount; }

 private:
  struct Entry {
    const Line* line = nullptr;
    int32_t length = 0;
    bool utf8 = false;
    bool complete = false;  // the checkpoints reach the line's end
    uint64_t used = 0;      // when it was last asked about
    Checkpoint* points = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
  };
  // The character widths the checkpoints were made with (widthGeneration).
  uint32_t widths = 0;

  std::span<Entry> table() { return {entries, entryCount}; }
  std::span<const Entry> table() const { return {entries, entryCount}; }
  Entry* entryFor(const Line* line, bool utf8);
  static void reset(Entry& entry);
  static void add(Entry& entry, int32_t index, int64_t column);
  // Makes checkpoints on from the last one until one lies at or after
  // index and at or after column, or the line ends.
  void extend(Entry& entry, int32_t index, int64_t column);

  // entryCount entries: the few built in, or a larger table on the heap.
  Entry few[kFewestLines];
  Entry* entries = few;
  uint32_t entryCount = kFewestLines;
  uint64_t clock = 0;
  uint64_t buildCount = 0;
};
