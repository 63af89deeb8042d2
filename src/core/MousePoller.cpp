/*
 * Samples the mouse when no event is current and queues a wheel, press or release event by
 * comparing the buttons with those kept from earlier polls.
 */
#include "core/MousePoller.h"

#include "core/EventQueue.h"
#include "core/Mouse.h"
#include "platform/Console.h"

MousePoller::MousePoller() {
  if (mouseReset()) {
    mouseShow();
    activate();
  } else {
    deactivate();
  }
}

MousePoller::~MousePoller() {
  if (dispatch.mousePresent) mouseHide();
}

void MousePoller::handleEvent() {
  if (dispatch.currentEvent.code != evNothing) return;
  Console* console = activeConsole();
  if (!console) return;
  MouseState state = console->mouseState();
  uint8_t held = static_cast<uint8_t>(state.buttons & 0xFF);
  uintptr_t position = packPosition(state.x / 8, state.y / 8);
  if (state.wheel != 0) {
    // A wheel turn leaves the kept buttons alone, so a button change is compared on a later pass.
    postOrDrop(evMouseWheel, static_cast<uint16_t>(state.wheel), position);
  } else if (held) {
    uint16_t value = held;
    // Kept 1 and held 3 leave bit 2, a new press; kept 3 and held 1 leave nothing.
    if (held & ~buttons) value |= kMousePressed;
    buttons = held;
    postOrDrop(evMouseDown, value, position);
  } else if (buttons) {
    postOrDrop(evMouseUp, buttons, position);
    buttons = 0;
  }
}
