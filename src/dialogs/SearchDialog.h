#pragma once

#include <cstdint>

#include "dialogs/CheckBoxGroup.h"
#include "editing/InputLine.h"
#include "windows/Window.h"

// The message of both search dialogs when they cannot be opened.
inline constexpr char kSearchDialogNoMemory[] = "Out of memory";

// "SEARCH TEXT": a text field and four option boxes. Tab moves the focus
// between them; Enter, from either, closes the dialog and then sends the
// options, the text (at most 39 characters) and evFind for the reply target.
// The close box closes it without a result.
class SearchDialog : public Window {
 public:
  SearchDialog() = default;
  ~SearchDialog() override = default;

  // The window's own events first, then keys: Tab, Enter, or the focused
  // member's keys.
  void handleEvent() override;
  void shiftBy(int dx, int dy) override {
    Window::shiftBy(dx, dy);
    textField.shiftBy(dx, dy);
    options.shiftBy(dx, dy);
  }
  // The hardware cursor follows the dialog: shown in the focused field while
  // the dialog is current, off when another window comes on top.
  void activate() override;
  void deactivate() override;

  virtual void nextField();
  virtual void accept();
  // Once accepted, the window that asked comes up as the dialog goes, so
  // that its results reach that window.
  void closeNow() override;
  using Window::open;
  // Returns 0 when the save area cannot be had.
  virtual int open(const char* initialText, uint16_t optionBits, const void* target);

  InputLine textField;
  CheckBoxGroup options;
  uint16_t focus = 0;  // 0 the text field, 1 the options
  const void* replyTarget = nullptr;
  uint16_t accepted = 0;
};

// Opens a search dialog. Without memory posts evError with
// kSearchDialogNoMemory and returns 0.
int createSearchDialog(const char* initialText, uint16_t optionBits, const void* target);
