/*
 * Passes mouse calls to the active console while dispatch.mousePresent is set; mouseReset decides
 * that flag, so it has to run first.
 */
#include "core/Mouse.h"

#include "platform/Console.h"

namespace {

// The console's driver, or null when there is no mouse to talk to.
Console* mouseDriver() { return dispatch.mousePresent ? activeConsole() : nullptr; }

}  // namespace

bool mouseReset() {
  Console* console = activeConsole();
  // Set before the move below, which mouseDriver would otherwise turn into nothing.
  dispatch.mousePresent = console && console->mouseReset() ? 1 : 0;
  if (dispatch.mousePresent) mouseSetPosition(0, 0);
  return dispatch.mousePresent != 0;
}

void mouseShow() {
  if (Console* console = mouseDriver()) console->mouseShow();
}

void mouseHide() {
  if (Console* console = mouseDriver()) console->mouseHide();
}

void mouseSetPosition(int column, int row) {
  if (Console* console = mouseDriver()) {
    // The cast wraps before the scaling: column 10 gives 80, column 256 gives 0.
    console->mouseSetPosition(static_cast<uint8_t>(column) * 8, static_cast<uint8_t>(row) * 8);
  }
}
