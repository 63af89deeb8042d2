#include "core/EditorApplication.h"

#include <cstdio>

#include "windows/StatusLine.h"

#ifndef TIVA_VERSION
#error "TIVA_VERSION is set by the build"
#endif
#ifndef TIVA_CONTACT
#error "TIVA_CONTACT is set by the build"
#endif

const char* bannerText() {
  return "TIVA, the text editor, version " TIVA_VERSION
         "\n"
         "Bugs, questions? Internet: " TIVA_CONTACT "\n";
}

EditorApplication::EditorApplication() {
  std::fputs(bannerText(), stdout);
  // Out before the terminal is taken over, which goes to the terminal
  // directly.
  std::fflush(stdout);
}

void EditorApplication::handleEvent() {
  Application::handleEvent();
  // The application's commands come here: evNothing with no window open
  // enters the menu bar; evKey (F10), evWindow (the quit protocol),
  // evCommand, evInputDone, evFileChosen, evOpenFile and evOpenPattern.
}

void EditorApplication::run() {
  // The menus are built here, before the base status text.
  setStatusText(kBaseStatusText);
  Application::run();
}

void EditorApplication::init() {
  Application::init();
  quitting = 0;
}
