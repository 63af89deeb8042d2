#include "windows/ZoomWindow.h"

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "platform/Geometry.h"
#include "screen/Screen.h"

namespace {

constexpr uint8_t kGripBlock = 0xDB;
constexpr uint8_t kGripCorner = 0xD9;
constexpr uint8_t kArrowUp = 0x1E;
constexpr uint8_t kArrowDown = 0x1F;

}  // namespace

void ZoomWindow::handleEvent() {
  // A close request deletes the window inside Window::handleEvent, so nothing
  // of this object may be touched after such an event.
  if (dispatch.currentEvent.code == evWindow) {
    Window::handleEvent();
    return;
  }
  Window::handleEvent();
  if (dispatch.currentEvent.code == evZoom && dispatch.currentEvent.param == paramOf(self)) {
    toggleZoom();
  } else if (dispatch.currentEvent.code == evMouseUp && zoomArrowColumn >= 0 && zoomArrowRow >= 0 &&
             positionColumn(dispatch.currentEvent.param) == zoomArrowColumn &&
             positionRow(dispatch.currentEvent.param) == zoomArrowRow) {
    toggleZoom();
  }
}

void ZoomWindow::drawFrame() {
  Window::drawFrame();
  zoomArrowColumn = static_cast<int16_t>(x2 - 5);
  zoomArrowRow = y1;
  setTextAttr(attr(palette.blue, palette.lightGreen));
  putCharAt(x2 - 1, y2, kGripBlock);
  putChar(kGripCorner);
  putCharAt(x2, y2 - 1, kGripBlock);
  setTextAttr(attr(palette.lightGray, palette.lightBlue));
  putCharAt(x2 - 5, y1, flags & kViewZoomed ? kArrowDown : kArrowUp);
}

ZoomWindow::Bounds ZoomWindow::desktopBounds() {
  return {0, static_cast<int16_t>(desktopTop()), static_cast<int16_t>(rightColumn()),
          static_cast<int16_t>(desktopBottom())};
}

void ZoomWindow::open() {
  Window::open();
  alternateBounds = desktopBounds();
}

namespace {

WindowBounds followEdges(WindowBounds b, int oldColumns, int oldRows) {
  if (b.x2 == oldColumns - 1) b.x2 = rightColumn();
  // The old desktop's last row lay above the old status row.
  if (b.y2 == oldRows - 2) b.y2 = desktopBottom();
  return keptInside(b);
}

}  // namespace

WindowBounds ZoomWindow::boundsAfterResize(int oldColumns, int oldRows) {
  WindowBounds own = followEdges({x1, y1, x2, y2}, oldColumns, oldRows);
  if (!(flags & kViewZoomed)) {
    alternateBounds = desktopBounds();
    return own;
  }
  WindowBounds other = followEdges(
      {alternateBounds.x1, alternateBounds.y1, alternateBounds.x2, alternateBounds.y2}, oldColumns, oldRows);
  alternateBounds = {static_cast<int16_t>(other.x1), static_cast<int16_t>(other.y1),
                     static_cast<int16_t>(other.x2), static_cast<int16_t>(other.y2)};
  Bounds whole = desktopBounds();
  return {whole.x1, whole.y1, whole.x2, whole.y2};
}

void ZoomWindow::shiftBy(int dx, int dy) {
  Window::shiftBy(dx, dy);
  if (zoomArrowColumn >= 0) {
    zoomArrowColumn = static_cast<int16_t>(zoomArrowColumn + dx);
    zoomArrowRow = static_cast<int16_t>(zoomArrowRow + dy);
  }
}

bool ZoomWindow::toggleZoom() {
  Bounds old = {x1, y1, x2, y2};
  uint16_t oldFlags = flags;
  // Flipped before the move, so the frame the move draws shows the new arrow.
  flags ^= kViewZoomed;
  Bounds target = alternateBounds;
  if (moveResize(target.x1, target.y1, target.x2, target.y2)) {
    alternateBounds = old;
    return true;
  }
  flags = oldFlags;
  // The failed move has drawn the frame again with the flipped arrow; the
  // window is back at its old rectangle, so it must show its old arrow too.
  if (flags & kViewShown) drawFrame();
  postOrDrop(evError, 0, kOutOfMemory);
  return false;
}
