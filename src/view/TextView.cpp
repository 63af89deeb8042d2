#include "view/TextView.h"

#include <cstring>

#include "core/Mouse.h"
#include "platform/CharSetConversion.h"
#include "platform/CodePage437.h"
#include "platform/Console.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "search/MatchFilter.h"
#include "search/SearchEngine.h"
#include "text/LinePool.h"

constinit ViewState viewState;

namespace {

// A tab's cells are the last tabWidth of these.
const char kTabCells[] = "                                ";
static_assert(sizeof kTabCells == kMaxTabWidth + 1);
// A zero byte of the text shows as a small square (in a UTF-8 text as the
// symbol for NUL, the square standing in for it in the PC byte), in the
// marked colour.
const char kZeroGlyph[] = "\xFE";
constexpr uint32_t kZeroSymbol = 0x2400;

// The width of a character on the screen: the length of its expandChar.
int charWidth(uint8_t character, int tabWidth) { return character == '\t' ? tabWidth : 1; }

// The bytes of the character at text[index] of a UTF-8 text: a grapheme
// cluster, or one byte.
inline int32_t unitLength(const char* text, int32_t length, int32_t index) {
  if (!startsUnit(text, length, index)) return 1;
  return textUnitAt(text + index, static_cast<size_t>(length - index)).length;
}

// Where the character before the one at index (a character's start) begins
// in a UTF-8 text. The walk starts at the nearest ASCII byte before it that
// begins a character (all but one after a Prepend character do).
int32_t startBefore(const char* text, int32_t length, int32_t index) {
  int32_t from = index - 1;
  while (from > 0 &&
         (static_cast<uint8_t>(text[from]) >= 0x80 || !asciiBeginsCharacter(text, static_cast<size_t>(from))))
    --from;
  for (;;) {
    int32_t next = from + unitLength(text, length, from);
    if (next >= index) return from;
    from = next;
  }
}

// The tabs among the length bytes at text.
int32_t tabsIn(const char* text, int32_t length) {
  int32_t tabs = 0;
  const char* end = text + length;
  const char* at = text;
  while ((at = static_cast<const char*>(std::memchr(at, '\t', static_cast<size_t>(end - at)))) != nullptr) {
    ++tabs;
    ++at;
  }
  return tabs;
}

// The PC byte that stands in a cell for a character the plane shows: its
// own PC glyph, or '?'. The last characters asked for are kept, since a
// redraw asks for the same few again and again.
uint8_t pcStandIn(uint32_t codePoint) {
  struct Known {
    uint32_t codePoint = 0;
    uint8_t character = 0;
  };
  static Known known[64];
  Known& slot = known[codePoint & 63];
  if (slot.codePoint != codePoint) {
    int pc = unicodeToCp437(codePoint);
    slot = {codePoint, static_cast<uint8_t>(pc > 0 ? pc : '?')};
  }
  return slot.character;
}

}  // namespace

TextView::TextView() = default;

TextView::~TextView() = default;

// ---- buffer overrides -------------------------------------------------------

Line* TextView::insertLine(Line* prev, Line* next, const char* text, uint32_t size) {
  Line* line = FileBuffer::insertLine(prev, next, text, size);
  if (!top) top = line;
  // A line a load appends after the last changes no state of the lines
  // before it.
  if (line && !loading) syntaxColouring.inserted(*this, line, y2 - y1 + 1);
  return line;
}

Line* TextView::replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                            uint32_t inserted) {
  bool wasTop = line && line == top;
  if (line) syntaxColouring.replacing(*this, line);
  Line* replacement = FileBuffer::replaceSpan(line, offset, removed, bytes, inserted);
  if (replacement) syntaxColouring.replaced(*this, line, replacement, y2 - y1 + 1);
  if (replacement && wasTop) top = replacement;
  if (replacement && line == matchLine) matchLine = nullptr;
  if (replacement) columns.replaced(line, replacement, offset, removed, inserted);
  return replacement;
}

int TextView::deleteLine(Line* line) {
  if (line) columns.removed(line);
  if (line) syntaxColouring.deleting(*this, line, y2 - y1 + 1);
  if (line && line == top) top = line->next ? line->next : line->prev;
  if (line && line == matchLine) matchLine = nullptr;
  int result = FileBuffer::deleteLine(line);
  if (result && !first) resetView();
  return result;
}

void TextView::clear() {
  columns.clear();
  syntaxColouring.clear();
  FileBuffer::clear();
  top = nullptr;
  matchLine = nullptr;
  aimLine = nullptr;
}

ReadResult TextView::load(const char* path, uint16_t& mode, FileTime& time) {
  ReadResult result = FileBuffer::load(path, mode, time);
  if (result == ReadResult::kNoMemory) top = current = first;
  return result;
}

void TextView::partLoaded(uint64_t, uint64_t) {
  if (!top) top = first;
}

// ---- setup ------------------------------------------------------------------

void TextView::activate() {
  showCursor();
  cursorOn();
}

void TextView::deactivate() { cursorOff(); }

void TextView::setColour(uint8_t attribute) { colour = attribute; }

bool TextView::toggleScrollMode() {
  viewState.scrollMode = !viewState.scrollMode;
  return viewState.scrollMode;
}

void TextView::reset() {
  if (!first) insertLine(nullptr, nullptr, "", 1);
  current = top = first;
  lineNumber = 0;
  column = 0;
  leftColumn = 0;
}

void TextView::resetView() {
  reset();
  redraw();
}

void TextView::setBounds(int left, int topRow, int right, int bottomRow) {
  x1 = static_cast<int16_t>(left);
  y1 = static_cast<int16_t>(topRow);
  x2 = static_cast<int16_t>(right);
  y2 = static_cast<int16_t>(bottomRow);
  cursorX = x1;
  cursorY = y1;
}

void TextView::shiftBy(int dx, int dy) {
  x1 = static_cast<int16_t>(x1 + dx);
  x2 = static_cast<int16_t>(x2 + dx);
  y1 = static_cast<int16_t>(y1 + dy);
  y2 = static_cast<int16_t>(y2 + dy);
  cursorX = static_cast<int16_t>(cursorX + dx);
  cursorY = static_cast<int16_t>(cursorY + dy);
}

bool TextView::placeCursorAt(int screenColumn, int screenRow) {
  if (!top || !current) return false;
  int row = screenRow < y1 ? y1 : screenRow > y2 ? y2 : screenRow;
  int cell = screenColumn < x1 ? x1 : screenColumn > x2 ? x2 : screenColumn;
  Line* line = top;
  stepLines(line, row - y1);
  current = line;
  lineNumber = lineNumberOf(current);
  column = leftColumn + cell - x1;
  placeCursor();
  // A column beyond what the line can take comes back to its limit.
  clampColumn();
  return true;
}

int TextView::scrollLines(int lines) {
  if (!top || !current) return 0;
  int32_t moved = stepLines(top, lines);
  if (moved == 0) return 0;
  // The cursor line moves as far, unless the text's end stops it first;
  // then it stays on the rows shown.
  int32_t cursorMoved = stepLines(current, moved);
  lineNumber += cursorMoved;
  if (cursorMoved != moved) syncCursor();
  placeCursor();
  clampColumn();
  invalidate();
  return static_cast<int>(moved);
}

void TextView::setCursorPos(int x, int y) {
  cursorX = static_cast<int16_t>(x);
  cursorY = static_cast<int16_t>(y);
}

// ---- column arithmetic -----------------------------------------------------

int32_t TextView::indexAtColumn(const char* text, int64_t displayColumn, int32_t length) {
  if (!text || displayColumn < 0) return -1;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  const Line* line =
      static_cast<uint32_t>(length) >= LineColumns::kIndexedFrom ? columns.lineOf(text) : nullptr;
  if (line != nullptr && static_cast<int32_t>(lineLength(line)) == length)
    return indexAtColumn(line, displayColumn);
  int32_t at = 0;
  int64_t start = 0;
  passColumns(text, length, at, start, displayColumn, charSet == CharSet::kUtf8, INT32_MAX, tabWidth);
  return at < length ? at : -1;
}

int32_t TextView::indexAtColumn(const Line* line, int64_t displayColumn) {
  if (!line || displayColumn < 0) return -1;
  auto length = static_cast<int32_t>(lineLength(line));
  bool utf8 = charSet == CharSet::kUtf8;
  LineColumns::Checkpoint from = columns.atColumn(line, displayColumn, utf8);
  passColumns(line->text, length, from.index, from.column, displayColumn, utf8, INT32_MAX, tabWidth);
  return from.index < length ? from.index : -1;
}

int32_t TextView::cursorIndex() { return current ? indexAtColumn(current, column) : -1; }

int64_t TextView::columnOfIndex(const char* text, int32_t charIndex, int32_t length) {
  if (!text || charIndex < 0) return -1;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (charIndex > length) return -1;
  const Line* line =
      static_cast<uint32_t>(length) >= LineColumns::kIndexedFrom ? columns.lineOf(text) : nullptr;
  if (line != nullptr && static_cast<int32_t>(lineLength(line)) == length)
    return columnOfIndex(line, charIndex);
  int32_t at = 0;
  int64_t start = 0;
  passColumns(text, charIndex, at, start, INT64_MAX, charSet == CharSet::kUtf8, INT32_MAX, tabWidth);
  return start;
}

int64_t TextView::columnOfIndex(const Line* line, int32_t charIndex) {
  if (!line || charIndex < 0 || static_cast<uint32_t>(charIndex) > lineLength(line)) return -1;
  bool utf8 = charSet == CharSet::kUtf8;
  LineColumns::Checkpoint from = columns.atIndex(line, charIndex, utf8);
  passColumns(line->text, charIndex, from.index, from.column, INT64_MAX, utf8, INT32_MAX, tabWidth);
  return from.column;
}

namespace {

// The last column of the character at charIndex that begins at start.
int64_t lastCellOf(const char* text, int32_t length, int32_t charIndex, int64_t start, bool utf8,
                   int tabWidth) {
  if (start < 0) return -1;
  if (charIndex >= length) return start;
  if (utf8 && startsUnit(text, length, charIndex)) {
    TextUnit unit = textUnitAt(text + charIndex, static_cast<size_t>(length - charIndex));
    return unit.width > 0 ? start + unit.width - 1 : start;
  }
  return start + charWidth(static_cast<uint8_t>(text[charIndex]), tabWidth) - 1;
}

}  // namespace

int64_t TextView::endColumnOfIndex(const char* text, int32_t charIndex, int32_t length) {
  if (text && length < 0) length = static_cast<int32_t>(std::strlen(text));
  return lastCellOf(text, length, charIndex, columnOfIndex(text, charIndex, length),
                    charSet == CharSet::kUtf8, tabWidth);
}

int64_t TextView::endColumnOfIndex(const Line* line, int32_t charIndex) {
  if (!line) return -1;
  return lastCellOf(line->text, static_cast<int32_t>(lineLength(line)), charIndex,
                    columnOfIndex(line, charIndex), charSet == CharSet::kUtf8, tabWidth);
}

int64_t TextView::endColumnOfText(const char* text, int32_t length) {
  if (text && length < 0) length = static_cast<int32_t>(std::strlen(text));
  if (!text || length <= 0) return -1;
  // In a UTF-8 text the last byte may be inside a character: the end is the
  // cell before the column that follows the text.
  if (charSet == CharSet::kUtf8) return columnOfIndex(text, length, length) - 1;
  return endColumnOfIndex(text, length - 1, length);
}

int64_t TextView::endColumnOfText(const Line* line) {
  if (!line) return -1;
  auto length = static_cast<int32_t>(lineLength(line));
  if (length <= 0) return -1;
  if (charSet == CharSet::kUtf8) return columnOfIndex(line, length) - 1;
  return endColumnOfIndex(line, length - 1);
}

int64_t TextView::endColumnOfLine() { return current ? endColumnOfText(current) : -1; }

int64_t TextView::maxColumn() {
  return endColumnOfLine() + lineLimit - (current ? static_cast<int64_t>(lineLength(current)) : 0);
}

bool TextView::isLineFull() { return current && lineLength(current) >= static_cast<uint32_t>(lineLimit); }

// ---- display ----------------------------------------------------------------

bool TextView::applyColour() {
  setTextAttr(colour);
  return true;
}

const char* TextView::expandChar(uint8_t character) {
  static char single[2];
  if (character == '\t') return kTabCells + (kMaxTabWidth - tabWidth);
  if (character == 0) return kZeroGlyph;
  single[0] = static_cast<char>(character);
  single[1] = 0;
  return single;
}

void TextView::charAttribute(uint8_t) {}

// One character of a UTF-8 text that is more than an ASCII byte, at
// drawColumn, in attribute (all its cells); drawIndex ends on its last byte.
// A character of several cells that the view's edge cuts shows as blanks.
void TextView::drawUnit(const char* text, int32_t count, int64_t lastVisible, uint8_t attribute) {
  TextUnit unit = textUnitAt(text, static_cast<size_t>(count));
  uint8_t cellAttr = unit.marked ? markedAttribute() : attribute;
  bool whole = drawColumn >= leftColumn && drawColumn + unit.width - 1 <= lastVisible;
  uint32_t head = whole ? unitEntry(unit, text) : 0;
  for (int cell = 0; cell < unit.width; ++cell, ++drawColumn) {
    if (drawColumn < leftColumn || drawColumn > lastVisible) continue;
    uint32_t& entry = screenState.planeBase[(screenState.outPos - screenState.screenBase) / 2];
    screenState.outPos[1] = cellAttr;
    if (!whole) {
      screenState.outPos[0] = ' ';
      entry = 0;
    } else if (cell > 0) {
      screenState.outPos[0] = ' ';
      entry = kWideTail;
    } else if (unit.shown == 0) {
      screenState.outPos[0] = static_cast<uint8_t>(text[0]);  // a stray byte: its PC glyph
      entry = 0;
    } else {
      screenState.outPos[0] = pcStandIn(unit.shown);
      entry = head | (unit.width > 1 ? kWideHead : 0);
    }
    screenState.outPos += 2;
  }
  drawIndex += unit.length - 1;
}

void TextView::lineDrawn() {}

bool TextView::draw() {
  if (drawingHeld) {
    heldDraw = 1;
    heldMarkRow = -1;
    return true;
  }
  applyColour();
  // Every long line shown keeps its checkpoints from one draw to the next,
  // and so do the cursor line and the block's ends when they are elsewhere.
  columns.reserve(static_cast<uint32_t>(y2 - y1 + 1) + 3);
  drawLine = top;
  bool coloured = syntaxColouring.beginDraw(*this, top, colour);
  int row = y1;
  int64_t lastVisible = leftColumn + (x2 - x1);
  mouseHide();
  while (drawLine && row <= y2) {
    gotoXY(x1, row);
    drawColumn = 0;
    drawIndex = 0;
    const char* text = drawLine->text;
    int32_t length = static_cast<int32_t>(lineLength(drawLine));
    const uint8_t* syntax =
        coloured ? syntaxColouring.colourLine(drawLine, static_cast<uint32_t>(length)) : nullptr;
    // The attribute of the byte at `at`: the syntax's where the view's own
    // colour is in force, else what is (a marked block's).
    auto attributeOf = [&](int32_t at) {
      uint8_t attribute = screenState.textAttr;
      return syntax != nullptr && attribute == colour ? SyntaxColouring::attributeAt(syntax, at) : attribute;
    };
    // Characters wholly left of the view are passed over without drawing,
    // from the line's nearest column checkpoint and 64 at a time where the
    // processor allows (a tab is tabWidth columns, every other byte one),
    // and drawing stops at the right edge: a long line costs little more
    // than what it shows.
    bool utf8 = charSet == CharSet::kUtf8;
    if (leftColumn > 0) {
      // No character takes more cells than it has bytes, but a tab: a line
      // that ends left of the view whatever its widths is passed over whole,
      // without asking what its characters are.
      if (utf8 && length < leftColumn && length + int64_t{tabWidth - 1} * tabsIn(text, length) < leftColumn) {
        drawIndex = length;
      } else {
        LineColumns::Checkpoint from = columns.atColumn(drawLine, leftColumn, utf8);
        drawIndex = from.index;
        drawColumn = from.column;
        passColumns(text, length, drawIndex, drawColumn, leftColumn, utf8, INT32_MAX, tabWidth);
      }
    }
    for (; drawIndex < length && drawColumn <= lastVisible; ++drawIndex) {
      uint8_t character = static_cast<uint8_t>(text[drawIndex]);
      charAttribute(character);
      if (utf8 && startsUnit(text, length, drawIndex)) {
        // The usual letter of a European text is drawn here, in its one
        // cell; every other character by drawUnit.
        uint32_t letter;
        if (latinLetterAt(text + drawIndex, static_cast<size_t>(length - drawIndex), letter)) {
          screenState.outPos[0] = pcStandIn(letter);
          screenState.outPos[1] = attributeOf(drawIndex);
          screenState.planeBase[(screenState.outPos - screenState.screenBase) / 2] = letter;
          screenState.outPos += 2;
          ++drawColumn;
          ++drawIndex;
        } else {
          drawUnit(text + drawIndex, length - drawIndex, lastVisible, attributeOf(drawIndex));
        }
        continue;
      }
      uint8_t cellAttr = character == 0 ? markedAttribute() : attributeOf(drawIndex);
      uint32_t shown = character == 0 && utf8 ? kZeroSymbol : 0;
      for (const char* cell = expandChar(character); *cell; ++cell) {
        if (drawColumn >= leftColumn && drawColumn <= lastVisible) {
          screenState.outPos[0] = static_cast<uint8_t>(*cell);
          screenState.outPos[1] = cellAttr;
          screenState.planeBase[(screenState.outPos - screenState.screenBase) / 2] = shown;
          screenState.outPos += 2;
        }
        ++drawColumn;
      }
    }
    if (drawColumn < leftColumn) drawColumn = leftColumn;
    while (drawColumn <= lastVisible) {
      charAttribute(' ');
      screenState.outPos[0] = ' ';
      screenState.outPos[1] = screenState.textAttr;
      screenState.planeBase[(screenState.outPos - screenState.screenBase) / 2] = 0;
      screenState.outPos += 2;
      ++drawColumn;
    }
    lineDrawn();
    drawLine = drawLine->next;
    ++row;
  }
  mouseShow();
  if (row <= y2) clearRect(x1, row, x2, y2, 0, colour);
  return true;
}

bool TextView::redraw() {
  if (!draw()) return false;
  placeCursor();
  cursorOn();
  return true;
}

void TextView::invalidate() { needsRedraw = 1; }

void TextView::validate() { needsRedraw = 0; }

void TextView::update() {
  if (!needsRedraw) return;
  needsRedraw = 0;
  redraw();
}

void TextView::highlight(Line* line, int64_t firstColumn, int64_t lastColumn) {
  int64_t left = x1 + firstColumn - leftColumn;
  if (left < x1) left = x1;
  if (left > x2) return;
  int64_t right = x1 + lastColumn - leftColumn;
  if (right < x1) return;
  if (right > x2) right = x2;
  if (!line || !top) return;
  int32_t offset = distance(top, line);
  if (offset < 0 || offset > y2 - y1) return;
  int row = y1 + static_cast<int>(offset);
  draw();
  validate();
  if (drawingHeld) {
    heldMarkRow = static_cast<int16_t>(row);
    heldMarkLeft = static_cast<int16_t>(left);
    heldMarkRight = static_cast<int16_t>(right);
  } else {
    fillAttr(row, static_cast<int>(left), static_cast<int>(right), attr(palette.lightGray, palette.red));
  }
  showCursor();
}

void TextView::holdDrawing() {
  drawingHeld = 1;
  heldDraw = 0;
  heldMarkRow = -1;
}

void TextView::releaseDrawing() {
  if (!drawingHeld) return;
  drawingHeld = 0;
  if (!heldDraw) return;
  draw();
  if (heldMarkRow >= 0)
    fillAttr(heldMarkRow, heldMarkLeft, heldMarkRight, attr(palette.lightGray, palette.red));
}

// ---- cursor placement ---------------------------------------------------

void TextView::showCursor() { setCursor(cursorX, cursorY); }

void TextView::cursorOn() { setCursorShape(kCursorNormal); }

void TextView::cursorOff() { setCursorShape(kCursorHidden); }

// distance and lineNumberOf come from the buffer's line charIndex, so placing
// the cursor costs the same at the end of a long text as at its start.
void TextView::placeCursor() {
  cursorX = static_cast<int16_t>(x1 + column - leftColumn);
  int32_t offset = current && top ? distance(top, current) : 0;
  cursorY = static_cast<int16_t>(y1 + offset);
  showCursor();
}

void TextView::syncCursor() {
  if (current && top) {
    int32_t offset = distance(top, current);
    if (offset < 0 || offset > y2 - y1) {
      int32_t count = y2 - y1;
      current = lineAt(top, count);
    }
  }
  placeCursor();
  lineNumber = current ? lineNumberOf(current) : 0;
}

// ---- column moves -----------------------------------------------------------

bool TextView::canMoveRight() { return column < maxColumn(); }

bool TextView::columnRight() {
  if (!canMoveRight()) return false;
  int64_t target = column + 1;
  // Past the second cell of a wide character to the next start.
  if (characterStart(current, target) != target && ++target > maxColumn()) return false;
  column = target;
  revealColumn();
  return true;
}

bool TextView::columnLeft() {
  if (column == 0) return false;
  column = characterStart(current, column - 1);
  revealColumn();
  return true;
}

int64_t TextView::characterStart(const Line* line, int64_t displayColumn) {
  if (charSet != CharSet::kUtf8 || line == nullptr) return displayColumn;
  const char* text = line->text;
  auto length = static_cast<int32_t>(lineLength(line));
  LineColumns::Checkpoint from = columns.atColumn(line, displayColumn, true);
  passColumns(text, length, from.index, from.column, displayColumn, true, INT32_MAX, tabWidth);
  // The cells of a tab are all places of the cursor.
  if (from.index >= length || from.column == displayColumn || text[from.index] == '\t') return displayColumn;
  return from.column;
}

bool TextView::charRight() {
  int32_t charIndex = cursorIndex();
  if (charIndex >= 0) {
    int step = charSet == CharSet::kUtf8
                   ? unitLength(current->text, static_cast<int32_t>(lineLength(current)), charIndex)
                   : 1;
    if (goToIndex(charIndex + step)) return true;
  }
  return columnRight();
}

bool TextView::charLeft() {
  int32_t charIndex = cursorIndex();
  if (charIndex > 0 && charSet == CharSet::kUtf8) {
    charIndex = startBefore(current->text, static_cast<int32_t>(lineLength(current)), charIndex) + 1;
  }
  if (goToIndex(charIndex - 1)) return true;
  return columnLeft();
}

bool TextView::goToIndex(int32_t charIndex) {
  if (charIndex < 0 || !current) return false;
  int64_t target = columnOfIndex(current, charIndex);
  if (target == -1) return false;
  column = target;
  revealColumn();
  return true;
}

bool TextView::lineStart() {
  column = 0;
  revealColumn();
  return true;
}

bool TextView::lineEnd() {
  column = endColumnOfLine() + 1;
  // A full line: on its last character.
  if (isLineFull()) column = characterStart(current, column - 1);
  revealColumn();
  return true;
}

bool TextView::clampColumn() {
  int64_t limit = maxColumn();
  int64_t target = characterStart(current, column <= limit ? column : limit);
  if (target == column) return true;
  column = target;
  revealColumn();
  return true;
}

int64_t TextView::aimedColumn() const {
  return current != nullptr && current == aimLine && column == aimTaken ? aimWanted : column;
}

void TextView::settleColumn(int64_t wanted) {
  int64_t limit = maxColumn();
  if (wanted > limit) wanted = limit;
  int64_t target = characterStart(current, wanted);
  aimLine = target != wanted ? current : nullptr;
  aimWanted = wanted;
  aimTaken = target;
  if (target == column) return;
  column = target;
  revealColumn();
}

void TextView::revealColumn() {
  int width = x2 - x1;
  if (column < leftColumn) {
    leftColumn = column;
    invalidate();
  } else if (column > leftColumn + width) {
    leftColumn = column - width;
    invalidate();
  }
  cursorX = static_cast<int16_t>(x1 + column - leftColumn);
  showCursor();
}

// ---- line moves -------------------------------------------------------------

namespace {

// Half a window, the scroll of the half-window mode; at least one line, so
// that a window of one or two rows still follows its cursor.
int halfWindow(int height) { return height / 2 > 0 ? height / 2 : 1; }

}  // namespace

bool TextView::lineUp() {
  if (!current || !current->prev) return false;
  int64_t wanted = aimedColumn();
  --lineNumber;
  current = current->prev;
  if (cursorY == y1) {
    if (viewState.scrollMode) {
      stepLines(top, -halfWindow(y2 - y1));
      placeCursor();
    } else {
      top = current;
    }
    invalidate();
  } else {
    --cursorY;
    showCursor();
  }
  settleColumn(wanted);
  return true;
}

bool TextView::lineDown() {
  if (!current || !current->next) return false;
  int64_t wanted = aimedColumn();
  ++lineNumber;
  current = current->next;
  if (cursorY == y2) {
    if (viewState.scrollMode) {
      stepLines(top, halfWindow(y2 - y1));
      placeCursor();
    } else {
      top = top->next;
    }
    invalidate();
  } else {
    ++cursorY;
    showCursor();
  }
  settleColumn(wanted);
  return true;
}

bool TextView::pageDown() {
  if (!current) return false;
  int64_t wanted = aimedColumn();
  int32_t moved = stepLines(current, y2 - y1);
  stepLines(top, moved);
  lineNumber += moved;
  placeCursor();
  settleColumn(wanted);
  invalidate();
  return true;
}

bool TextView::pageUp() {
  if (!current) return false;
  int64_t wanted = aimedColumn();
  int32_t moved = stepLines(current, -(y2 - y1));
  lineNumber += moved;
  stepLines(top, moved);
  placeCursor();
  settleColumn(wanted);
  invalidate();
  return true;
}

bool TextView::textStart() {
  current = top = first;
  column = 0;
  leftColumn = 0;
  placeCursor();
  clampColumn();
  syncCursor();
  invalidate();
  return true;
}

bool TextView::textEnd() {
  current = top = last;
  stepLines(top, -(y2 - y1));
  placeCursor();
  clampColumn();
  syncCursor();
  invalidate();
  return true;
}

bool TextView::goToLine(Line* line, int64_t displayColumn) {
  current = line;
  column = displayColumn;
  top = line;
  stepLines(top, -((y2 - y1) / 2));
  revealColumn();
  placeCursor();
  clampColumn();
  syncCursor();
  invalidate();
  return true;
}

// ---- word moves -------------------------------------------------------------

bool isWordCharacter(uint32_t character) { return character == '_' || isLetterOrDigit(character); }

namespace {

// The bytes of the character at text[index] (index < length), and whether it
// belongs to a word. In a UTF-8 text a character is what the cursor steps
// over, and its first code point decides (a letter with its accents is a
// letter; a stray byte is no letter); in a PC text a byte, by the character
// the PC set has for it.
int characterAt(const char* text, int length, int index, bool utf8, bool& word) {
  auto byte = static_cast<uint8_t>(text[index]);
  if (!utf8 || !startsUnit(text, length, index)) {
    word = isWordCharacter(byte < 0x80 ? byte : cp437ToUnicode(byte));
    return 1;
  }
  uint32_t first = 0;
  word = decodeUtf8(text + index, static_cast<size_t>(length - index), first) > 0 && isWordCharacter(first);
  return textUnitAt(text + index, static_cast<size_t>(length - index)).length;
}

}  // namespace

bool TextView::wordRight() {
  if (!current) return false;
  const char* text = current->text;
  int length = static_cast<int>(lineLength(current));
  bool utf8 = charSet == CharSet::kUtf8;
  int at = cursorIndex();
  if (at < 0 || at >= length) {
    if (!lineDown()) return false;
    return lineStart();
  }
  // Over the rest of the word the cursor stands in, then up to the next.
  bool word = false;
  int bytes = characterAt(text, length, at, utf8, word);
  while (word) {
    at += bytes;
    if (at >= length) break;
    bytes = characterAt(text, length, at, utf8, word);
  }
  while (at < length && !word) {
    at += bytes;
    if (at < length) bytes = characterAt(text, length, at, utf8, word);
  }
  goToIndex(at);
  return clampColumn();
}

bool TextView::wordLeft() {
  if (!current) return false;
  const char* text = current->text;
  int length = static_cast<int>(lineLength(current));
  int at = cursorIndex();
  if (at < 0) at = length;
  if (at == 0) {
    // Inside a tab at the start, the first move goes to the line's start.
    if (column > 0) return lineStart();
    if (!lineUp()) return false;
    return lineEnd();
  }
  // The start of the last word that begins before the cursor. A character's
  // start is known only from those before it, so the walk begins at a column
  // checkpoint (each lies where a character begins): the last one before the
  // cursor, then an earlier one as long as no word begins after the one the
  // walk began at. Whether that one begins a word is known only from the
  // character before it, which the next walk back ends with.
  bool utf8 = charSet == CharSet::kUtf8;
  int32_t to = at;
  bool wordAtTo = false;  // whether the character at `to` belongs to a word, when to < at
  for (;;) {
    int32_t from = columns.atIndex(current, to - 1, utf8).index;
    int32_t wordStart = -1;
    bool firstWord = false;
    bool previousWord = false;
    for (int32_t p = from; p < to;) {
      bool word = false;
      int bytes = characterAt(text, length, p, utf8, word);
      if (p == from) {
        firstWord = word;
      } else if (word && !previousWord) {
        wordStart = p;
      }
      previousWord = word;
      p += bytes;
    }
    if (to < at && wordAtTo && !previousWord) return goToIndex(to);
    if (wordStart >= 0) return goToIndex(wordStart);
    if (from == 0) return goToIndex(0);
    wordAtTo = firstWord;
    to = from;
  }
}

// ---- keys -------------------------------------------------------------------

void TextView::beginPrefix() { prefixState = kViewPrefix; }

void TextView::endPrefix() { prefixState = kNoPrefix; }

void TextView::movementKey(uint16_t key) {
  switch (key) {
    case kCtrlT:
      beginPrefix();
      break;
    case kHome:
      lineStart();
      break;
    case kUp:
      lineUp();
      break;
    case kPgUp:
      pageUp();
      break;
    case kLeft:
      columnLeft();
      break;
    case kRight:
      columnRight();
      break;
    case kEnd:
      lineEnd();
      break;
    case kDown:
      lineDown();
      break;
    case kPgDn:
      pageDown();
      break;
    case kCtrlLeft:
      wordLeft();
      break;
    case kCtrlRight:
      wordRight();
      break;
    case kCtrlHome:
      textStart();
      break;
    case kCtrlEnd:
      textEnd();
      lineEnd();
      break;
    default:
      break;
  }
}

void TextView::prefixKey(uint16_t key) {
  endPrefix();
  uint8_t character = asciiUpper(static_cast<uint8_t>(key & 0xFF));
  if (character == 'T' || key == kCtrlT) {
    textStart();
  } else if (character == 'B' || key == kCtrlB) {
    textEnd();
  }
}

void TextView::handleKey(uint16_t key) {
  // The column a vertical move gave up lives until another key.
  if (key != kUp && key != kDown && key != kPgUp && key != kPgDn) aimLine = nullptr;
  if (prefixState == kNoPrefix) {
    movementKey(key);
  } else if (prefixState == kViewPrefix) {
    prefixKey(key);
  }
  update();
}

// ---- search -----------------------------------------------------------------

void TextView::setSearchFlags(uint16_t flags) { searchFlags = flags; }

void copySearchText(char* out, const char* text) {
  if (text == nullptr) text = "";
  std::size_t length = fittingCharacters(text, std::strlen(text), kSearchTextLength);
  std::memcpy(out, text, length);
  out[length] = 0;
}

void TextView::setSearchText(const char* text) { copySearchText(searchText, text); }

bool TextView::findAgain() {
  return find(searchFlags & kSearchFromCursor, (searchFlags & kSearchUpwards) != 0,
              (searchFlags & kSearchCaseSensitive) != 0, (searchFlags & kSearchWildcards) != 0, searchText);
}

bool TextView::findNext() {
  return find(1, (searchFlags & kSearchUpwards) != 0, (searchFlags & kSearchCaseSensitive) != 0,
              (searchFlags & kSearchWildcards) != 0, searchText);
}

bool TextView::findInLines(Line* start, int charIndex, const char* text, int upwards, int caseSensitive,
                           int wildcards, Line*& foundLine, int& foundStart, int& foundEnd) {
  const bool expression = (searchFlags & kSearchRegex) != 0;
  // An all-ASCII text is searched as bytes, which is the same there.
  const bool utf8 = charSet == CharSet::kUtf8;
  auto search = [&](Line* line, int from) {
    int matchFrom = 0;
    int matchTo = 0;
    int length = static_cast<int>(lineLength(line));
    bool found = false;
    if (expression) {
      found = upwards ? regex.findLast(line->text, length, from, matchFrom, matchTo)
                      : regex.find(line->text, length, from, matchFrom, matchTo);
    } else {
      found = upwards ? findLastInLine(line->text, text, from, wildcards, caseSensitive, matchFrom, matchTo,
                                       length, utf8)
                      : findInLine(line->text, text, from, wildcards, caseSensitive, matchFrom, matchTo,
                                   length, utf8);
    }
    if (found) {
      foundLine = line;
      foundStart = matchFrom;
      foundEnd = matchTo;
    }
    return found;
  };
  auto step = [upwards](Line* line) -> Line* { return upwards ? line->prev : line->next; };
  if (start == nullptr) return false;
  if (search(start, charIndex)) return true;
  const int from = upwards ? -1 : 0;
  MatchFilter filter;
  filter.prepare(text, wildcards != 0 && !expression, expression, caseSensitive != 0, utf8);
  // The lines of a loaded text lie one after the other in the line pool's
  // blocks. A run of them, each beyond the one before in the direction of
  // the search and all in one block, is one stretch of memory that holds
  // their texts (and their headers, and what freed lines left between): a
  // stretch without the filter's literal has no match in any of them, and
  // is passed over at the speed of memchr. Lines from elsewhere, and every
  // line of a stretch that may hold a match, are searched one by one. Runs
  // grow from a few lines, so that a match a few lines on (the next of many,
  // as a replace-all asks for) costs a short walk.
  constexpr int kFirstRunLines = 4;
  constexpr int kRunLines = 512;
  int runLines = kFirstRunLines;
  constexpr std::ptrdiff_t kAhead = 8192;
  for (Line* line = step(start); line != nullptr;) {
    if (!filter.active() || !linePoolOwns(line)) {
      if (search(line, from)) return true;
      line = step(line);
      continue;
    }
    auto address = [](const Line* each) { return reinterpret_cast<uintptr_t>(each); };
    const uintptr_t block = address(line) & ~(kLinePoolBlockSize - 1);
    Line* runEnd = line;
    int count = 1;
    for (Line* next = step(runEnd); next != nullptr && count < runLines; next = step(next), ++count) {
      bool beyond = upwards ? address(next) < address(runEnd) : address(next) > address(runEnd);
      if (!beyond || (address(next) & ~(kLinePoolBlockSize - 1)) != block) break;
      // Each step waits for the link it reads: asked for well ahead, the
      // memory of the lines to come is on its way meanwhile (two cache
      // lines a line, about what one takes).
      auto ahead =
          reinterpret_cast<const char*>(address(next) + static_cast<uintptr_t>(upwards ? -kAhead : kAhead));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      runEnd = next;
    }
    Line* low = upwards ? runEnd : line;
    Line* high = upwards ? line : runEnd;
    if (filter.mayHold(low->text, high->text + lineLength(high))) {
      for (Line* each = line;; each = step(each)) {
        if (search(each, from)) return true;
        if (each == runEnd) break;
      }
    }
    line = step(runEnd);
    runLines = runLines < kRunLines ? 2 * runLines : kRunLines;
  }
  return false;
}

bool TextView::find(int fromCursor, int upwards, int caseSensitive, int wildcards, const char* text) {
  searchError = nullptr;
  char pcText[kSearchTextSize];
  if (charSet == CharSet::kPc && text != nullptr) {
    size_t length = strnlen(text, sizeof pcText - 1);
    long made = utf8ToPc(text, length, pcText, PcConversion::kTyped);
    if (made < 0) {
      searchError = kSearchNotInPcSet;
      return false;
    }
    pcText[made] = 0;
    text = pcText;
  }
  if ((searchFlags & kSearchRegex) && !regex.prepare(text, caseSensitive != 0, charSet == CharSet::kUtf8)) {
    searchError = regex.error();
    return false;
  }
  Line* start;
  int charIndex;
  if (upwards) {
    start = fromCursor ? current : last;
    charIndex = -1;
    if (fromCursor && current != nullptr) {
      charIndex = current == matchLine && column == matchColumn ? matchStart : cursorIndex();
    }
  } else if (fromCursor) {
    start = current;
    charIndex = cursorIndex();
    // A match that ends a full line leaves the cursor on its last character,
    // not after it (the column limit), so searching on from there would find
    // the same match for ever; go on after it instead.
    if (isLineFull() && charIndex == lineLimit - 1 && matchEnd == lineLimit) {
      charIndex = -1;
    }
    if (charIndex < 0) {
      if (start != nullptr) start = start->next;
      charIndex = 0;
    }
  } else {
    start = first;
    charIndex = 0;
  }
  Line* found = nullptr;
  int foundStart = 0;
  int foundEnd = 0;
  if (!findInLines(start, charIndex, text, upwards, caseSensitive, wildcards, found, foundStart, foundEnd)) {
    // A line the expression could not decide makes "nothing found" untrue.
    if ((searchFlags & kSearchRegex) && regex.failed()) searchError = regex.error();
    return false;
  }
  standAtMatch(found, static_cast<int32_t>(foundStart), static_cast<int32_t>(foundEnd), true);
  return true;
}

void TextView::standAtMatch(Line* line, int32_t start, int32_t end, bool mark) {
  matchStart = start;
  matchEnd = end;
  int64_t endColumn = endColumnOfIndex(line, matchEnd);
  if (endColumn == -1) endColumn = endColumnOfText(line);
  goToLine(line, endColumn);
  matchLine = line;
  matchColumn = column;
  // The cells from the match's first character up to the cell before the
  // character after it, so a tab on either side is covered whole.
  if (mark) highlight(line, columnOfIndex(line, matchStart), columnOfIndex(line, matchEnd) - 1);
}
