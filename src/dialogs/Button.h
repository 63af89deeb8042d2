#pragma once

#include <cstdint>

#include "core/EventHandler.h"

class Window;

// A marked label at a fixed screen place that posts one event, given to it
// when it was placed, when it is pressed: by its key word, by its hot letter
// (a capital hot letter also takes its lower-case form), or by a left click
// released over the label. It is a handler of its own, independent of the
// window it is drawn in, and never consumes the key that presses it. Its
// label is painted only while that window is the active one, so a button
// pressed from behind another window does not show on that window.
class Button : public EventHandler {
 public:
  // Cyan/Blue, pressed Cyan/Yellow, focused Green/White; inactive until
  // placed. shownIn is the window the label is drawn in; null for a label on
  // the bare screen.
  explicit Button(Window* shownIn = nullptr);
  ~Button() override = default;

  void handleEvent() override;

  virtual void setColours(uint8_t normal, uint8_t pressed);
  // Moves the label's place with the window it is drawn in; draws nothing.
  void shiftBy(int dx, int dy) {
    x = static_cast<int16_t>(x + dx);
    y = static_cast<int16_t>(y + dy);
  }
  // Draws the label at (column, row) in the normal colour, keeps the number of
  // cells it took as the width, and activates the button. Returns true.
  virtual bool place(int column, int row, const char* text, uint16_t keyWord, uint8_t letter, int16_t code,
                     uint16_t value, uintptr_t param);
  // Shows the label pressed for a moment and posts the button's event, as
  // its key does.
  void press();
  // A focused button rests in the focus colour instead of the normal one;
  // the label is redrawn.
  void setFocused(bool on);

  uint8_t normalColour;
  uint8_t pressedColour;
  uint8_t focusedColour;
  bool focused = false;
  uint16_t key = 0;
  int16_t eventCode = 0;
  uint16_t eventValue = 0;
  uint8_t hotLetter = 0;
  const char* label = "";
  uintptr_t eventParam = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  // 1 while the label is drawn in the pressed colour. A mouse press elsewhere
  // only redraws a label that shows pressed, so that a button under another
  // window or a menu is not painted over it by clicks that do not concern it.
  uint8_t shownPressed = 0;
  Window* window;

 protected:
  // Whether the key word (or its character) presses this button.
  bool pressedBy(uint16_t keyWord) const;

 private:
  bool covers(uintptr_t position) const;
  uint8_t restingColour() const { return focused ? focusedColour : normalColour; }
  void draw(uint8_t colour);
  void fire();
};
