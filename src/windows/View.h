#pragma once

#include <cstdint>

#include "core/EventHandler.h"

// Bits of View::flags.
constexpr uint16_t kViewShown = 2;         // on the screen; the save area holds what it covers
constexpr uint16_t kViewOwnsSaveArea = 8;  // the save area was allocated for this view
constexpr uint16_t kViewZoomed = 16;       // using the rectangle it got by zooming in

// An event handler that owns a rectangle of the screen and the cells it
// covers. A view keeps no picture of itself: while it is shown, saveArea
// holds the cells underneath, and taking it away puts them back.
class View : public EventHandler {
 public:
  View() = default;
  // Neither closes the view nor frees its save area; see releaseSaveArea.
  ~View() override = default;

  virtual void restoreUnder();
  // Stores the rectangle; allocates nothing.
  virtual bool setBounds(int newX1, int newY1, int newX2, int newY2);
  virtual void swapUnder();
  virtual void saveUnder();
  // Text at (column, row) of the rectangle in the current attribute; it
  // never reaches the rightmost column.
  virtual void writeText(int column, int row, const char* text);

  // Frees the save area if it was allocated for this view.
  void releaseSaveArea();

  uint16_t flags = 0;
  // Large enough for the rectangle; supplied by the derived classes. Null
  // until then.
  uint8_t* saveArea = nullptr;
  // Inclusive, in screen columns and rows; a framed view's includes its frame.
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
};
