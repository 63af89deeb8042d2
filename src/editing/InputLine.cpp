#include "editing/InputLine.h"

#include <cstring>

#include "platform/CodePage437.h"
#include "platform/Unicode.h"
#include "text/Line.h"

namespace {

// Keeps a proposed text within what the field can hold.
const char* fitted(const char* text, char* buffer) {
  std::strncpy(buffer, text != nullptr ? text : "", kInputLineLength);
  buffer[kInputLineLength] = '\0';
  return buffer;
}

}  // namespace

void InputLine::setCursorPos(int x, int y) {
  dropSelection(1);
  Editor::setCursorPos(x, y);
}

void InputLine::resetView() {
  selectAll();
  Editor::resetView();
}

// Typing over a selection replaces it: the block goes, and the character
// lands where the block began.
int InputLine::typeChar(uint8_t c, int insert) {
  if (hasBlock()) {
    int32_t lines = distance(first, blockBegin);
    int startColumn = beginColumn;
    deleteBlock();
    Line* line = first;
    stepLines(line, lines);
    goToLine(line, startColumn);
  }
  return Editor::typeChar(c, insert);
}

// A paste comes as UTF-8; a field holds PC characters, and takes those the
// set has as typing them would.
int InputLine::insertText(const char* text, size_t size) {
  for (size_t i = 0; i < size && text[i] != '\n';) {
    uint32_t codePoint = static_cast<uint8_t>(text[i]);
    int length = 1;
    if (codePoint >= 0x80) {
      length = decodeUtf8(text + i, size - i, codePoint);
      if (length <= 0) length = 1;
    }
    i += static_cast<size_t>(length);
    int pc = unicodeToCp437(codePoint);
    if (pc < 0) continue;
    if (!typeChar(static_cast<uint8_t>(pc), 1)) break;
  }
  update();
  return 1;
}

void InputLine::trimIncoming(LineBuffer& source) {
  while (source.first != nullptr && source.first != source.last) source.deleteLine(source.last);
  // A field's text is a string: a line holding a zero byte ends there.
  Line* line = source.first;
  if (line != nullptr && isCounted(line)) {
    source.replaceLine(line, line->text, static_cast<uint16_t>(std::strlen(line->text) + 1));
  }
}

int InputLine::columnRight() { return dropSelection(Editor::columnRight()); }
int InputLine::columnLeft() { return dropSelection(Editor::columnLeft()); }
int InputLine::goToIndex(int position) { return dropSelection(Editor::goToIndex(position)); }
int InputLine::lineUp() { return dropSelection(Editor::lineUp()); }
int InputLine::lineDown() { return dropSelection(Editor::lineDown()); }
int InputLine::pageDown() { return dropSelection(Editor::pageDown()); }
int InputLine::pageUp() { return dropSelection(Editor::pageUp()); }
int InputLine::lineEnd() { return dropSelection(Editor::lineEnd()); }
int InputLine::lineStart() { return dropSelection(Editor::lineStart()); }
int InputLine::textEnd() { return dropSelection(Editor::textEnd()); }
int InputLine::textStart() { return dropSelection(Editor::textStart()); }

void InputLine::place(int left, int row, int right, int bottom, const char* text) {
  char buffer[kInputLineSize];
  clear();
  appendString(fitted(text, buffer));
  setBounds(left, row, right, bottom);
  resetView();
}

const char* InputLine::currentText() { return current != nullptr ? current->text : ""; }

void InputLine::setText(const char* text) {
  char buffer[kInputLineSize];
  fitted(text, buffer);
  if (current != nullptr) {
    replaceString(current, buffer);
  } else {
    appendString(buffer);
  }
  selectAll();
  draw();
}

void InputLine::selectAll() {
  if (first == nullptr || last == nullptr) return;
  setBegin(first, 0);
  setEnd(last, endColumnOfText(last->text) + 1);
}

int InputLine::dropSelection(int moved) {
  if (moved && hasBlock()) hideBlock();
  return moved;
}
