#include "windows/Desktop.h"

#include "core/EventQueue.h"
#include "core/Mouse.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/KeyWait.h"

namespace {

constexpr uint8_t kPattern = 0xB1;

// The whole screen and the header, outside the heap.
uint8_t screenSaveArea[kScreenBytes + 2];

void readCursor(int16_t& x, int16_t& y) {
  int column = 0;
  int row = 0;
  getCursor(column, row);
  x = static_cast<int16_t>(column);
  y = static_cast<int16_t>(row);
}

}  // namespace

Desktop::~Desktop() {
  restoreUnder();
  restoreUserCursor();
}

void Desktop::handleEvent() {
  switch (currentEvent.code) {
    case evUserScreen:
      showUserScreen();
      break;
    case evShellBegin:
      toUserScreen();
      postEvent(evShellRun, currentEvent.value, currentEvent.param);
      break;
    case evShellEnd:
      toAppScreen();
      break;
    default:
      break;
  }
}

int Desktop::setBounds(int newX1, int newY1, int newX2, int newY2) {
  View::setBounds(newX1, newY1, newX2, newY2);
  saveArea = screenSaveArea;
  return 1;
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
  restoreUserCursor();
  setCursorShape(kCursorNormal);
  if (console) console->toUserScreen();
}

void Desktop::toAppScreen() {
  readCursor(userCursorX, userCursorY);
  swapUnder();
  mouseShow();
  setCursor(appCursorX, appCursorY);
  setCursorShape(appCursorShape);
  if (Console* console = activeConsole()) console->toAppScreen();
}

void Desktop::restoreUserCursor() { setCursor(userCursorX, userCursorY); }

void Desktop::showUserScreen() {
  toUserScreen();
  waitForKey(false);
  toAppScreen();
}

void Desktop::paintBackground() {
  clearRect(0, 0, rightColumn(), bottomRow(), 0, 7);
  setTextAttr(attr(LightGray, Blue));
  for (int row = desktopTop(); row <= desktopBottom(); ++row) {
    gotoXY(0, row);
    for (int column = 0; column < screenWidth(); ++column) putChar(kPattern);
  }
}

void Desktop::init() {
  setBounds(0, 0, rightColumn(), bottomRow());
  readCursor(userCursorX, userCursorY);
  saveUnder();
  paintBackground();
  activate();
}
