#include "app/Application.h"

#include <new>

#include "core/EventQueue.h"
#include "core/Progress.h"
#include "platform/Console.h"
#include "screen/Screen.h"
#include "windows/Desktop.h"
#include "windows/ErrorBox.h"
#include "windows/KeyWait.h"
#include "windows/StatusLine.h"

namespace {

constexpr char kPressAnyKey[] = "~PRESS ANY KEY TO CONTINUE~";

}  // namespace

Application::Application() { currentEvent.code = evNothing; }

Application::~Application() {
  delete desktop;
  desktop = nullptr;
  setCursorShape(kCursorNormal);
  if (Console* console = activeConsole()) console->giveBack();
}

void Application::handleEvent() {
  if (currentEvent.code == evError) {
    showError();
  } else if (currentEvent.code == evQuit) {
    stop();
  }
}

void Application::run() { EventLoop::run(); }

void Application::showError() {
  // In the call's own storage: this must work when the heap is exhausted.
  ErrorBox box;
  box.presentError(paramAs<const char>(currentEvent.param));
  pushStatus(kPressAnyKey);
  waitForKey(true);
  popStatus();
  box.close();
}

void Application::init() {
  setProgressShow(showStatusProgress);
  if (Console* console = activeConsole()) console->takeOver();
  setCursorShape(kCursorHidden);
  desktop = new (std::nothrow) Desktop;
  if (desktop) desktop->init();
}
