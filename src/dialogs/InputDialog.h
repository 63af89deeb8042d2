#pragma once

#include <cstdint>

#include "editing/InputLine.h"
#include "windows/Reply.h"
#include "windows/Window.h"

// A prompt above a one-line field in a window of its own, modeless. Enter
// accepts: the dialog closes and gives the text to the asker through its
// reply. Closing the window (Esc, or its close box) abandons: nothing is
// answered.
//
// The dialog is the field and the window at once; the window part is its
// handler and its identity (self), and the field draws inside it.
class InputDialog : public InputLine, public Window {
 public:
  InputDialog() = default;
  ~InputDialog() override = default;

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
  // Rows 10 to 13, width + 5 columns around kBoxCentreColumn; returns false
  // when the save area cannot be had.
  [[nodiscard]] virtual bool open(const char* prompt, const char* initialText, int width,
                                  Reply<const char*> textReply);

  // Takes the text accepted, which lasts while the reply runs.
  Reply<const char*> reply;
};

// Opens an input dialog whose text goes to reply. Returns false, and nothing
// is shown or answered, when the dialog cannot be had.
bool inputDialog(const char* prompt, const char* initialText, int width, Reply<const char*> reply);
