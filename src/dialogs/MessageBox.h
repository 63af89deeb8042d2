#pragma once

#include "dialogs/Button.h"
#include "dialogs/MessageWindow.h"

// A text with one Ok button. Ok (Enter or o), Esc and the close box all send
// the box a close request; it closes and deletes itself and sends nothing back.
class MessageBox : public MessageWindow {
 public:
  // The Ok button goes with the box.
  ~MessageBox() override = default;

  // Shows the text centred on row 12, at least five columns wide, with Ok on
  // the row after its last line. Returns false when the save area cannot be had.
  [[nodiscard]] virtual bool present(const char* text);
  void shiftBy(int dx, int dy) override {
    MessageWindow::shiftBy(dx, dy);
    ok.shiftBy(dx, dy);
  }

  Button ok{this};
};

// Shows a message box; false (and nothing shown or posted) without memory.
bool showMessage(const char* text);
