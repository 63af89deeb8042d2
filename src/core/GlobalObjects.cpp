#include "core/GlobalObjects.h"

GlobalObjects::GlobalObjects() {
  clock.emplace();
  theClock = &*clock;
  screen.emplace();
  mousePoller.emplace();
  keyboardPoller.emplace();
}

GlobalObjects::~GlobalObjects() {
  theClock = nullptr;
  clock.reset();
  screen.reset();
  mousePoller.reset();
  keyboardPoller.reset();
}
