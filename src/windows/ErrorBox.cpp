#include "windows/ErrorBox.h"

#include <cstring>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "platform/Geometry.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"

namespace {

constexpr int kTopRow = 9;
constexpr int kBottomRow = 13;
// The box's left column lies half the message's length left of the centre
// column; the longest message is the one whose box still fits the screen.
constexpr int kCentreColumn = kBoxCentreColumn + 1;
constexpr int kLongestMessage = kLayoutColumns - 4;

}  // namespace

ErrorBox::~ErrorBox() { close(); }

bool ErrorBox::setBounds(int newX1, int newY1, int newX2, int newY2) {
  View::setBounds(newX1, newY1, newX2, newY2);
  saveArea = innerArea;
  saveUnder();
  return true;
}

void ErrorBox::drawFrame() {
  Window::drawFrame();
  writeText(2, 0, " ERROR ");
}

void ErrorBox::presentError(const char* text) {
  if (!text) text = "";
  // A message may name a file: its cells count, not its bytes.
  int length = textWidth(text, std::strlen(text));
  if (length > kLongestMessage) length = kLongestMessage;
  int left = centredLeft(kCentreColumn, length);
  frameAttr = attr(palette.red, palette.yellow);
  interiorAttr = attr(palette.red, palette.white);
  setBounds(left, boxRowOffset() + kTopRow, left + length + 3, boxRowOffset() + kBottomRow);
  open();
  setTextAttr(interiorAttr);
  writeUtf8(x1 + 2, y1 + 2, x2 - 1, text);
}

void reportNotEnoughMemory() { postOrDrop(evError, 0, kNotEnoughMemory); }
