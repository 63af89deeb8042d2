#pragma once

#include "windows/Window.h"

// A window sized and centred to a multi-line text, which it prints. The base
// of the message and question boxes. Esc, while the box is current, asks it
// to close as its close box does.
class MessageWindow : public Window {
 public:
  ~MessageWindow() override = default;

  void handleEvent() override;

  // Opens the window around the text: as wide as its longest line (at least
  // minimumWidth) plus four columns, as high as its lines plus five rows,
  // centred on kBoxCentreColumn and on centreRow, moved up or down as far as
  // needed to stay between the menu bar and the status line. Lines are broken
  // at '\n' only; nothing is wrapped or clipped, so the caller keeps the text
  // small enough for the screen. Returns false when the save area cannot be had.
  [[nodiscard]] bool showText(int centreRow, int minimumWidth, const char* text);
};
