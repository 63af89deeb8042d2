/*
 * Runs a one-line editing field on top of Editor, with its limit counted in characters instead of
 * bytes. Typing first deletes the selected block, then asks roomFor whether the text stays within
 * kInputLineLength, and only then hands over to Editor. Cursor moves run the Editor version first
 * and pass its result through dropSelection, which unmarks the block if the move succeeded. New
 * text enters through show, which cuts it to fit and sets the field to UTF-8.
 */
#include "editing/InputLine.h"

#include <cstring>
#include <string>

#include "core/EventQueue.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "text/Line.h"

namespace {

// Keeps a proposed text within what the field can hold.
const char* fitted(const char* text, char* buffer) {
  // The caller's buffer needs kInputLineSize bytes: 254 characters of up to 4 bytes each, plus the
  // terminator. A null text becomes an empty one.
  if (text == nullptr) text = "";
  std::size_t length = fittedLength(text);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

size_t fittedLength(const char* text) { return fittingCharacters(text, std::strlen(text), kInputLineLength); }

void InputLine::handleKey(uint16_t key) {
  uint32_t codePoint = 0;
  // The event's character counts only if the event is this very key; ASCII and values beyond
  // Unicode become 0, meaning no character.
  if (dispatch.currentEvent.code == evKey && dispatch.currentEvent.value == key) {
    codePoint = static_cast<uint32_t>(dispatch.currentEvent.param) & kKeyCodePointMask;
    if (codePoint < 0x80 || codePoint > 0x10FFFF) codePoint = 0;
  }
  keyCodePoint = codePoint;
  Editor::handleKey(key);
  // Cleared so that later typing without a key event does not pick up this character.
  keyCodePoint = 0;
  // Typing never makes the field a PC text.
  charSet = CharSet::kUtf8;
}

void InputLine::setCursorPos(int x, int y) {
  // This call reports no result, so the selection goes whether or not the cursor changes place.
  dropSelection(true);
  Editor::setCursorPos(x, y);
}

void InputLine::resetView() {
  selectAll();
  Editor::resetView();
}

void InputLine::removeSelection() {
  if (!hasBlock()) return;
  // The start is kept as a line count and a column because deleting the block may remove the line
  // blockBegin points to.
  int32_t lines = distance(first, blockBegin);
  int startColumn = beginColumn;
  deleteBlock();
  Line* line = first;
  stepLines(line, lines);
  goToLine(line, startColumn);
}

bool InputLine::typeChar(uint8_t c, int insert) {
  removeSelection();
  // The selection goes before room is measured, so a full field of 254 selected characters still
  // accepts a key. It stays deleted even if the character is then refused.
  char byte = static_cast<char>(c);
  if (!roomFor(&byte, 1, insert)) return false;
  return Editor::typeChar(c, insert);
}

bool InputLine::typeUtf8(const char* bytes, int count, int insert) {
  removeSelection();
  if (!roomFor(bytes, count, insert)) return false;
  return Editor::typeUtf8(bytes, count, insert);
}

int InputLine::heldCharacters() {
  return current != nullptr ? static_cast<int>(characterCount(current->text, lineLength(current))) : 0;
}

bool InputLine::roomFor(const char* bytes, int count, int insert) {
  int held = heldCharacters();
  int position = cursorIndex();
  // A negative index means the cursor is past the text, and the blanks that will fill the gap
  // count too: end column 3 and cursor column 6 add 2.
  if (current != nullptr && position < 0) {
    int64_t blanks = column - endColumnOfLine() - 1;
    if (blanks > 0) held += blanks;
  } else if (current != nullptr && !insert && position < static_cast<int>(lineLength(current))) {
    // Typeover takes the one character under the cursor.
    --held;
  }
  return held + static_cast<int>(characterCount(bytes, static_cast<size_t>(count))) <= kInputLineLength;
}

// Characters still free are added to the end column, so wide ones do not shorten the reach: 100
// characters ending at column 200 give 200 + 254 - 100 = 354.
int64_t InputLine::maxColumn() { return endColumnOfLine() + kInputLineLength - heldCharacters(); }

bool InputLine::isLineFull() { return current != nullptr && heldCharacters() >= kInputLineLength; }

bool InputLine::insertText(const char* text, size_t size) {
  const char* end = static_cast<const char*>(std::memchr(text, '\n', size));
  if (end != nullptr) size = static_cast<size_t>(end - text);
  // A zero byte ends a field's text.
  size = strnlen(text, size);
  for (size_t at = 0; at < size;) {
    int length = textUnitAt(text + at, size - at).length;
    // The first refused character ends the paste; those already typed stay, and the result is
    // still true.
    if (!typeUtf8(text + at, length, 1)) break;
    at += static_cast<size_t>(length);
  }
  update();
  return true;
}

Editor::BlockResult InputLine::trimIncoming(LineBuffer& source) {
  while (source.first != nullptr && source.first != source.last) source.deleteLine(source.last);
  // A field's text is a string: a line holding a zero byte ends there.
  Line* line = source.first;
  if (line != nullptr && isCounted(line)) {
    line = source.replaceLine(line, line->text, static_cast<uint32_t>(std::strlen(line->text) + 1));
    if (line == nullptr) return kBlockNoMemory;
  }
  if (line == nullptr) return kBlockDone;
  // A PC block has a character in each byte.
  int length = static_cast<int>(lineLength(line));
  if (source.charSet == CharSet::kPc) {
    // roomFor counts UTF-8 characters, so one blank stands for each PC byte: a 10-byte line counts
    // as 10.
    std::string blanks(static_cast<size_t>(length), ' ');
    return roomFor(blanks.data(), length, 1) ? kBlockDone : kBlockTooLong;
  }
  return roomFor(line->text, length, 1) ? kBlockDone : kBlockTooLong;
}

bool InputLine::columnRight() {
  bool moved = Editor::columnRight();
  // Only the first step decides the result; the second just leaves the middle of a wide character.
  if (moved && insideCharacter()) Editor::columnRight();
  return dropSelection(moved);
}

bool InputLine::columnLeft() {
  bool moved = Editor::columnLeft();
  if (moved && insideCharacter()) Editor::columnLeft();
  return dropSelection(moved);
}

bool InputLine::charLeft() {
  int at = cursorIndex();
  if (at <= 0) return Editor::charLeft();
  const char* text = current->text;
  int length = static_cast<int>(lineLength(current));
  int previous = 0;
  // Characters are measured forwards, so the walk starts at the line's beginning. With a 1-byte
  // and a 2-byte character and the cursor at index 3, previous ends at 1.
  for (int next = 0; next < at;) {
    previous = next;
    next += textUnitAt(text + next, static_cast<size_t>(length - next)).length;
  }
  return goToIndex(previous);
}

bool InputLine::insideCharacter() {
  int at = cursorIndex();
  if (at < 0) return false;
  int length = static_cast<int>(lineLength(current));
  // The index maps back to the character's first column, so a difference means the cursor is on a
  // later cell.
  return columnOfIndex(current->text, at, length) != column;
}
bool InputLine::goToIndex(int32_t position) { return dropSelection(Editor::goToIndex(position)); }
bool InputLine::lineUp() { return dropSelection(Editor::lineUp()); }
bool InputLine::lineDown() { return dropSelection(Editor::lineDown()); }
bool InputLine::pageDown() { return dropSelection(Editor::pageDown()); }
bool InputLine::pageUp() { return dropSelection(Editor::pageUp()); }
bool InputLine::lineEnd() { return dropSelection(Editor::lineEnd()); }
bool InputLine::lineStart() { return dropSelection(Editor::lineStart()); }
bool InputLine::textEnd() { return dropSelection(Editor::textEnd()); }
bool InputLine::textStart() { return dropSelection(Editor::textStart()); }

void InputLine::show(const char* text) {
  char buffer[kInputLineSize];
  fitted(text, buffer);
  if (current != nullptr) {
    replaceString(current, buffer);
  } else {
    appendString(buffer);
  }
  charSet = CharSet::kUtf8;
}

void InputLine::place(int left, int row, int right, int bottom, const char* text) {
  clear();
  show(text);
  setBounds(left, row, right, bottom);
  // Comes last because it selects the text, which show must have put in place.
  resetView();
}

const char* InputLine::currentText() { return current != nullptr ? current->text : ""; }

void InputLine::setText(const char* text) {
  show(text);
  selectAll();
  draw();
}

void InputLine::selectAll() {
  if (first == nullptr || last == nullptr) return;
  setBegin(first, 0);
  setEnd(last, endColumnOfText(last->text) + 1);
}

bool InputLine::dropSelection(bool moved) {
  if (moved && hasBlock()) hideBlock();
  return moved;
}
