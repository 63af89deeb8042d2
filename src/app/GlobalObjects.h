#pragma once

#include <optional>

#include "core/KeyboardPoller.h"
#include "core/MousePoller.h"
#include "editwin/ClipboardWindow.h"
#include "filedialog/FileDialog.h"
#include "menus/MenuBar.h"
#include "screen/Screen.h"
#include "windows/ClockView.h"

// The objects that live for the whole run, built in one place in the order
// the handler chain needs (so every pass visits the pollers before the clock
// and the menu bar last) and destroyed in that same order, menu bar first and
// keyboard poller last. None of the first four draws or reads the palette
// while it is built. The console must be active before they are built.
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
};
