#pragma once

#include <cstdint>

#include "search/RegexSearch.h"
#include "text/FileBuffer.h"
#include "text/Line.h"
#include "view/LineColumns.h"
#include "view/SyntaxColouring.h"

// Search option bits, shared with the search dialogs.
constexpr uint16_t kSearchFromCursor = 1;
constexpr uint16_t kSearchUpwards = 2;
constexpr uint16_t kSearchCaseSensitive = 4;
constexpr uint16_t kSearchWildcards = 8;
constexpr uint16_t kSearchPromptOnReplace = 16;
constexpr uint16_t kSearchRegex = 32;  // the text is a regular expression

// Values of prefixState.
constexpr uint16_t kNoPrefix = 0;
constexpr uint16_t kViewPrefix = 1;   // after Ctrl-T
constexpr uint16_t kBlockPrefix = 2;  // after Ctrl-B

// Longest search or replacement text, in characters as characterCount
// counts them; a buffer of kSearchTextSize bytes holds it with its
// terminator, and so does its PC form (a byte for each character).
constexpr int kSearchTextLength = 39;
constexpr int kSearchTextSize = 4 * kSearchTextLength + 1;
// Copies a search or replacement text into out (kSearchTextSize bytes),
// cut, where it is longer, after a whole character.
void copySearchText(char* out, const char* text);
// A search text, typed in UTF-8, that a PC text cannot hold.
inline constexpr char kSearchNotInPcSet[] = "Search text not in the PC set";

// The cells of a tab where the text says nothing else, and the most a text
// may ask for.
constexpr int kDefaultTabWidth = 8;
constexpr int kMaxTabWidth = 32;

// Whether a character (a code point) belongs to a word for the word moves:
// the letters and digits of every script, and underscore.
bool isWordCharacter(uint32_t character);

// What every view shares, one setting for all of them. Static storage with
// constant initialisation; reset gives the state the program starts in.
struct ViewState {
  // Off, a view scrolls one line when the cursor leaves it at the top or
  // bottom row; on, half a window. Only toggleScrollMode changes it.
  bool scrollMode = false;

  void reset() { *this = ViewState{}; }
};

extern ViewState viewState;

// A text buffer shown in a screen rectangle, with a cursor, a first shown line
// and a horizontal scroll offset. It draws itself straight into screen memory
// and is not an event handler: its owner gives it a rectangle, a colour and
// keys.
//
// Invariants between operations (kept by every move):
//  - current lies at top or at most y2 - y1 lines after it; cursorY is y1 plus
//    that distance;
//  - cursorX = x1 + column - leftColumn and leftColumn <= column <=
//    leftColumn + (x2 - x1);
//  - top is null exactly when the buffer is empty (or after clear).
// Columns are display columns: a tab is tabWidth cells wide, every other byte one
// (in a UTF-8 text, every character its own width; the cursor column is
// never the second cell of a wide character).
//
// Moves that must scroll only change top or leftColumn and call invalidate;
// handleKey ends every key with update, so one key draws at most once.
//
// Line numbers (lineNumber, the order of two lines) come from the buffer's
// line numbering, so no operation here walks the list from the first line.
class TextView : public FileBuffer {
 public:
  TextView();
  ~TextView() override;

  // Buffer operations that keep top (and, in derived views, other line
  // pointers) on lines of this buffer.
  Line* insertLine(Line* prev, Line* next, const char* text, uint32_t size) override;
  Line* replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                    uint32_t inserted) override;
  int deleteLine(Line* line) override;
  void clear() override;
  ReadResult load(const char* path, uint16_t& mode, FileTime& time) override;
  // A long first line goes into the text without insertLine: the view
  // takes it as its first shown line as soon as part of the file is read.
  void partLoaded(uint64_t done, uint64_t size) override;

  virtual void activate();
  virtual void deactivate();
  // The column arithmetic takes a text of length bytes, or up to its
  // terminator when length is negative (a line holding a zero byte gives its
  // lineLength). Given a line of this text, it starts from the line's
  // nearest column checkpoint (LineColumns), so a long line costs a walk of
  // a few kilobytes; a text that is no line walks from its start.
  virtual int32_t indexAtColumn(const char* text, int64_t displayColumn, int32_t length = -1);
  int32_t indexAtColumn(const Line* line, int64_t displayColumn);
  // The checkpoints kept, for the tests to see what they cost.
  const LineColumns& lineColumns() const { return columns; }
  virtual int32_t cursorIndex();
  virtual void setColour(uint8_t attribute);
  virtual bool toggleScrollMode();
  virtual bool draw();
  virtual void reset();
  virtual void setSearchFlags(uint16_t flags);
  virtual void setSearchText(const char* text);
  virtual bool findAgain();
  virtual bool findNext();
  virtual void highlight(Line* line, int64_t firstColumn, int64_t lastColumn);
  virtual void setBounds(int left, int topRow, int right, int bottomRow);
  // Moves the rectangle and the screen cursor by whole cells; draws nothing
  // (the window around it moves its picture).
  virtual void shiftBy(int dx, int dy);
  // The mouse: the cursor goes to the text under a cell of the rectangle (a
  // cell outside counts as the nearest one inside): the line shown on that
  // row, or the last line below the text; the display column under the cell,
  // inside a tab or beyond the line's end too. False for an empty text.
  virtual bool placeCursorAt(int screenColumn, int screenRow);
  // Scrolls by lines (up when negative) as far as the text goes, the cursor
  // line with it so that the cursor keeps its row; returns the lines moved.
  virtual int scrollLines(int lines);
  virtual void setCursorPos(int x, int y);
  virtual bool canMoveRight();
  virtual bool columnRight();
  virtual bool columnLeft();
  virtual bool charRight();
  virtual bool charLeft();
  virtual bool lineUp();
  virtual bool lineDown();
  virtual bool goToIndex(int32_t charIndex);
  virtual bool pageDown();
  virtual bool pageUp();
  virtual bool goToLine(Line* line, int64_t displayColumn);
  // Ctrl-Right: past the rest of the word and the separators after it,
  // stopping at the line's end; from the end (or beyond it) to the start of
  // the next line. Ctrl-Left: back over separators and then the word before
  // them, stopping at the line's start; from the start to the end of the
  // previous line. False when there is nowhere to go.
  virtual bool wordRight();
  virtual bool wordLeft();
  // Forwards: the first match that begins at or after charIndex in start,
  // then in the following lines. Upwards: the last match that ends at or
  // before charIndex in start (a negative charIndex: anywhere in it), then
  // the last of each line before it, so an upward search never finds what
  // lies after where it began.
  virtual bool findInLines(Line* start, int charIndex, const char* text, int upwards, int caseSensitive,
                           int wildcards, Line*& foundLine, int& foundStart, int& foundEnd);
  // With kSearchRegex in searchFlags the text is a regular expression and
  // wildcards do not count; an invalid one finds nothing and leaves its
  // message in searchError. The text is UTF-8; in a PC text it is looked
  // for as the PC characters it names, and one the PC set lacks finds
  // nothing, with kSearchNotInPcSet in searchError.
  //
  // From the cursor upwards, the search begins before the last match when
  // the cursor still stands where that search left it (at the match's end),
  // and otherwise at the cursor, so searching on steps to an earlier match
  // every time and ends at the first line.
  virtual bool find(int fromCursor, int upwards, int caseSensitive, int wildcards, const char* text);
  virtual bool applyColour();
  // The cells that show a character; the result stays valid until the next
  // call. A tab is tabWidth blanks, every other byte shows its own glyph.
  virtual const char* expandChar(uint8_t character);
  // Called before every character and filling blank that draw lays out,
  // visible or not, with drawLine and drawColumn telling where it stands.
  virtual void charAttribute(uint8_t character);
  // Called once a row of drawLine is drawn (its text may go on past the
  // right edge).
  virtual void lineDrawn();
  virtual bool redraw();
  virtual void prefixKey(uint16_t key);
  virtual void movementKey(uint16_t key);
  virtual void handleKey(uint16_t key);
  virtual bool lineEnd();
  virtual bool lineStart();
  virtual bool textEnd();
  virtual bool textStart();
  void drawUnit(const char* text, int32_t count, int64_t lastVisible, uint8_t attribute);
  virtual int64_t columnOfIndex(const char* text, int32_t charIndex, int32_t length = -1);
  int64_t columnOfIndex(const Line* line, int32_t charIndex);
  virtual int64_t endColumnOfIndex(const char* text, int32_t charIndex, int32_t length = -1);
  int64_t endColumnOfIndex(const Line* line, int32_t charIndex);
  virtual int64_t endColumnOfText(const char* text, int32_t length = -1);
  int64_t endColumnOfText(const Line* line);
  virtual int64_t endColumnOfLine();
  virtual int64_t maxColumn();
  virtual bool isLineFull();
  // Brings the cursor column back to what the line can take and, in a
  // UTF-8 text, off the second cell of a wide character.
  virtual bool clampColumn();
  // In a UTF-8 text, the first column of the character of line whose cells
  // hold displayColumn when it is the second cell of a wide one; otherwise
  // displayColumn (a cell of a tab, of a one-cell character, or beyond the
  // text).
  int64_t characterStart(const Line* line, int64_t displayColumn);
  // Scrolls sideways as little as shows the cursor column, and puts the
  // screen cursor's column on it.
  void revealColumn();
  virtual void beginPrefix();
  virtual void endPrefix();
  virtual void showCursor();
  virtual void cursorOn();
  virtual void cursorOff();
  virtual void placeCursor();
  virtual void syncCursor();
  virtual void invalidate();
  virtual void validate();
  virtual void update();
  virtual void resetView();

  // While drawing is held, draw only notes that the view wants drawing and
  // highlight what it would mark; releaseDrawing then draws the view once, as
  // it stands, with that mark. For loops inside one event that would draw
  // after every step (replacing every match), where nothing is shown before
  // the loop ends: only their last picture could ever be seen.
  void holdDrawing();
  void releaseDrawing();
  bool drawingIsHeld() const { return drawingHeld != 0; }
  // The cursor on the match [start, end) of line, as a search that found it
  // leaves it, with the match marked when mark is set.
  void standAtMatch(Line* line, int32_t start, int32_t end, bool mark);

  int32_t lineNumber = 0;  // 0-based number of current
  // Cells of a tab, 1 to kMaxTabWidth; set (setTabWidth) before the view is
  // first drawn and kept for its life.
  int32_t tabWidth = kDefaultTabWidth;
  void setTabWidth(int32_t width) {
    tabWidth = width;
    columns.clear();
    columns.tabWidth = width;
  }
  // Longest text the editing commands let a line grow to (a dialog field
  // keeps a shorter one of its own).
  int32_t lineLimit = kMaxLineLength;
  // Display columns are 64-bit: a line of kMaxLineLength tabs is 2^34
  // columns wide.
  int64_t column = 0;      // cursor column on the cursor line
  int64_t leftColumn = 0;  // display column at x1
  int64_t drawColumn = 0;  // column reached while drawing drawLine
  int32_t drawIndex = 0;   // character index reached while drawing drawLine
  int32_t matchStart = 0;  // character index where the last match begins
  int32_t matchEnd = 0;    // character index just past the last match
  int16_t cursorX = 0;
  int16_t cursorY = 0;
  uint16_t needsRedraw = 0;
  int16_t x1 = 0;  // the rectangle, all four inclusive
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  uint16_t prefixState = kNoPrefix;
  uint8_t colour = 7;
  Line* top = nullptr;       // first line shown, on row y1
  Line* drawLine = nullptr;  // line being drawn
  // The line of the last match while it is unchanged (a replacement of the
  // match itself keeps it), else null; matchColumn is the cursor column the
  // search left there.
  Line* matchLine = nullptr;
  int64_t matchColumn = 0;
  uint16_t searchFlags = kSearchPromptOnReplace;
  char searchText[kSearchTextSize] = {};
  // The compiled expression of regular-expression searches and the groups
  // of its last match.
  RegexSearch regex;
  // The syntax colour of the lines drawn (none unless a syntax is set), in
  // place of the view's own colour: what is drawn in another attribute (a
  // marked block, a search match, the marked colour) draws over it.
  SyntaxColouring syntaxColouring;
  // Why the last search could not run (an invalid expression), or null.
  const char* searchError = nullptr;

 private:
  // The column a vertical move aims at: the cursor's, or the one a vertical
  // move before it gave up for a wide character (aimWanted, taken as
  // aimTaken on aimLine), so that Up and Down keep the column by cells.
  int64_t aimedColumn() const;
  // After a vertical move: the column brought to the line as clampColumn
  // does, what was given up remembered.
  void settleColumn(int64_t wanted);

  // The checkpoints of the long lines' columns.
  LineColumns columns;
  Line* aimLine = nullptr;
  int64_t aimWanted = 0;
  int64_t aimTaken = 0;
  uint16_t drawingHeld = 0;
  uint16_t heldDraw = 0;     // a draw was asked for while held
  int16_t heldMarkRow = -1;  // the last highlight since then, or -1
  int16_t heldMarkLeft = 0;
  int16_t heldMarkRight = 0;
};
