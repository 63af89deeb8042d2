#pragma once

#include "core/EventHandler.h"

class Desktop;

// The application object: it owns the desktop, shows every evError in the
// modal error box and ends the dispatch loop on evQuit. It also takes the
// console over for the run (at init) and gives it back when destroyed.
class Application : public EventLoop {
 public:
  Application();
  // Puts the user's screen and cursor back and gives the console back.
  ~Application() override;

  void handleEvent() override;
  void run() override;

  // The error box for the current evError, until a key is pressed. Nothing
  // is dispatched meanwhile, and the key is thrown away.
  virtual void showError();
  // Takes the console over, hides the cursor, saves the user's screen and
  // paints the desktop. Without memory for the desktop the program runs
  // without a background and without the user screen.
  virtual void init();
  // Relays the screen out at the terminal's size: the windows keep their
  // order and their text, fixed boxes move with the centre, windows on the
  // desktop's right or bottom edge stay on it.
  void followTerminalSize() override;

  // Created by init; null before, or when it could not be allocated.
  Desktop* desktop = nullptr;
  // The terminal size a relayout last failed for (no memory), not tried
  // again until the terminal changes size.
  int failedColumns = 0;
  int failedRows = 0;
};
