#include "menus/MenuText.h"

#include "platform/Unicode.h"
#include "screen/Screen.h"

namespace {

constexpr char kHotMarker = '|';

}  // namespace

int menuTextLength(const char* text) {
  int length = 0;
  for (const char* p = text; p && *p; ++p) {
    if (*p != kHotMarker) ++length;
  }
  return length;
}

uint8_t drawMenuText(int x1, int y, int x2, uint8_t normalAttr, uint8_t hotAttr, const char* text) {
  gotoXY(x1, y);
  uint8_t hotLetter = 0;
  bool hotNext = false;
  const char* p = text ? text : "";
  // "|File" from x1 = 0 to x2 = 5 spends step 0 on the marker, writes four letters and pads once,
  // so five cells.
  for (int column = x1; column <= x2; ++column) {
    if (!*p) {
      putChar(' ');
      continue;
    }
    uint8_t c = static_cast<uint8_t>(*p++);
    if (c == kHotMarker) {
      setTextAttr(hotAttr);
      hotNext = true;
    } else if (hotNext) {
      putChar(c);
      hotLetter = c;
      hotNext = false;
    } else {
      setTextAttr(normalAttr);
      putChar(c);
    }
  }
  return hotLetter;
}

bool hotLetterMatches(uint16_t key, uint8_t hotLetter) {
  uint8_t c = static_cast<uint8_t>(key & 0xFF);
  if (hotLetter == 0 || c >= 128 || hotLetter >= 128) return false;
  return asciiUpper(c) == asciiUpper(hotLetter);
}
