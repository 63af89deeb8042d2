/*
 * Turns a matching key, or a mouse release over a label, into one queued event. place stores the
 * event and activates the handler; from then on a key goes through press, which flashes the label
 * and fires, while the mouse paints it pressed on the way down and fires on release. draw also
 * measures the width that covers tests positions against.
 */
#include "dialogs/Button.h"

#include "core/EventQueue.h"
#include "platform/Console.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

// How long a label shows pressed after its key was typed.
constexpr int kPressedMilliseconds = 100;

}  // namespace

Button::Button(Window* shownIn)
    : normalColour(attr(palette.cyan, palette.blue)),
      pressedColour(attr(palette.cyan, palette.yellow)),
      focusedColour(attr(palette.green, palette.white)),
      window(shownIn) {}

void Button::setColours(uint8_t normal, uint8_t pressed) {
  normalColour = normal;
  pressedColour = pressed;
}

bool Button::place(int column, int row, const char* text, uint16_t keyWord, uint8_t letter, int16_t code,
                   uint16_t value, uintptr_t param) {
  x = static_cast<int16_t>(column);
  y = static_cast<int16_t>(row);
  label = text ? text : "";
  key = keyWord;
  hotLetter = letter;
  eventCode = code;
  eventValue = value;
  eventParam = param;
  // The window has to be current and active by now: otherwise draw returns early and width stays
  // as it was, 0 on a first placing, so no click is covered.
  draw(restingColour());
  activate();
  return true;
}

void Button::handleEvent() {
  switch (dispatch.currentEvent.code) {
    case evKey:
      if (pressedBy(dispatch.currentEvent.value)) press();
      return;
    case evMouseDown:
      if (covers(dispatch.currentEvent.param)) {
        draw(pressedColour);
      } else if (shownPressed) {
        // Button-down events repeat while the button is held, so dragging off the label brings it
        // back to rest here.
        draw(restingColour());
      }
      return;
    case evMouseUp:
      if (!covers(dispatch.currentEvent.param)) return;
      draw(restingColour());
      fire();
      return;
    default:
      return;
  }
}

void Button::press() {
  draw(pressedColour);
  if (Console* console = activeConsole()) {
    // The pressed look must reach the terminal before the pause.
    console->flush();
    console->delay(kPressedMilliseconds);
  }
  draw(restingColour());
  fire();
}

void Button::setFocused(bool on) {
  focused = on;
  draw(restingColour());
}

bool Button::pressedBy(uint16_t keyWord) const {
  if (keyWord == key) return true;
  uint8_t character = static_cast<uint8_t>(keyWord & 0xFF);
  // A key without a character has 0 in its low byte and can match only by its whole key word.
  if (hotLetter == 0 || character == 0) return false;
  // Hot letter 'O' takes both 'O' and 'o'; hot letter 'o' takes only 'o'.
  return character == hotLetter ||
         (hotLetter >= 'A' && hotLetter <= 'Z' && asciiUpper(character) == hotLetter);
}

bool Button::covers(uintptr_t position) const {
  int column = positionColumn(position);
  // The right end is exclusive: x 10 and width 4 cover columns 10 to 13.
  return positionRow(position) == y && column >= x && column < x + width;
}

void Button::draw(uint8_t colour) {
  // Behind another window (or under the menu) the label's cells are not the
  // button's; the width measured when it was placed stays.
  if (window && (window != windowRing.currentWindow || !window->isActive())) return;
  width = static_cast<int16_t>(printMarked(x, y, label, colour));
  // When the pressed and resting colours are equal the label counts as resting, so clicks
  // elsewhere do not redraw it.
  shownPressed = colour == pressedColour && colour != restingColour();
}

void Button::fire() { postOrDrop(eventCode, eventValue, eventParam); }
