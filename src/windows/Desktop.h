#pragma once

#include <cstdint>

#include "windows/View.h"

// The view over the whole screen behind the windows. It keeps the screen the
// user had before the program started (the user screen) in a static buffer,
// paints the background pattern, and swaps the two screens for the User
// screen command and while a shell command runs. Exactly one exists, owned by
// the application, from its init to its destruction.
//
// On a terminal the user screen is the terminal's normal screen: switching
// to it also leaves the console's application screen, and switching back
// makes the console repaint everything.
class Desktop : public View {
 public:
  // Puts the user screen back for good, with its cursor.
  ~Desktop() override;

  // evUserScreen, evShellBegin, evShellEnd.
  void handleEvent() override;
  // Stores the bounds and uses the static buffer; never fails.
  int setBounds(int newX1, int newY1, int newX2, int newY2) override;

  virtual void toUserScreen();
  virtual void toAppScreen();
  virtual void restoreUserCursor();
  // The user screen until a key is pressed; the key is thrown away.
  virtual void showUserScreen();
  virtual void paintBackground();
  // Records the user's cursor, saves the whole screen, paints the
  // background and activates the desktop.
  virtual void init();

  int16_t userCursorX = 0;
  int16_t userCursorY = 0;
  // Where the application's cursor is, and its shape, while the user screen
  // is shown.
  int16_t appCursorX = 0;
  int16_t appCursorY = 0;
  int16_t appCursorShape = 0;
};
