#include "windows/Desktop.h"

#include "core/EventQueue.h"
#include "core/Mouse.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/KeyWait.h"
#include "windows/Window.h"

namespace {

constexpr uint8_t kPattern = 0xB1;
constexpr uint16_t kLeftButton = 1;

void readCursor(int16_t& x, int16_t& y) {
  int column = 0;
  int row = 0;
  getCursor(column, row);
  x = static_cast<int16_t>(column);
  y = static_cast<int16_t>(row);
}

}  // namespace

Desktop::~Desktop() {
  if (saveArea) restoreUnder();
  restoreUserCursor();
  releaseSaveArea();
}

void Desktop::handleEvent() {
  switch (dispatch.currentEvent.code) {
    case evUserScreen:
      showUserScreen();
      break;
    case evShellBegin:
      toUserScreen();
      postOrDrop(evShellRun, dispatch.currentEvent.value, dispatch.currentEvent.param);
      break;
    case evShellEnd:
      toAppScreen();
      break;
    case evMouseDown:
    case evMouseWheel:
      mouseToWindow();
      break;
    default:
      break;
  }
}

bool Desktop::setBounds(int newX1, int newY1, int newX2, int newY2) {
  uint8_t* area = allocSaveArea(newX1, newY1, newX2, newY2);
  if (!area) return false;
  releaseSaveArea();
  saveArea = area;
  flags |= kViewOwnsSaveArea;
  View::setBounds(newX1, newY1, newX2, newY2);
  return true;
}

void Desktop::resize() {
  uint8_t* oldArea = saveArea;
  bool owned = flags & kViewOwnsSaveArea;
  flags &= ~kViewOwnsSaveArea;
  // The user screen keeps its top-left part: it goes through the new screen
  // memory, which is repainted afterwards in any case.
  if (oldArea) restoreRect(0, 0, oldArea);
  if (setBounds(0, 0, rightColumn(), bottomRow())) {
    saveUnder();
    if (owned) freeSaveArea(oldArea);
  } else if (owned) {
    // Without memory the old area stays, and shows what fits of it.
    flags |= kViewOwnsSaveArea;
  }
  paintBackground();
}

void Desktop::toUserScreen() {
  readCursor(appCursorX, appCursorY);
  appCursorShape = static_cast<int16_t>(getCursorShape());
  Console* console = activeConsole();
  // The terminal keeps showing the application's screen on its own while
  // the user screen is up, so it must be complete before we leave it.
  if (console) console->flush();
  mouseHide();
  swapUnder();
  userScreenShown = 1;
  restoreUserCursor();
  setCursorShape(kCursorNormal);
  if (console) console->toUserScreen();
}

void Desktop::toAppScreen() {
  readCursor(userCursorX, userCursorY);
  swapUnder();
  userScreenShown = 0;
  mouseShow();
  setCursor(appCursorX, appCursorY);
  setCursorShape(appCursorShape);
  if (Console* console = activeConsole()) console->toAppScreen();
}

void Desktop::mouseToWindow() {
  // Only while the current window has the keyboard: in the menu, its bar
  // and boxes take the mouse.
  if (!windowRing.currentWindow || !windowRing.currentWindow->isActive()) return;
  int column = positionColumn(dispatch.currentEvent.param);
  int row = positionRow(dispatch.currentEvent.param);
  Window* w = windowAt(column, row);
  if (!w || w == windowRing.currentWindow) return;
  if (dispatch.currentEvent.code == evMouseWheel) {
    if (!w->scrollsByWheel()) return;
  } else if ((dispatch.currentEvent.value & 0xFF) != kLeftButton ||
             !(dispatch.currentEvent.value & kMousePressed)) {
    return;
  }
  // The current window has seen the event and passed it by; the window
  // brought to the front takes it as its own. A window built before the
  // desktop (the clipboard's) comes after it in the chain and sees the event
  // again: by then the wheel has no turn left and the press is a held button.
  w->select();
  w->handleEvent();
  if (dispatch.currentEvent.code == evMouseWheel) {
    dispatch.currentEvent.value = 0;
  } else {
    dispatch.currentEvent.value &= static_cast<uint16_t>(~kMousePressed);
  }
}

void Desktop::restoreUserCursor() { setCursor(userCursorX, userCursorY); }

void Desktop::showUserScreen() {
  toUserScreen();
  waitForKey(false);
  toAppScreen();
}

void Desktop::paintBackground() {
  clearRect(0, 0, rightColumn(), bottomRow(), 0, 7);
  setTextAttr(attr(palette.lightGray, palette.blue));
  for (int row = desktopTop(); row <= desktopBottom(); ++row) {
    gotoXY(0, row);
    for (int column = 0; column < screenWidth(); ++column) putChar(kPattern);
  }
}

bool Desktop::init() {
  if (!setBounds(0, 0, rightColumn(), bottomRow())) return false;
  readCursor(userCursorX, userCursorY);
  saveUnder();
  paintBackground();
  activate();
  return true;
}
