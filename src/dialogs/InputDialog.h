#pragma once

#include <cstdint>

#include "editing/InputLine.h"
#include "windows/Window.h"

// A prompt above a one-line field in a window of its own, modeless. Enter
// accepts: the dialog closes and the text follows in evInputDone. Closing the
// window (Esc, or its close box) abandons: the destructor sends
// evInputCancelled. Each dialog ends with exactly one of the two.
//
// The dialog is the field and the window at once; the window part is its
// handler and its identity (self), and the field draws inside it.
class InputDialog : public InputLine, public Window {
 public:
  InputDialog() = default;
  // evInputCancelled unless accepted.
  ~InputDialog() override;

  // The window's frame, and the hardware cursor at the field's cursor.
  void activate() override;
  void deactivate() override;
  void handleEvent() override { handleWindowEvent(); }
  // The window and its field together.
  void shiftBy(int dx, int dy) override {
    Window::shiftBy(dx, dy);
    InputLine::shiftBy(dx, dy);
  }

  // The window's own events first (close box, close requests), then keys:
  // Enter accepts, Esc asks the window to close, every other key goes to the
  // field.
  virtual void handleWindowEvent();
  virtual void accept();
  using Window::open;
  // Rows 10 to 13, width + 5 columns around kBoxCentreColumn; returns 0 when the
  // save area cannot be had.
  [[nodiscard]] virtual int open(const char* prompt, const char* initialText, int width, uint16_t value);

  uint16_t accepted = 0;
  uint16_t replyValue = 0;
};

// Opens an input dialog; its text arrives later with evInputDone (value
// replyValue, param the shared result buffer: copy the text before another
// input dialog is accepted). Returns 0 when the dialog cannot be had: without
// memory for it nothing is posted, without memory for its save area it sends
// evInputCancelled.
int inputDialog(const char* prompt, const char* initialText, int width, uint16_t replyValue);
