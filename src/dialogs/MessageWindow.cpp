#include "dialogs/MessageWindow.h"

#include <cstring>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "windows/StatusLine.h"

void MessageWindow::handleEvent() {
  Window::handleEvent();
  if (dispatch.currentEvent.code == evKey && dispatch.currentEvent.value == kEsc) {
    postOrDrop(evWindow, wvCloseRequest, self);
    dispatch.currentEvent.value = 0;
  }
}

bool MessageWindow::showText(int centreRow, int minimumWidth, const char* text) {
  if (!text) text = "";
  // Each line is measured and drawn by its cells: a question may name a
  // file, whose name is UTF-8 where it is valid.
  int lines = 0;
  int width = 0;
  for (const char* line = text;; ++lines) {
    const char* end = std::strchr(line, '\n');
    std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    int cells = textWidth(line, length);
    if (cells > width) width = cells;
    if (!end) break;
    line = end + 1;
  }
  ++lines;
  if (width < minimumWidth) width = minimumWidth;

  int left = centredLeft(kBoxCentreColumn, width);
  int top = centreRow - lines / 2 - 2;
  // A box asked for too near an edge moves only as far as it must to stay
  // between the menu bar and the status line.
  if (top + lines + 4 > desktopBottom()) top = desktopBottom() - (lines + 4);
  if (top < desktopTop()) top = desktopTop();
  if (!setBounds(left, top, left + width + 3, top + lines + 4)) return false;
  frameAttr = attr(palette.lightGray, palette.green);
  interiorAttr = attr(palette.blue, palette.yellow);
  open();

  setTextAttr(interiorAttr);
  int row = y1 + 2;
  for (const char* line = text;; ++row) {
    const char* end = std::strchr(line, '\n');
    std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    writeUtf8(x1 + 2, row, x2 - 2, line, length);
    if (!end) break;
    line = end + 1;
  }
  return true;
}
