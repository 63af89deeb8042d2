#pragma once

#include <cstdint>

#include "core/EventHandler.h"

// Samples the mouse driver on every idle pass: evMouseDown (button bits,
// position) on each pass while a button is held, marked kMousePressed when a
// button went down since the last, one evMouseUp with the last buttons seen
// held when they are all released, and evMouseWheel for a turn of the wheel. A press and release
// that both fall between two idle passes is not seen. Resets the driver when
// built; active only when a mouse is present, for the whole run.
class MousePoller : public EventHandler {
 public:
  MousePoller();
  ~MousePoller() override;

  void handleEvent() override;

  uint8_t buttons = 0;  // bits seen on the last poll that found a button held; 0 when none
};
