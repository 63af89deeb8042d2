#pragma once

#include <cstdint>

class ClockView;
class EditWindow;
class FileDialog;
class MenuBar;
class MenuBox;
class Window;

// Who is on the desktop: the ring of open windows, the edit windows' list,
// the open menu box, and the objects of the whole run that the code above
// reaches by pointer (the menu bar, the clock, the file dialog). The classes
// of the higher libraries are only named here: this library never uses them.
// It has static storage and constant initialisation; GlobalObjects sets the
// pointers to the objects it builds and clears them before it destroys them,
// and windows link themselves in and out as they open and close.
struct WindowRing {
  // The top of the ring; null when no window is open.
  Window* currentWindow = nullptr;
  // The most recently linked edit window, null when there is none.
  EditWindow* editWindowList = nullptr;
  // The innermost open menu box; null when none is open.
  MenuBox* currentMenuBox = nullptr;
  // The one menu bar, the one clock and the program's file dialog; null
  // while none exists.
  MenuBar* menuBar = nullptr;
  ClockView* clock = nullptr;
  FileDialog* fileDialog = nullptr;
  // Idle passes seen by the clock since start.
  int16_t idleCount = 0;
  // Whether edit windows show the cursor position; shared by all.
  uint8_t positionDisplay = 1;

  // Back to an empty desktop. Only with no window, box or global object
  // alive that still counts on being linked.
  void reset() { *this = WindowRing{}; }
};

extern WindowRing windowRing;
