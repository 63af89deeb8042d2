#pragma once

#include <cstdint>

#include "windows/View.h"

// Frame styles: 0 double line, 1 single line.
constexpr uint8_t kDoubleFrame = 0;
constexpr uint8_t kSingleFrame = 1;

// The styles every new framed view copies: double while active, single
// while not.
constexpr uint8_t kDefaultActiveStyle = kDoubleFrame;
constexpr uint8_t kDefaultInactiveStyle = kSingleFrame;

// A view with a one-character border, drawn in activeStyle while the view is
// active and inactiveStyle while it is not. Activating or deactivating a
// hidden view changes only the flag; the frame is drawn when it is opened.
class FramedView : public View {
 public:
  FramedView();

  void activate() override;
  void deactivate() override;
  // On the frame rows (0 and the bottom one) in frameAttr, elsewhere in
  // interiorAttr.
  void writeText(int column, int row, const char* text) override;

  virtual void clearInterior();
  virtual void drawFrame();
  // Saves what lies under the rectangle, clears the interior, activates.
  virtual void open();
  // Puts back what lay under the view; whether it was shown.
  virtual bool close();
  // Moves a shown view to the new rectangle, clamped to the desktop's rows.
  // False for an empty rectangle (nothing changes) and when the new save
  // area cannot be had (the view is shown again where it was).
  [[nodiscard]] virtual bool moveResize(int newX1, int newY1, int newX2, int newY2);

  uint8_t activeStyle;
  uint8_t inactiveStyle;
  uint8_t frameAttr = 7;
  uint8_t interiorAttr = 7;
};
