#include "core/GlobalObjects.h"

GlobalObjects::GlobalObjects() {
  menuBar.emplace();
  clock.emplace();
  theClock = &*clock;
  screen.emplace();
  mousePoller.emplace();
  keyboardPoller.emplace();
}

GlobalObjects::~GlobalObjects() {
  menuBar.reset();
  theClock = nullptr;
  clock.reset();
  screen.reset();
  mousePoller.reset();
  keyboardPoller.reset();
}
