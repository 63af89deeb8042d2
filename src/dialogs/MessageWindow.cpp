#include "dialogs/MessageWindow.h"

#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/StatusLine.h"

int MessageWindow::showText(int centreRow, int minimumWidth, const char* text) {
  if (!text) text = "";
  int lines = 1;
  int width = 0;
  int run = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      ++lines;
      run = 0;
    } else if (++run > width) {
      width = run;
    }
  }
  if (width < minimumWidth) width = minimumWidth;

  int left = centredLeft(kBoxCentreColumn, width);
  int top = centreRow - lines / 2 - 2;
  // A box asked for too near an edge moves only as far as it must to stay
  // between the menu bar and the status line.
  if (top + lines + 4 > desktopBottom()) top = desktopBottom() - (lines + 4);
  if (top < desktopTop()) top = desktopTop();
  if (!setBounds(left, top, left + width + 3, top + lines + 4)) return 0;
  frameAttr = attr(palette.lightGray, palette.green);
  interiorAttr = attr(palette.blue, palette.yellow);
  open();

  setTextAttr(interiorAttr);
  int row = y1 + 2;
  gotoXY(x1 + 2, row);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      gotoXY(x1 + 2, ++row);
    } else {
      putChar(static_cast<uint8_t>(*p));
    }
  }
  return 1;
}
