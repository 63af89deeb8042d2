#pragma once

#include <cstdint>

#include "windows/View.h"

// The view over the whole screen behind the windows. It keeps the screen the
// user had before the program started (the user screen) in its save area,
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

  // evUserScreen, evShellBegin, evShellEnd; and the mouse: the windows are
  // hit-tested from the top down, and a left press or a turn of the wheel
  // over a lower window (one that scrolls, for the wheel) brings it to the
  // front and hands it the event.
  void handleEvent() override;
  // Stores the bounds with a save area of their size; false without memory, and
  // nothing changes.
  bool setBounds(int newX1, int newY1, int newX2, int newY2) override;
  // Follows a change of the screen's size (screen memory already resized and
  // blank): the user screen keeps what fits, the background is painted.
  virtual void resize();

  virtual void toUserScreen();
  virtual void toAppScreen();
  virtual void restoreUserCursor();
  virtual void mouseToWindow();
  // The user screen until a key is pressed; the key is thrown away.
  virtual void showUserScreen();
  virtual void paintBackground();
  // Records the user's cursor, saves the whole screen, paints the
  // background and activates the desktop; false without memory for the save.
  [[nodiscard]] virtual bool init();

  int16_t userCursorX = 0;
  int16_t userCursorY = 0;
  // Where the application's cursor is, and its shape, while the user screen
  // is shown.
  int16_t appCursorX = 0;
  int16_t appCursorY = 0;
  int16_t appCursorShape = 0;
  // 1 from toUserScreen to toAppScreen: screen memory holds the user screen
  // and the save area the application's.
  int16_t userScreenShown = 0;
};
