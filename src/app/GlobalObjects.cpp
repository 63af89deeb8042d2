#include "app/GlobalObjects.h"

GlobalObjects::GlobalObjects() {
  menuBar.emplace();
  clipboard.emplace();
  fileDialog.emplace();
  theFileDialog = &*fileDialog;
  clock.emplace();
  theClock = &*clock;
  screen.emplace();
  mousePoller.emplace();
  keyboardPoller.emplace();
}

GlobalObjects::~GlobalObjects() {
  menuBar.reset();
  clipboard.reset();
  theFileDialog = nullptr;
  fileDialog.reset();
  theClock = nullptr;
  clock.reset();
  screen.reset();
  mousePoller.reset();
  keyboardPoller.reset();
}
