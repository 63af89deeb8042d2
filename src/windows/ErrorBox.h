#pragma once

#include <cstdint>

#include "platform/Geometry.h"
#include "screen/Screen.h"
#include "windows/Window.h"

// The modal box that shows one error message. It keeps what it covers in
// storage of its own, so it needs no heap and can report that memory is
// exhausted. It lives for one showError call, in the caller's storage.
class ErrorBox : public Window {
 public:
  // Closes the box (the window under it becomes current again).
  ~ErrorBox() override;

  // Makes the inner area the save area and saves the screen under the
  // rectangle at once. Never allocates, never fails.
  bool setBounds(int newX1, int newY1, int newX2, int newY2) override;
  // The window's frame with " ERROR " over its top-left corner.
  void drawFrame() override;

  // Opens the box in the middle of the screen with the message in it. A
  // message too long for the screen is cut at the box's right edge.
  virtual void presentError(const char* text);

  // Room for the largest box: 5 rows across the layout's width (the longest
  // message is cut to fit it on the smallest screen) and the header.
  SaveAreaOf<kLayoutColumns, 5> innerArea;
};

// Posts "Not enough memory!".
void reportNotEnoughMemory();
