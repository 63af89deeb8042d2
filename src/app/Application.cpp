#include "app/Application.h"

#include <new>

#include "core/EventQueue.h"
#include "core/Progress.h"
#include "menus/MenuBar.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/ClockView.h"
#include "windows/Desktop.h"
#include "windows/ErrorBox.h"
#include "windows/KeyWait.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

constexpr char kPressAnyKey[] = "~PRESS ANY KEY TO CONTINUE~";

}  // namespace

Application::Application() { dispatch.currentEvent.code = evNothing; }

Application::~Application() {
  delete desktop;
  desktop = nullptr;
  setCursorShape(kCursorNormal);
  if (Console* console = activeConsole()) console->giveBack();
}

void Application::handleEvent() {
  if (dispatch.currentEvent.code == evError) {
    showError();
  } else if (dispatch.currentEvent.code == evQuit) {
    stop();
  }
}

void Application::run() { EventLoop::run(); }

void Application::showError() {
  // In the call's own storage: this must work when the heap is exhausted.
  ErrorBox box;
  box.presentError(paramAs<const char>(dispatch.currentEvent.param));
  pushStatus(kPressAnyKey);
  waitForKey(true);
  popStatus();
  box.close();
}

void Application::followTerminalSize() {
  Console* console = activeConsole();
  if (!console) return;
  // The user screen is up between a shell command's start and end: the
  // application's screen is relaid out when it is back.
  if (desktop && desktop->userScreenShown) return;
  int columns = console->terminalColumns();
  int rows = console->terminalRows();
  // The widths of characters changed: everything is drawn again at the size
  // the screen has.
  bool widthsChanged = console->widthsChanged();
  if (columns <= 0 || rows <= 0) {
    columns = screenWidth();
    rows = screenHeight();
  }
  if (columns == failedColumns && rows == failedRows && !widthsChanged) return;
  int oldColumns = screenWidth();
  int oldRows = screenHeight();
  // The menu's boxes and the clock are drawn over the windows and the bar;
  // they go first and come back last.
  if (windowRing.menuBar) windowRing.menuBar->beforeResize();
  bool clockShown = windowRing.clock && windowRing.clock->shown;
  if (clockShown) windowRing.clock->hide();
  peelWindows();
  try {
    console->resizeScreen(columns, rows);
    failedColumns = failedRows = 0;
  } catch (const std::bad_alloc&) {
    failedColumns = columns;
    failedRows = rows;
  }
  screenResized();
  if (desktop) desktop->resize();
  redrawStatusLine();
  relayoutWindows(oldColumns, oldRows, widthsChanged);
  // The bar's row lies above every window.
  if (windowRing.menuBar) windowRing.menuBar->afterResize();
  if (clockShown) {
    windowRing.clock->lastTime = 0;
    windowRing.clock->show();
    windowRing.clock->update();
  }
}

void Application::init() {
  setProgressShow(showStatusProgress);
  setProgressCountShow(showStatusCount);
  if (Console* console = activeConsole()) {
    console->takeOver();
    // The screen is the terminal's size from the start; the user screen
    // saved below is the console's at that size.
    if (console->screenNeedsResize()) {
      try {
        console->resizeScreen(console->terminalColumns(), console->terminalRows());
      } catch (const std::bad_alloc&) {
        // The screen stays at its size, shown at the terminal's top left.
      }
      screenResized();
    }
  }
  setCursorShape(kCursorHidden);
  desktop = new (std::nothrow) Desktop;
  if (desktop && !desktop->init()) {
    delete desktop;
    desktop = nullptr;
  }
}
