#include "windows/FramedView.h"

#include "platform/Geometry.h"
#include "screen/Screen.h"

namespace {

// Per style: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left.
constexpr uint8_t kFrameCharacters[2][8] = {
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},
};

}  // namespace

FramedView::FramedView() : activeStyle(kDefaultActiveStyle), inactiveStyle(kDefaultInactiveStyle) {}

void FramedView::activate() {
  if (isActive()) return;
  active = 1;
  if (flags & kViewShown) drawFrame();
}

void FramedView::deactivate() {
  if (!isActive()) return;
  active = 0;
  if (flags & kViewShown) drawFrame();
}

void FramedView::writeText(int column, int row, const char* text) {
  setTextAttr(row == 0 || row == y2 - y1 ? frameAttr : interiorAttr);
  View::writeText(column, row, text);
}

void FramedView::clearInterior() {
  if (y1 + 1 <= y2 - 1) clearRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, 0, interiorAttr);
}

void FramedView::drawFrame() {
  uint8_t style = isActive() ? activeStyle : inactiveStyle;
  const uint8_t* c = kFrameCharacters[style > 1 ? 1 : style];
  setTextAttr(frameAttr);
  putCharAt(x1, y1, c[0]);
  putCharAt(x2, y1, c[2]);
  putCharAt(x2, y2, c[4]);
  putCharAt(x1, y2, c[6]);
  for (int column = x1 + 1; column <= x2 - 1; ++column) {
    putCharAt(column, y1, c[1]);
    putCharAt(column, y2, c[5]);
  }
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    putCharAt(x1, row, c[7]);
    putCharAt(x2, row, c[3]);
  }
}

void FramedView::open() {
  flags |= kViewShown;
  saveUnder();
  clearInterior();
  activate();
}

bool FramedView::close() {
  if (!(flags & kViewShown)) return false;
  flags &= ~kViewShown;
  deactivate();
  restoreUnder();
  return true;
}

bool FramedView::moveResize(int newX1, int newY1, int newX2, int newY2) {
  if (newX1 >= newX2 || newY1 >= newY2) return false;
  if (newX1 < 0) newX1 = 0;
  // The menu bar's and the status line's rows are not the views' to take.
  if (newY1 < desktopTop()) newY1 = desktopTop();
  if (newX2 > rightColumn()) newX2 = rightColumn();
  if (newY2 > desktopBottom()) newY2 = desktopBottom();
  // A rectangle that lies wholly off the window area is empty once clamped;
  // saving it would write a save area with a negative size.
  if (newX1 >= newX2 || newY1 >= newY2) return false;

  uint8_t* oldArea = saveArea;
  bool ownedOldArea = flags & kViewOwnsSaveArea;
  close();
  if (setBounds(newX1, newY1, newX2, newY2)) {
    // Only a setBounds that allocated replaced the area; a plain view keeps
    // using the one it has.
    if (ownedOldArea && oldArea != saveArea) freeSaveArea(oldArea);
    open();
    return true;
  }
  saveArea = oldArea;
  open();
  return false;
}
