#pragma once

#include <optional>

#include "core/KeyboardPoller.h"
#include "core/MousePoller.h"
#include "editwin/ClipboardWindow.h"
#include "filedialog/FileDialog.h"
#include "menus/MenuBar.h"
#include "screen/Screen.h"
#include "syntax/SyntaxSet.h"
#include "windows/ClockView.h"

// The objects that live for the whole run, built in one place in the order
// the handler chain needs (so every pass visits the pollers before the clock
// and the menu bar last) and destroyed in that same order, menu bar first and
// keyboard poller last. None of the first four draws or reads the palette
// while it is built. The console must be active before they are built.
//
// The state these objects and every other part share is grouped, one object
// per group, in the library that owns it: dispatch (core/Dispatch.h: the
// queue, the handler chain, the current event), screenState with the palette
// (screen/Screen.h), windowRing (windows/WindowRing.h: the open windows and
// the pointers to the objects built here) and statusLine (the hints). They
// are not members here because they must outlive these objects at both ends:
// each handler links itself into the chain as it is built, and a hint or a
// window may be pushed or opened before them (by a test) and unlinked after
// them. So they have static storage with constant initialisation, which
// leaves no order of initialisation open; the Screen built here fills in the
// screen state, and each has one reset with which the tests start clean.
class GlobalObjects {
 public:
  GlobalObjects();
  ~GlobalObjects();
  GlobalObjects(const GlobalObjects&) = delete;
  GlobalObjects& operator=(const GlobalObjects&) = delete;

 private:
  std::optional<MenuBar> menuBar;            // 1. the oldest handler: sees keys last
  std::optional<ClipboardWindow> clipboard;  // 2. hidden
  std::optional<FileDialog> fileDialog;      // 3. not open
  std::optional<ClockView> clock;            // 4. inactive
  std::optional<Screen> screen;              // 5. display detection
  std::optional<MousePoller> mousePoller;
  std::optional<KeyboardPoller> keyboardPoller;
  // The syntax rules every view colours by, read from their standard places
  // (the user's, TIVA's own, nano's) as the program starts.
  std::optional<SyntaxSet> syntaxSet;
};
