#include "editwin/EditWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "dialogs/InputDialog.h"
#include "dialogs/ReplaceDialog.h"
#include "dialogs/SearchDialog.h"
#include "dialogs/YesNoCancelBox.h"
#include "editwin/SystemClipboard.h"
#include "filedialog/FileDialog.h"
#include "files/FileServices.h"
#include "files/Paths.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "text/Line.h"
#include "windows/StatusLine.h"

namespace {

// A key typed into a PC text that the PC set has no character for.

}  // namespace

namespace {

// Windows are staggered by one column and one row, repeating after ten.
constexpr int kStaggerCycle = 10;
constexpr int kMinWidth = 25;  // x2 - x1: 26 columns with the frame
constexpr int kMinHeight = 4;  // y2 - y1: 5 rows with the frame
constexpr uint16_t kLeftButton = 1;
// A drag held above or below the text scrolls a line this often.
constexpr int64_t kDragScrollMilliseconds = 50;
constexpr int kWheelLines = 3;
constexpr int kTitleReserve = 13;

// The question box stays clear of the match: below the cursor row in the
// upper part of the screen, above it in the lower part (from the desktop's
// last row less 7 on).
int questionRow(int cursorRow) { return cursorRow <= desktopBottom() - 7 ? cursorRow + 6 : cursorRow - 8; }

// The width of the line number field.
constexpr int kLineNumberWidth = 10;

// The positive decimal number a text holds, spaces around it allowed; 0 for
// anything else. Numbers too big for a line number read as the largest.
int32_t parseLineNumber(const char* text) {
  while (*text == ' ') ++text;
  if (*text < '0' || *text > '9') return 0;
  int64_t number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    number = number * 10 + (*text - '0');
    if (number > INT32_MAX) number = INT32_MAX;
  }
  while (*text == ' ') ++text;
  return *text == 0 ? static_cast<int32_t>(number) : 0;
}

// The digits of the column of line numbers for a text of count lines.
int digitsFor(int32_t count) {
  int digits = kMinNumberDigits;
  for (int64_t limit = 10000; count >= limit; limit *= 10) ++digits;
  return digits;
}

// The tidied full path of name against base; false when it does not fit.
bool fullPathOf(char* out, const char* base, const char* name) {
  if (!makeFullPath(out, base, name)) return false;
  tidyPath(out);
  return true;
}

}  // namespace

EditWindow::EditWindow() {
  linkWindow();
  keepHistory();
}

EditWindow::~EditWindow() {
  // A window that goes takes its journal with it: what it held was either
  // saved or given up.
  journal.discard();
  journal.detach();
  unlinkWindow();
  // A window destroyed while shown would leave a dangling ring entry.
  if (flags & kViewShown) ZoomWindow::close();
}

void EditWindow::beginJournal(const journal::Header& base) {
  if (viewOnly) return;
  journal.attach(*this, history, number);
  journal.setBase(base);
}

// ---- the edit-window list ---------------------------------------------------

void EditWindow::linkWindow() {
  if (isLinked()) return;
  int i = 1;
  for (EditWindow* w = windowRing.editWindowList; w != nullptr;) {
    if (w->number == i) {
      ++i;
      w = windowRing.editWindowList;
    } else {
      w = w->nextEditWindow;
    }
  }
  number = static_cast<uint16_t>((i - 1) % kMaxWindowNumber + 1);
  nextEditWindow = windowRing.editWindowList;
  previousEditWindow = nullptr;
  if (windowRing.editWindowList) windowRing.editWindowList->previousEditWindow = this;
  windowRing.editWindowList = this;
}

void EditWindow::unlinkWindow() {
  if (!isLinked()) return;
  if (previousEditWindow) previousEditWindow->nextEditWindow = nextEditWindow;
  if (nextEditWindow) nextEditWindow->previousEditWindow = previousEditWindow;
  if (windowRing.editWindowList == this) windowRing.editWindowList = nextEditWindow;
  nextEditWindow = nullptr;
  previousEditWindow = nullptr;
}

bool EditWindow::isLinked() const {
  return windowRing.editWindowList == this || previousEditWindow != nullptr;
}

// ---- opening and placing ----------------------------------------------------

bool EditWindow::createWindow(const char* name) {
  int k = number > 0 ? (number - 1) % kStaggerCycle : 0;
  // A window that is shown again (the clipboard) may still own the area of
  // its last showing.
  if (!(flags & kViewShown)) releaseSaveArea();
  if (!ZoomWindow::setBounds(k, desktopTop() + k, rightColumn(), desktopBottom())) return false;
  // The staggered place is the window's own rectangle, not a zoomed one.
  flags &= static_cast<uint16_t>(~kViewZoomed);
  reset();
  // A window opened anew takes the width its text needs.
  numberDigits = kMinNumberDigits;
  std::strncpy(fileName, name ? name : "", kWindowFileNameSize - 1);
  fileName[kWindowFileNameSize - 1] = 0;
  frameAttr = attr(palette.blue, palette.white);
  interiorAttr = attr(palette.black, palette.cyan);
  return true;
}

bool EditWindow::openWithName(const char* name) {
  if (!createWindow(name)) {
    postOrDrop(evError, 0, kOutOfMemory);
    return false;
  }
  open();
  return true;
}

void EditWindow::open() {
  // The text's rectangle is set before the window opens, so that the
  // activation inside the opening already places the cursor in the new
  // interior and never draws the text where the window no longer is.
  // A text read before the window opened went in without insertLine.
  if (numberDigits < digitsFor(lineCount())) numberDigits = digitsFor(lineCount());
  placeText(View::x1 + 1, View::y1 + 1, View::x2 - 1, View::y2 - 1);
  ZoomWindow::open();
  redraw();
}

void EditWindow::shiftBy(int dx, int dy) {
  ZoomWindow::shiftBy(dx, dy);
  TextView::shiftBy(dx, dy);
}

bool EditWindow::redrawAt(const WindowBounds& b) {
  if (b.x2 - b.x1 < kMinWidth || b.y2 - b.y1 < kMinHeight) return false;
  uint8_t* area = allocSaveArea(b.x1, b.y1, b.x2, b.y2);
  if (!area) return false;
  keepCursorInside(b.x2 - b.x1 - 2 - numberColumnWidth(), b.y2 - b.y1 - 2);
  releaseSaveArea();
  saveArea = area;
  flags |= kViewOwnsSaveArea;
  View::setBounds(b.x1, b.y1, b.x2, b.y2);
  placeText(b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1);
  saveUnder();
  // Lower windows too: this one is not on the screen yet.
  drawFrameNow();
  redraw();
  if (ZoomWindow::isActive()) showCursor();
  return true;
}

void EditWindow::placeText(int left, int topRow, int right, int bottomRow) {
  TextView::setBounds(left + numberColumnWidth(), topRow, right, bottomRow);
  // The column is shown that the narrower text may have put past its right
  // edge.
  int width = TextView::x2 - TextView::x1;
  if (column > leftColumn + width) leftColumn = column - width;
}

// The first line shown and the first column shown such that the cursor's
// line and column stay in an interior of the given size (its last row and
// column, counted from 0).
void EditWindow::keepCursorInside(int width, int height) {
  if (top && current) {
    int32_t below = distance(top, current);
    if (below > height) {
      top = current;
      stepLines(top, -height);
    }
  }
  if (column > leftColumn + width) leftColumn = column - width;
}

bool EditWindow::moveResize(int newX1, int newY1, int newX2, int newY2) {
  if (newX2 - newX1 < kMinWidth) newX2 = newX1 + kMinWidth;
  if (newY2 - newY1 < kMinHeight) newY2 = newY1 + kMinHeight;
  keepCursorInside(newX2 - newX1 - 2 - numberColumnWidth(), newY2 - newY1 - 2);
  return ZoomWindow::moveResize(newX1, newY1, newX2, newY2);
}

void EditWindow::clearInterior() {}

// ---- activation -------------------------------------------------------------

void EditWindow::activate() {
  if (isActive()) return;
  pushStatus(kEditHint);
  // A Ctrl-T prefix left pending at deactivation shows its hint again.
  if (prefixState == kViewPrefix) pushStatus(kViewHint);
  frameAttr = attr(palette.blue, palette.white);
  interiorAttr = attr(palette.black, palette.cyan);
  setColour(attr(palette.black, palette.cyan));
  FramedView::activate();
  TextView::activate();
  update();
}

void EditWindow::deactivate() {
  if (!isActive()) return;
  TextView::deactivate();
  frameAttr = attr(palette.blue, palette.lightGray);
  interiorAttr = attr(palette.blue, palette.lightGray);
  if (inBlockPrefix()) endBlockPrefix();
  // A pending Ctrl-T prefix stays pending, but both its hint and the main
  // one go: activate pushes both again, so the stack stays balanced however
  // the window leaves the ring (closing it with the prefix pending too).
  if (prefixState == kViewPrefix) popStatus();
  popStatus();
  FramedView::deactivate();
}

// ---- the mouse ----------------------------------------------------------------

void EditWindow::mouseDown() {
  int x = positionColumn(dispatch.currentEvent.param);
  int y = positionRow(dispatch.currentEvent.param);
  bool left = (dispatch.currentEvent.value & 0xFF) == kLeftButton;
  if (dispatch.currentEvent.value & kMousePressed) {
    dragging = false;
    if (!left || x < TextView::x1 || x > TextView::x2 || y < TextView::y1 || y > TextView::y2) return;
    // A press is a command of its own: a prefix waiting for its second key
    // is given up.
    if (inBlockPrefix()) endBlockPrefix();
    endPrefix();
    if (!placeCursorAt(x, y)) return;
    dragging = true;
    dragLine = lineNumber;
    dragColumn = column;
    dragScrolled = false;
    update();
    return;
  }
  if (dragging && left) dragTo(x, y);
}

void EditWindow::dragTo(int x, int y) {
  if (y < TextView::y1 || y > TextView::y2) {
    Console* console = activeConsole();
    int64_t now = console ? console->milliseconds() : 0;
    if (!dragScrolled || now - lastDragScroll >= kDragScrollMilliseconds) {
      scrollLines(y < TextView::y1 ? -1 : 1);
      dragScrolled = true;
      lastDragScroll = now;
    }
  }
  placeCursorAt(x, y);
  if (lineNumber != dragLine || column != dragColumn) {
    Line* anchor = lineWithNumber(dragLine);
    bool anchorFirst = dragLine < lineNumber || (dragLine == lineNumber && dragColumn < column);
    if (anchorFirst) {
      setBegin(anchor, dragColumn);
      setEnd(current, column);
    } else {
      setBegin(current, column);
      setEnd(anchor, dragColumn);
    }
    invalidate();
  }
  update();
}

void EditWindow::mouseWheel() {
  int x = positionColumn(dispatch.currentEvent.param);
  int y = positionRow(dispatch.currentEvent.param);
  if (!covers(x, y)) return;
  int16_t notches = static_cast<int16_t>(dispatch.currentEvent.value);
  if (notches == 0) return;
  scrollLines(notches * kWheelLines);
  update();
}

// ---- prefixes and the cursor ----------------------------------------------

void EditWindow::beginPrefix() {
  TextView::beginPrefix();
  pushStatus(kViewHint);
  showCursor();
}

void EditWindow::endPrefix() {
  if (prefixState != kViewPrefix) return;
  popStatus();
  showCursor();
  TextView::endPrefix();
}

void EditWindow::beginBlockPrefix() {
  BlockView::beginBlockPrefix();
  pushStatus(kBlockHint);
  showCursor();
}

void EditWindow::endBlockPrefix() {
  if (!inBlockPrefix()) return;
  popStatus();
  if (blockMessage != nullptr) {
    showStatusMessage(blockMessage);
    blockMessage = nullptr;
  }
  showCursor();
  BlockView::endBlockPrefix();
}

void EditWindow::showCursor() {
  if (!isActive()) return;
  if (windowRing.positionDisplay) drawPosition();
  TextView::showCursor();
}

void EditWindow::prefixKey(uint16_t key) {
  TextView::prefixKey(key);
  uint8_t character = asciiUpper(static_cast<uint8_t>(key & 0xFF));
  if (character == 'F' || key == kCtrlF) {
    openSearchDialog();
  } else if (character == 'R' || key == kCtrlR) {
    openReplaceDialog();
  } else if (character == 'D' || key == kCtrlD) {
    togglePosition();
  } else if (character == 'I' || key == kCtrlI) {
    openIncludeDialog();
  } else if (character == 'K' || key == kCtrlK) {
    toggleInsert();
  } else if (character == 'G' || key == kCtrlG) {
    toggleScrollMode();
  } else if (character == 'L' || key == kCtrlL) {
    openGoToLineDialog();
  } else if (character == 'A') {
    // Not Ctrl-A as well: the later letters are taken only as letters, so
    // that no control form (Ctrl-H is Backspace's code) ever means one.
    toggleAutoIndent();
  } else if (character == 'N') {
    toggleLineNumbers();
  } else if (character == 'H') {
    toggleColour();
  }
}

void EditWindow::toggleColour() {
  syntaxColouring.setEnabled(!syntaxColouring.enabled());
  invalidate();
}

void EditWindow::toggleInsert() {
  Editor::toggleInsert();
  drawFrame();
}

void EditWindow::toggleAutoIndent() {
  autoIndent = !autoIndent;
  drawFrame();
}

// ---- line numbers -------------------------------------------------------------

void EditWindow::toggleLineNumbers() {
  lineNumbers = !lineNumbers;
  if (numberDigits < digitsFor(lineCount())) numberDigits = digitsFor(lineCount());
  placeText(View::x1 + 1, View::y1 + 1, View::x2 - 1, View::y2 - 1);
  redraw();
}

bool EditWindow::fitNumbers() {
  int needed = digitsFor(lineCount());
  if (needed <= numberDigits) return false;
  numberDigits = needed;
  if (!lineNumbers) return false;
  // Inside an edit as well: only the rectangle and the cursor's cell
  // change here, and the view is drawn when the edit ends.
  int16_t row = cursorY;
  placeText(View::x1 + 1, TextView::y1, TextView::x2, TextView::y2);
  setCursorPos(static_cast<int>(TextView::x1 + column - leftColumn), row);
  invalidate();
  return true;
}

Line* EditWindow::insertLine(Line* before, Line* after, const char* text, uint32_t size) {
  Line* line = Editor::insertLine(before, after, text, size);
  if (line != nullptr) fitNumbers();
  return line;
}

// A read goes on without insertLine: the column widens as the lines come,
// and the window shown while its file is read shows the narrower text.
void EditWindow::partLoaded(uint64_t done, uint64_t size) {
  Editor::partLoaded(done, size);
  if (fitNumbers() && (flags & kViewShown)) redraw();
}

bool EditWindow::draw() {
  // The last line of a read comes in after the last partLoaded.
  fitNumbers();
  bool drawn = Editor::draw();
  if (!drawingIsHeld()) drawLineNumbers();
  return drawn;
}

// Each row's line number, right-aligned, and a blank after it; the rows
// below the text blank; in the frame's colour, active or not. The digits
// are written once and counted up from row to row: this runs at every
// redraw, and printf for each row would cost a tenth of a typed key.
void EditWindow::drawLineNumbers() {
  if (!lineNumbers) return;
  int left = View::x1 + 1;
  int right = TextView::x1 - 1;
  setTextAttr(frameAttr);
  char cells[kMaxNumberDigits + 2];
  int count = numberDigits + 1;
  std::memset(cells, ' ', static_cast<size_t>(count));
  cells[count] = 0;
  if (top != nullptr) {
    int at = numberDigits - 1;
    for (int32_t shown = lineNumberOf(top) + 1; shown > 0 && at >= 0; shown /= 10) {
      cells[at--] = static_cast<char>('0' + shown % 10);
    }
  }
  Line* line = top;
  for (int row = TextView::y1; row <= TextView::y2; ++row) {
    if (line == nullptr) {
      std::memset(cells, ' ', static_cast<size_t>(count));
      writeString(left, row, right, cells);
      continue;
    }
    writeString(left, row, right, cells);
    line = line->next;
    // The next line's number: the last digit up by one, carried leftwards.
    int at = numberDigits - 1;
    while (at >= 0 && cells[at] == '9') cells[at--] = '0';
    if (at >= 0) cells[at] = cells[at] == ' ' ? '1' : static_cast<char>(cells[at] + 1);
  }
}

void EditWindow::togglePosition() {
  windowRing.positionDisplay = windowRing.positionDisplay ? 0 : 1;
  drawFrame();
}

// ---- the frame --------------------------------------------------------------

void EditWindow::drawFrame() {
  if (!isActive() && windowRing.currentWindow != this) return;
  drawFrameNow();
}

void EditWindow::drawFrameNow() {
  int width = View::x2 - View::x1 - kTitleReserve;
  if (width > kWindowTitleSize) width = kWindowTitleSize;
  if (width >= 1) {
    shortenPath(titleText, fileName, width, sizeof titleText);
  } else {
    titleText[0] = 0;
  }
  setTitle(titleText);
  ZoomWindow::drawFrame();
  if (isActive()) {
    setTextAttr(attr(palette.blue, palette.lightGreen));
    gotoXY(View::x2 - 3, View::y1);
    printAt("%02d", number);
  }
  if (viewOnly) drawViewOnly();
  if (autoIndent) drawAutoIndent();
  if (!insertMode) drawTypeover();
  if (windowRing.positionDisplay) drawPosition();
  drawLineNumbers();
  showCursor();
}

void EditWindow::drawPosition() {
  if (!isActive()) return;
  // Both numbers widen as far as they need: a column of a long line takes
  // up to eleven digits.
  char text[48];
  int width = std::snprintf(text, sizeof text, "(%05u::%03lld)", static_cast<unsigned>(lineNumber + 1),
                            static_cast<long long>(column));
  setTextAttr(frameAttr);
  writeString(View::x1 + 2, View::y2, View::x2 - 1, text);
  // From line 100000 on the number takes a sixth digit; going back below it
  // must not leave the end of the longer text on the frame.
  uint8_t frameLine = activeStyle == kDoubleFrame ? 0xCD : 0xC4;
  for (int cell = width; cell < positionWidth && View::x1 + 2 + cell <= View::x2 - 1; ++cell) {
    putCharAt(View::x1 + 2 + cell, View::y2, frameLine);
  }
  positionWidth = width;
}

void EditWindow::drawTypeover() {
  if (!isActive()) return;
  setTextAttr(frameAttr);
  writeString(View::x2 - 12, View::y2, View::x2 - 1, "[Typeover]");
}

// Left of the typeover mark's place with a frame cell between, whether or
// not that mark shows, so that neither moves the other.
void EditWindow::drawViewOnly() {
  if (!isActive()) return;
  setTextAttr(frameAttr);
  int width = static_cast<int>(sizeof kViewOnlyMark) - 1;
  writeString(View::x2 - 13 - width, View::y2, View::x2 - 14, kViewOnlyMark);
}

// Left of the view-only mark's place with a frame cell between, whether or
// not that mark shows.
void EditWindow::drawAutoIndent() {
  if (!isActive()) return;
  setTextAttr(frameAttr);
  int viewLeft = View::x2 - 13 - (static_cast<int>(sizeof kViewOnlyMark) - 1);
  int right = viewLeft - 2;
  int width = static_cast<int>(sizeof kAutoIndentMark) - 1;
  writeString(right - width + 1, View::y2, right, kAutoIndentMark);
}

// ---- events -----------------------------------------------------------------

void EditWindow::handleEvent() {
  if (dispatch.currentEvent.code == evWindow) {
    // May close and delete this window.
    ZoomWindow::handleEvent();
    return;
  }
  ZoomWindow::handleEvent();
  bool forMe = dispatch.currentEvent.param == paramOf(self);
  uint16_t value = dispatch.currentEvent.value;
  // Each event that may change the text is one step of the history (keys
  // are, by handleKey).
  uint16_t code = dispatch.currentEvent.code;
  bool change = code == evCut || code == evCopy || code == evPaste || code == evPastedText;
  if (change) beginChange();
  switch (dispatch.currentEvent.code) {
    case evKey: {
      // A key's param holds its flags and its Unicode character; a
      // non-ASCII one that the PC set lacks has no PC byte in its word.
      uint32_t codePoint = static_cast<uint32_t>(dispatch.currentEvent.param) & kKeyCodePointMask;
      if (codePoint < 0x80 || codePoint > 0x10FFFF) codePoint = 0;
      if (value == 0 && codePoint == 0) break;
      clearStatusMessage();
      if (dispatch.currentEvent.param & kKeyShift) {
        extendBlock(value);
        break;
      }
      if (codePoint != 0 && (value & 0xFF) == 0 && charSet == CharSet::kPc) {
        showStatusMessage(kNotInPcSetMessage);
        break;
      }
      keyCodePoint = codePoint;
      handleKey(value);
      keyCodePoint = 0;
      break;
    }
    case evPastedText: {
      clearStatusMessage();
      const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
      insertText(text->data(), text->size());
      update();
      break;
    }
    case evMouseDown:
      mouseDown();
      break;
    case evMouseUp:
      // The release may come from elsewhere than the last report held.
      if (dragging && (value & 0xFF) == kLeftButton)
        dragTo(positionColumn(dispatch.currentEvent.param), positionRow(dispatch.currentEvent.param));
      dragging = false;
      break;
    case evMouseWheel:
      mouseWheel();
      break;
    case evNothing:
      // Esc left the states of the lines shown unknown: they are found
      // while the program waits, a part at a time, and the view coloured
      // once they are.
      if (syntaxColouring.searching() && syntaxColouring.findMore(*this, kIdleSyntaxLines)) redraw();
      break;
    case evCut:
      if (forMe) {
        cutBlock();
        update();
      }
      break;
    case evCopy:
      if (forMe) {
        extractBlock();
        update();
      }
      break;
    case evPaste:
      if (forMe) {
        pasteBlock();
        update();
      }
      break;
    case evUndo:
      if (forMe) {
        undoChange();
        update();
      }
      break;
    case evRedo:
      if (forMe) {
        redoChange();
        update();
      }
      break;
    default:
      break;
  }
  if (change) endChange();
}

// ---- view only ----------------------------------------------------------------

bool EditWindow::refusesChange() {
  if (!viewOnly) return false;
  // A block command is followed by the pop of the prefix's hint, which
  // would cover the message at once.
  if (inBlockPrefix()) {
    blockMessage = kViewOnlyMessage;
  } else {
    showStatusMessage(kViewOnlyMessage);
  }
  return true;
}

bool EditWindow::typeChar(uint8_t c, int insert) {
  return refusesChange() ? false : Editor::typeChar(c, insert);
}

bool EditWindow::typeUtf8(const char* bytes, int count, int insert) {
  return refusesChange() ? false : Editor::typeUtf8(bytes, count, insert);
}

bool EditWindow::backspace() { return refusesChange() ? false : Editor::backspace(); }

bool EditWindow::deleteChar() { return refusesChange() ? false : Editor::deleteChar(); }

void EditWindow::breakLine() {
  if (!refusesChange()) Editor::breakLine();
}

bool EditWindow::joinNextLine() { return refusesChange() ? false : Editor::joinNextLine(); }

bool EditWindow::splitLine(int position) { return refusesChange() ? false : Editor::splitLine(position); }

bool EditWindow::deleteCurrentLine() { return refusesChange() ? false : Editor::deleteCurrentLine(); }

bool EditWindow::undeleteLine() { return refusesChange() ? false : Editor::undeleteLine(); }

bool EditWindow::moveBlockHere() { return refusesChange() ? false : Editor::moveBlockHere(); }

bool EditWindow::copyBlockHere() { return refusesChange() ? false : Editor::copyBlockHere(); }

bool EditWindow::deleteBlock() { return refusesChange() ? false : Editor::deleteBlock(); }

bool EditWindow::shiftBlock(int direction) { return refusesChange() ? false : Editor::shiftBlock(direction); }

bool EditWindow::pasteBlock() { return refusesChange() ? false : Editor::pasteBlock(); }

bool EditWindow::replaceMatch() { return refusesChange() ? false : Editor::replaceMatch(); }

long EditWindow::replaceAll() { return refusesChange() ? 0 : Editor::replaceAll(); }

bool EditWindow::insertText(const char* text, size_t size) {
  return refusesChange() ? false : Editor::insertText(text, size);
}

bool EditWindow::insertLines(LineBuffer& source) {
  return refusesChange() ? false : Editor::insertLines(source);
}

bool EditWindow::undoChange() { return refusesChange() ? false : Editor::undoChange(); }

bool EditWindow::redoChange() { return refusesChange() ? false : Editor::redoChange(); }

// ---- the terminal's clipboard -----------------------------------------------

bool EditWindow::cutBlock() {
  if (refusesChange()) return false;
  bool result = Editor::cutBlock();
  if (result) copyToTerminal();
  return result;
}

bool EditWindow::extractBlock() {
  bool result = Editor::extractBlock();
  if (result) copyToTerminal();
  return result;
}

// The program's clipboard marks what it was given as its block.
void EditWindow::copyToTerminal() {
  Editor* target = clipboard();
  if (target == nullptr || copyToSystemClipboard(*target)) return;
  // Ended by a key of the block prefix, the command is followed by the pop of
  // the prefix's hint, which would cover the message at once.
  if (inBlockPrefix()) {
    blockMessage = kClipboardTooBig;
  } else {
    showStatusMessage(kClipboardTooBig);
  }
}

// ---- search and replace -----------------------------------------------------

void EditWindow::askContinueSearch() {
  askQuestion(kContinueSearchText,
              {self,
               [this](Answer answer) {
                 if (answer == Answer::kYes && findNext()) askContinueSearch();
               }},
              {.centreRow = questionRow(TextView::cursorY)});
}

void EditWindow::askReplace() {
  if (searchFlags & kSearchPromptOnReplace) {
    askQuestion(kReplaceText, {self, [this](Answer answer) { continueReplace(answer); }},
                {.centreRow = questionRow(TextView::cursorY)});
    return;
  }
  // Every further match is replaced; the view is drawn once at the end
  // rather than after each replacement.
  holdDrawing();
  long replaced = replaceAll();
  // Only the end is shown: the window stands as a jump to the cursor would
  // leave it, not scrolled sideways by the long lines passed on the way.
  if (leftColumn > 0 && column <= TextView::x2 - TextView::x1) {
    leftColumn = 0;
    invalidate();
    revealColumn();
  }
  releaseDrawing();
  // Shown over the hint (and the share of a long run) until the next key.
  static char replacedMessage[32];
  std::snprintf(replacedMessage, sizeof replacedMessage, "%ld replaced", replaced);
  showStatusMessage(replacedMessage);
}

// Yes replaces the match and looks for the next one after the replacement,
// No only looks for the next one; each is one step of the history.
void EditWindow::continueReplace(Answer answer) {
  if (answer == Answer::kCancel) return;
  beginChange();
  if (answer == Answer::kYes) {
    if (replaceMatch() && findAfterReplacement()) askReplace();
  } else if (findNext()) {
    askReplace();
  }
  endChange();
}

// An expression that cannot run is an error; a search that ran and found
// nothing only says so until the next key.
void EditWindow::reportNothingFound() {
  if (searchError != nullptr) {
    postOrDrop(evError, 0, searchError);
  } else {
    showStatusMessage(kNotFound);
  }
}

void EditWindow::openSearchDialog() {
  createSearchDialog(searchText, searchFlags,
                     {self, [this](const SearchRequest& request) { search(request); }});
}

void EditWindow::openReplaceDialog() {
  if (refusesChange()) return;
  createReplaceDialog(searchText, searchFlags,
                      {self, [this](const SearchRequest& request) { search(request); }});
}

void EditWindow::search(const SearchRequest& request) {
  setSearchFlags(request.options);
  setSearchText(request.text);
  if (request.replacement == nullptr) {
    if (findAgain()) {
      askContinueSearch();
    } else {
      reportNothingFound();
    }
    return;
  }
  setReplaceText(request.replacement);
  beginChange();
  // A replacement this text cannot hold is refused before anything is
  // looked for.
  char inSet[sizeof replacement];
  if (replacementInSet(inSet) < 0) {
    postOrDrop(evError, 0, kReplacementNotInPcSet);
  } else if (findAgain()) {
    askReplace();
  } else {
    reportNothingFound();
  }
  endChange();
}

void EditWindow::openIncludeDialog() {
  if (refusesChange()) return;
  openFileDialog(kIncludeTitle, nullptr, {self, [this](const char* name) { includeFile(name); }});
  // The file dialog comes after this window in the chain: it must not take
  // the key as typing.
  dispatch.currentEvent.code = evNothing;
}

void EditWindow::openGoToLineDialog() {
  if (!inputDialog(kGoToLinePrompt, "", kLineNumberWidth,
                   {self, [this](const char* text) { goToLineNumber(text); }})) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  // The dialog comes after this window in the chain: it must not take the
  // key as typing.
  dispatch.currentEvent.code = evNothing;
}

void EditWindow::goToLineNumber(const char* text) {
  int32_t wanted = parseLineNumber(text ? text : "");
  if (wanted == 0) {
    showStatusMessage(kNotALineNumber);
    return;
  }
  int32_t count = lineCount();
  if (count == 0) return;
  if (wanted > count) wanted = count;
  Line* line = lineWithNumber(wanted - 1);
  if (line == nullptr) return;
  goToLine(line, 0);
  update();
}

void EditWindow::goToPlace(const TextPlace& place) {
  int32_t count = lineCount();
  if (count == 0 || place.line <= 0) return;
  Line* line = lineWithNumber((place.line < count ? place.line : count) - 1);
  if (line == nullptr) return;
  goToLine(line, 0);
  // Characters as the cursor steps over them; in a UTF-8 text a character
  // of more than one byte (or with marks after it) is one step.
  const char* text = line->text;
  int32_t length = static_cast<int32_t>(lineLength(line));
  int32_t at = 0;
  for (int32_t step = 1; step < place.column && at < length; ++step) {
    auto byte = static_cast<uint8_t>(text[at]);
    bool single = charSet != CharSet::kUtf8 || byte < 0x20 || byte == 0x7F ||
                  (byte < 0x80 && (at + 1 >= length || static_cast<uint8_t>(text[at + 1]) < 0xCC));
    at += single ? 1 : textUnitAt(text + at, static_cast<size_t>(length - at)).length;
  }
  if (at >= length) {
    lineEnd();
  } else {
    goToIndex(at);
  }
  update();
}

// ---- include file -----------------------------------------------------------

void EditWindow::includeFile(const char* name) {
  if (name == nullptr || refusesChange()) return;
  beginChange();
  uint16_t mode = 0;
  FileTime time;
  Line* before = current;
  Line* following = current != nullptr ? static_cast<Line*>(current->next) : nullptr;
  int modifiedBefore = modifiedMark();
  pushStatus(kReadingHint);
  ReadResult result = readFile(name, mode, time, before, following);
  popStatus();
  // A file of another set is converted into the text's, or not taken.
  bool taken = result == ReadResult::kOk && takeReadLines(before, following, FileBuffer::lastReadCharSet());
  if (taken) {
    takeIncludedLines(before, following);
  } else {
    // A file is included whole or not at all: the lines read before the
    // failure go again, and the changed mark and the history are as they
    // were before.
    Line* line = before != nullptr ? static_cast<Line*>(before->next) : first;
    while (line != nullptr && line != following) {
      Line* after = line->next;
      deleteLine(line);
      line = after;
    }
    restoreModifiedMark(modifiedBefore);
    undoHistory.forgetCommand();
  }
  redraw();
  endChange();
  // Stopped by the user, it says nothing more.
  if (result == ReadResult::kTooBig) {
    postOrDrop(evError, 0, kFileTooBigMessage);
  } else if (result != ReadResult::kOk && result != ReadResult::kStopped) {
    postOrDrop(evError, 0, result == ReadResult::kNoMemory ? kNotEnoughMemoryMessage : kCannotReadInclude);
  }
}

// The lines read between before and following join this text: they take its
// line end, except that a piece of a long line stays joined to the next. The
// file's final line end only parts its last line from the following one, so
// the empty line it leaves at the end of the file is not taken.
void EditWindow::takeIncludedLines(Line* before, Line* following) {
  Line* lastRead = following != nullptr ? static_cast<Line*>(following->prev) : last;
  if (lastRead == nullptr || lastRead == before) return;
  Line* beforeLast = lastRead->prev;
  if (beforeLast != before && lineLength(lastRead) == 0 && lineEndOf(beforeLast) != LineEnd::kNothing) {
    deleteLine(lastRead);
    lastRead = beforeLast;
  }
  if (before != nullptr && following == nullptr) setLineEnd(before, textLineEnd);
  for (Line* line = before != nullptr ? static_cast<Line*>(before->next) : first; line != following;
       line = line->next) {
    if (line == lastRead) {
      setLineEnd(line, following != nullptr ? textLineEnd : LineEnd::kNothing);
    } else if (lineEndOf(line) != LineEnd::kNothing) {
      setLineEnd(line, textLineEnd);
    }
  }
}

void EditWindow::emergencySave() {}

// ---- module functions -------------------------------------------------------

bool selectWindowByName(const char* name) {
  if (name == nullptr) return false;
  static char base[kPathSize];
  static char wanted[kPathSize];
  static char candidate[kPathSize];
  if (!currentDirectory(base)) base[0] = 0;
  if (!fullPathOf(wanted, base, name)) return false;
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) {
    if (fullPathOf(candidate, base, w->fileName) && compareFileNames(candidate, wanted) == 0) {
      return w->select();
    }
  }
  return false;
}

void saveAllForEmergency() {
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) w->emergencySave();
}
