/*
 * Builds the run-long objects in place and lends shared state plain pointers to the file dialog,
 * the clock and the syntax rules, each withdrawn before its object is destroyed.
 */
#include "app/GlobalObjects.h"

#include "view/SyntaxColouring.h"

GlobalObjects::GlobalObjects() {
  menuBar.emplace();
  clipboard.emplace();
  fileDialog.emplace();
  windowRing.fileDialog = &*fileDialog;
  clock.emplace();
  windowRing.clock = &*clock;
  screen.emplace();
  mousePoller.emplace();
  keyboardPoller.emplace();
  syntaxSet.emplace();
  syntaxSet->loadStandardPlaces();
  // Handed over only after loading, so the shared pointer starts with the rules already read.
  setSyntaxRules(&*syntaxSet);
}

GlobalObjects::~GlobalObjects() {
  menuBar.reset();
  clipboard.reset();
  windowRing.fileDialog = nullptr;
  fileDialog.reset();
  windowRing.clock = nullptr;
  clock.reset();
  screen.reset();
  mousePoller.reset();
  keyboardPoller.reset();
  setSyntaxRules(nullptr);
  syntaxSet.reset();
}
