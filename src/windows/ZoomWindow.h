#pragma once

#include <cstdint>

#include "windows/Window.h"

// A window that switches between its own rectangle and the whole area
// between the menu bar and the status line (command Zoom, or any button
// released on the zoom arrow). It remembers the rectangle it is not using;
// every zoom swaps the two. kViewZoomed is set while it uses the rectangle
// it got by zooming in.
class ZoomWindow : public Window {
 public:
  struct Bounds {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
  };

  void handleEvent() override;
  // The window's frame with a grip in the bottom-right corner and the zoom
  // arrow (up when not zoomed, down when zoomed).
  void drawFrame() override;
  // Also makes the whole area the next zoom target.
  void open() override;

  // False when the new save area cannot be had: the window stays as it
  // was and "Out of Memory!" is posted.
  virtual bool toggleZoom();
  // Edges on the desktop's right or bottom edge stay on it; a zoomed window
  // fills the new desktop and its own rectangle is kept inside.
  WindowBounds boundsAfterResize(int oldColumns, int oldRows) override;
  void shiftBy(int dx, int dy) override;

  int16_t zoomArrowColumn = -1;
  int16_t zoomArrowRow = -1;
  Bounds alternateBounds = desktopBounds();

 private:
  // The whole desktop, the rectangle a window zooms to.
  static Bounds desktopBounds();
};
