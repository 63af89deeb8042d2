#include "windows/Window.h"

#include <cstring>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"

constinit WindowRing windowRing;

namespace {

constexpr uint8_t kCloseMark = 0xF7;

// Serial numbers handed out so far; 0 is no window's.
uint64_t windowsMade = 0;
constexpr uint16_t kLeftButton = 1;

// The shared part of Next and Previous: the ring is rotated with every
// window off the screen, so that restacking is a plain change of the top.
void rotateRing(bool forward) {
  if (!windowRing.currentWindow || windowRing.currentWindow->next == windowRing.currentWindow) return;
  windowRing.currentWindow->deactivate();
  peelWindows();
  windowRing.currentWindow = forward ? windowRing.currentWindow->next : windowRing.currentWindow->prev;
  repaintWindows();
  windowRing.currentWindow->activate();
}

}  // namespace

Window::Window() : self(this), serial(++windowsMade) {}

Window::~Window() { releaseSaveArea(); }

void Window::handleEvent() {
  if (dispatch.currentEvent.code == evWindow && dispatch.currentEvent.param == paramOf(self)) {
    if (dispatch.currentEvent.value == wvCloseNow) {
      closeNow();
    } else if (dispatch.currentEvent.value == wvCloseRequest) {
      closeRequest();
    }
    // closeNow may have run by now, so the object must not be touched on the way out.
    return;
  }
  if (dispatch.currentEvent.code == evMouseUp && (dispatch.currentEvent.value & 0xFF) == kLeftButton &&
      closeBoxColumn >= 0 && closeBoxRow >= 0 &&
      positionColumn(dispatch.currentEvent.param) == closeBoxColumn &&
      positionRow(dispatch.currentEvent.param) == closeBoxRow) {
    // Queued, so the close happens in the branch above on a later event; ZoomWindow::handleEvent
    // still uses the object after passing a mouse event here.
    postOrDrop(evWindow, wvCloseRequest, self);
  }
}

bool Window::setBounds(int newX1, int newY1, int newX2, int newY2) {
  uint8_t* area = allocSaveArea(newX1, newY1, newX2, newY2);
  if (!area) return false;
  saveArea = area;
  View::setBounds(newX1, newY1, newX2, newY2);
  flags |= kViewOwnsSaveArea;
  return true;
}

void Window::drawFrame() {
  FramedView::drawFrame();
  // A title (a file name: UTF-8 where it is valid) is centred by its cells.
  int width = x2 - x1 + 1;
  int length = textWidth(title, std::strlen(title));
  if (length > width) length = width;
  // For columns 20 to 60 and a title 3 cells wide this gives 40 - 1 = 39.
  int start = (x1 + x2) / 2 - length / 2;
  // A title that fills an even width can round one too far left: columns 0 to 9 with length 10
  // give 4 - 5 = -1.
  if (start < x1) start = x1;
  setTextAttr(frameAttr);
  writeUtf8(start, y1, x2 - 1, title);

  closeBoxColumn = static_cast<int16_t>(x1 + 3);
  closeBoxRow = y1;
  setTextAttr(attr(palette.blue, palette.lightGreen));
  putCharAt(x1 + 2, y1, '(');
  setTextAttr(attr(palette.blue, palette.lightRed));
  putCharAt(x1 + 3, y1, kCloseMark);
  setTextAttr(attr(palette.blue, palette.lightGreen));
  putCharAt(x1 + 4, y1, ')');
}

void Window::open() {
  if (windowRing.currentWindow) windowRing.currentWindow->deactivate();
  FramedView::open();
  ringInsert(this);
}

bool Window::close() {
  // A hidden window is not in the ring, and its links mean nothing.
  if (!(flags & kViewShown)) return false;
  bool wasCurrent = windowRing.currentWindow == this;
  ringRemove(this);
  bool wasShown = FramedView::close();
  if (wasCurrent && windowRing.currentWindow) windowRing.currentWindow->activate();
  return wasShown;
}

void Window::fillRow(int row, uint8_t character, uint8_t attribute) {
  setTextAttr(attribute);
  for (int column = x1 + 1; column <= x2 - 1; ++column) putCharAt(column, y1 + row, character);
}

void Window::closeNow() {
  postOrDrop(evWindow, wvClosed, self);
  close();
  retire(this);
}

bool Window::closeRequest() {
  closeNow();
  return true;
}

bool Window::select() {
  if (windowRing.currentWindow == this) return true;
  if (windowRing.currentWindow) windowRing.currentWindow->deactivate();
  peelWindows();
  ringRemove(this);
  ringInsert(this);
  repaintWindows();
  activate();
  return true;
}

void Window::setTitle(const char* newTitle) { title = newTitle ? newTitle : ""; }

WindowBounds Window::boundsAfterResize(int oldColumns, int oldRows) {
  // The boxes' offset from their layout places, before and now.
  int dx = boxColumnOffset() - (oldColumns - kLayoutColumns) / 2;
  int dy = boxRowOffset() - (oldRows - kLayoutRows) / 2;
  return keptInside({x1 + dx, y1 + dy, x2 + dx, y2 + dy});
}

void Window::shiftBy(int dx, int dy) {
  x1 = static_cast<int16_t>(x1 + dx);
  x2 = static_cast<int16_t>(x2 + dx);
  y1 = static_cast<int16_t>(y1 + dy);
  y2 = static_cast<int16_t>(y2 + dy);
  // Still -1 before the first drawFrame; shifting it then could turn it into a column that looks
  // valid.
  if (closeBoxColumn >= 0) {
    closeBoxColumn = static_cast<int16_t>(closeBoxColumn + dx);
    closeBoxRow = static_cast<int16_t>(closeBoxRow + dy);
  }
}

namespace {

// Moves [low, high] left of most, then right of least; with shrink, cuts
// what still lies beyond most.
void fit(int& low, int& high, int least, int most, bool shrink) {
  // With 0 to 79 allowed, 10 to 99 first becomes -10 to 79, then 0 to 89; shrink cuts that to 0 to
  // 79, and without it the size of 90 stays.
  if (high > most) {
    low -= high - most;
    high = most;
  }
  if (low < least) {
    high += least - low;
    low = least;
  }
  if (shrink && high > most) high = most;
}

// The same size, moved as far inside as it fits.
WindowBounds movedInside(WindowBounds b) {
  fit(b.x1, b.x2, 0, rightColumn(), false);
  fit(b.y1, b.y2, desktopTop(), desktopBottom(), false);
  return b;
}

}  // namespace

WindowBounds keptInside(WindowBounds b) {
  fit(b.x1, b.x2, 0, rightColumn(), true);
  fit(b.y1, b.y2, desktopTop(), desktopBottom(), true);
  return b;
}

Window* windowAt(int column, int row) {
  if (!windowRing.currentWindow) return nullptr;
  Window* w = windowRing.currentWindow;
  do {
    if (w->covers(column, row)) return w;
    w = w->next;
  } while (w != windowRing.currentWindow);
  return nullptr;
}

void relayoutWindows(int oldColumns, int oldRows, bool redrawAll) {
  if (!windowRing.currentWindow) return;
  Window* bottom = windowRing.currentWindow->prev;
  Window* w = bottom;
  do {
    WindowBounds b = w->boundsAfterResize(oldColumns, oldRows);
    bool sameSize = b.x2 - b.x1 == w->x2 - w->x1 && b.y2 - b.y1 == w->y2 - w->y1;
    if ((sameSize && !redrawAll) || !w->redrawAt(b)) {
      // Without a new area the window keeps its size, kept inside as far as
      // it fits.
      if (!sameSize) b = movedInside({b.x1, b.y1, b.x1 + w->x2 - w->x1, b.y1 + w->y2 - w->y1});
      int dx = b.x1 - w->x1, dy = b.y1 - w->y1;
      w->shiftBy(dx, dy);
      w->swapUnder();
      if (w == windowRing.currentWindow) {
        // The hardware cursor stands in the top window (in its text or
        // field) and moves with it.
        int column = 0, row = 0;
        getCursor(column, row);
        setCursor(column + dx, row + dy);
      }
    }
    w = w->prev;
  } while (w != bottom);
}

void ringInsert(Window* w) {
  if (Window* c = windowRing.currentWindow) {
    w->next = c;
    w->prev = c->prev;
    // Must come before c->prev changes, as it reaches the bottom window through it; in a ring of
    // one that is c itself.
    c->prev->next = w;
    c->prev = w;
  } else {
    w->next = w->prev = w;
  }
  windowRing.currentWindow = w;
}

void ringRemove(Window* w) {
  if (w == windowRing.currentWindow && w->next == w) {
    windowRing.currentWindow = nullptr;
    return;
  }
  w->next->prev = w->prev;
  w->prev->next = w->next;
  if (w == windowRing.currentWindow) windowRing.currentWindow = w->next;
}

void peelWindows() {
  if (!windowRing.currentWindow) return;
  Window* w = windowRing.currentWindow;
  do {
    // Everything above w is already off, so the exchange captures its whole picture and uncovers
    // what lay below.
    w->swapUnder();
    w = w->next;
  } while (w != windowRing.currentWindow);
}

void repaintWindows() {
  if (!windowRing.currentWindow) return;
  Window* bottom = windowRing.currentWindow->prev;
  Window* w = bottom;
  do {
    // The same exchange puts the picture back and saves the cells beneath, lower windows included;
    // hence the bottom goes first.
    w->swapUnder();
    w = w->prev;
  } while (w != bottom);
}

void nextWindow() { rotateRing(true); }

void previousWindow() { rotateRing(false); }

void closeCurrentWindow() {
  if (windowRing.currentWindow) postOrDrop(evWindow, wvCloseRequest, windowRing.currentWindow->self);
}
