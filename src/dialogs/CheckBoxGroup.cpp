/*
 * Draws a column of check boxes and edits the option bits behind them. place sets the geometry and
 * paints labels and marks; handleKey then moves current or flips its bit, repainting only the rows
 * or the mark concerned. Marks and toggling both find their bit through bitOf, so boxBits has to
 * be set before place.
 */
#include "dialogs/CheckBoxGroup.h"

#include <cstdio>

#include "platform/KeyWords.h"
#include "screen/Screen.h"

const char* const searchOptionLabels[kSearchOptionCount] = {
    "Search from cursor",         "Search upwards",    "Case sensitive search",
    "Wildcards in search string", "Prompt on replace", "Regular expressions"};

const char* const findOptionLabels[kFindOptionCount] = {"Search from cursor", "Search upwards",
                                                        "Case sensitive search", "Wildcards in search string",
                                                        "Regular expressions"};
// Bit 4, Prompt on replace, has no box here, so the fifth box edits bit 5.
const uint8_t findOptionBits[kFindOptionCount] = {0, 1, 2, 3, 5};

CheckBoxGroup::CheckBoxGroup() : colour(attr(palette.cyan, palette.blue)) {}

void CheckBoxGroup::moveUp() {
  if (count <= 0) return;
  // The bar comes off before current changes, because hideCursor recolours whichever row current
  // names.
  hideCursor();
  current = static_cast<int16_t>(current == 0 ? count - 1 : current - 1);
  showCursor();
}

void CheckBoxGroup::moveDown() {
  if (count <= 0) return;
  hideCursor();
  current = static_cast<int16_t>(current >= count - 1 ? 0 : current + 1);
  showCursor();
}

void CheckBoxGroup::drawMark(int i) {
  setTextAttr(colour);
  // Column x + 2 is the blank between the brackets that draw writes.
  putCharAt(x + 2, y + i, (bits >> bitOf(i)) & 1 ? 'X' : ' ');
}

void CheckBoxGroup::drawMarks() {
  for (int i = 0; i < count; ++i) drawMark(i);
}

void CheckBoxGroup::draw() {
  // With no boxes bottom is y - 1, and there is nothing to clear.
  if (bottom >= y) clearRect(x, y, right, bottom, 0, colour);
  setTextAttr(colour);
  for (int i = 0; i < count; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, " [ ] %s", labels[i] ? labels[i] : "");
    writeString(x, y + i, right, line);
  }
}

void CheckBoxGroup::showCursor() {
  if (count > 0) fillAttr(y + current, x, right, attr(palette.cyan, palette.black));
}

void CheckBoxGroup::hideCursor() {
  if (count > 0) fillAttr(y + current, x, right, colour);
}

void CheckBoxGroup::toggle() {
  if (count <= 0) return;
  // Flips one bit and keeps the rest: with findOptionBits, toggling box 4 turns 0x0001 into
  // 0x0021.
  bits = static_cast<uint16_t>(bits ^ (1u << bitOf(current)));
  drawMark(current);
}

void CheckBoxGroup::handleKey(uint16_t key) {
  switch (key) {
    case kSpace:
      toggle();
      break;
    case kUp:
      moveUp();
      break;
    case kDown:
      moveDown();
      break;
    default:
      break;
  }
}

void CheckBoxGroup::setColour(uint8_t attribute) { colour = attribute; }

void CheckBoxGroup::setBits(uint16_t newBits) { bits = newBits; }

void CheckBoxGroup::focus() { showCursor(); }

void CheckBoxGroup::unfocus() { hideCursor(); }

bool CheckBoxGroup::place(int left, int top, int last, int boxes, const char* const* texts) {
  x = static_cast<int16_t>(left);
  y = static_cast<int16_t>(top);
  right = static_cast<int16_t>(last);
  count = static_cast<int16_t>(boxes);
  bottom = static_cast<int16_t>(top + boxes - 1);
  labels = texts;
  // Placing again with fewer boxes can leave current past the end: 4 with three boxes becomes 0.
  if (current >= count) current = 0;
  draw();
  // Comes after draw, which writes every box empty and would wipe the marks.
  drawMarks();
  return true;
}
