/*
 * Idle events drive the drawing, while show and hide bracket it by saving and restoring the cells
 * beneath.
 */
#include "windows/ClockView.h"

#include <cstring>

#include "core/EventQueue.h"
#include "platform/Console.h"
#include "screen/Screen.h"

ClockView::ClockView() = default;

void ClockView::handleEvent() {
  if (dispatch.currentEvent.code != evNothing) return;
  int16_t n = windowRing.idleCount;
  windowRing.idleCount = static_cast<int16_t>(n + 1);
  // Multiples of 500 trigger, starting with 0; where the 16-bit count wraps, 32500 is followed by
  // -32500, 536 passes later.
  if (n % 500 == 0) update();
}

void ClockView::update() {
  Console* console = activeConsole();
  time_t t = console ? console->now() : time(nullptr);
  if (t == lastTime) return;
  lastTime = t;
  // asctime_r gives the kClockWidth characters and a line end; the buffer's size is the
  // one the C library asks for.
  char text[26];
  struct tm local;
  if (!localtime_r(&t, &local) || !asctime_r(&local, text)) return;
  // Cuts off the line end at index 24.
  text[kClockWidth] = '\0';
  setTextAttr(attr(palette.cyan, palette.blue));
  writeString(column, menuRow(), rightColumn(), text);
  shown = 1;
}

void ClockView::show() {
  // A second save would capture the clock's own text as the background.
  if (shown) return;
  shown = 1;
  // On 80 columns this gives 56; hide restores at the same column.
  column = static_cast<int16_t>(screenWidth() - kClockWidth);
  saveRect(column, menuRow(), rightColumn(), menuRow(), saveArea);
  activate();
}

void ClockView::hide() {
  if (shown != 1) return;
  shown = 0;
  restoreRect(column, menuRow(), saveArea);
  deactivate();
}

void ClockView::toggle() {
  if (shown)
    hide();
  else
    show();
}

void toggleClock() {
  if (windowRing.clock) windowRing.clock->toggle();
}
