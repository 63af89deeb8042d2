#pragma once

#include <cstdint>

#include "core/Application.h"

// The status line's base text for the whole run.
inline constexpr char kBaseStatusText[] = "|Alt-X| Exit |F10| Menu";

// The editor's application: the banner, the base status text, and the
// commands, the argument events and the quit protocol (to come with the menus
// and the edit windows; handleEvent and run mark where they go).
class EditorApplication : public Application {
 public:
  // Prints the banner to standard output while the terminal still shows the
  // user's own screen, so that it stays there after the program ends.
  EditorApplication();
  ~EditorApplication() override = default;

  void handleEvent() override;
  // Sets the base status text and runs the loop until evQuit.
  void run() override;
  void init() override;

  // 1 while Exit closes one window after the other.
  uint16_t quitting = 0;
};

// The two banner lines, each with its line end.
const char* bannerText();
