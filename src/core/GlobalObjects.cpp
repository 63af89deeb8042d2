/*
 * Builds the program-wide objects in a fixed order and destroys them in that same order, not in
 * reverse.
 */
#include "core/GlobalObjects.h"

GlobalObjects::GlobalObjects() {
  menuBar.emplace();
  clipboard.emplace();
  fileDialog.emplace();
  clock.emplace();
  theClock = &*clock;
  screen.emplace();
  mousePoller.emplace();
  keyboardPoller.emplace();
}

GlobalObjects::~GlobalObjects() {
  menuBar.reset();
  clipboard.reset();
  fileDialog.reset();
  // Cleared before the clock goes, so that it is not left dangling.
  theClock = nullptr;
  clock.reset();
  screen.reset();
  mousePoller.reset();
  keyboardPoller.reset();
}
