#pragma once

#include <cstdint>
#include <ctime>

#include "core/EventHandler.h"
#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/WindowRing.h"

// The clock's width: the 24 characters of the C library's time text.
constexpr int kClockWidth = 24;

// The date and time at the right end of the menu bar row. Not a view: it
// keeps the kClockWidth cells it covers in a save area of its own and gives them back
// when it is hidden. It is active exactly while shown, and refreshes itself
// on every 500th idle pass.
class ClockView : public EventHandler {
 public:
  ClockView();
  ~ClockView() override = default;

  void handleEvent() override;
  virtual void update();
  virtual void hide();
  virtual void show();
  virtual void toggle();

  time_t lastTime = 0;
  SaveAreaOf<kClockWidth, 1> saveArea;
  // The left column, taken from the screen's width each time it is shown.
  int16_t column = static_cast<int16_t>(screenWidth() - kClockWidth);
  int16_t shown = 0;
};

// The one clock is windowRing.clock, built with the other global objects;
// its idle passes are counted in windowRing.idleCount.

// The Date & time command.
void toggleClock();
