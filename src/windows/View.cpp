/*
 * Ties a view's rectangle to the screen routines; saveUnder must have filled saveArea before
 * restoreUnder or swapUnder uses it.
 */
#include "windows/View.h"

#include "screen/Screen.h"

void View::restoreUnder() { restoreRect(x1, y1, saveArea); }

bool View::setBounds(int newX1, int newY1, int newX2, int newY2) {
  x1 = static_cast<int16_t>(newX1);
  y1 = static_cast<int16_t>(newY1);
  x2 = static_cast<int16_t>(newX2);
  y2 = static_cast<int16_t>(newY2);
  return true;
}

void View::swapUnder() { swapRect(x1, y1, saveArea); }

void View::saveUnder() { saveRect(x1, y1, x2, y2, saveArea); }

void View::writeText(int column, int row, const char* text) {
  writeString(x1 + column, y1 + row, x2 - 1, text);
}

void View::releaseSaveArea() {
  // An area without the flag is left alone, and clearing the flag makes a second call harmless.
  if (!(flags & kViewOwnsSaveArea)) return;
  flags &= ~kViewOwnsSaveArea;
  freeSaveArea(saveArea);
  saveArea = nullptr;
}
