#pragma once

#include "windows/Window.h"

// Closes whatever windows are still open, from the top down, and deletes
// them, as the program closes them; for the end of a test.
inline void closeOpenWindows() {
  while (windowRing.currentWindow) {
    Window* w = windowRing.currentWindow;
    w->close();
    delete w;
  }
}
