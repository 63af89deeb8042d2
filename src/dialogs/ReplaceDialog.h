#pragma once

#include <cstdint>

#include "dialogs/CheckBoxGroup.h"
#include "dialogs/SearchDialog.h"
#include "editing/InputLine.h"
#include "windows/Window.h"

// "SEARCH/REPLACE TEXT": a search field (empty at the start), a replacement
// field (with the caller's text) and five option boxes. Tab cycles the focus
// through the three; Enter, from any of them, closes the dialog and then
// sends the options, both texts (at most 39 characters each) and evReplace
// for the reply target. The close box closes it without a result.
class ReplaceDialog : public Window {
 public:
  ReplaceDialog() = default;
  ~ReplaceDialog() override = default;

  void handleEvent() override;
  void shiftBy(int dx, int dy) override {
    Window::shiftBy(dx, dy);
    searchField.shiftBy(dx, dy);
    replacementField.shiftBy(dx, dy);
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

  InputLine searchField;
  InputLine replacementField;
  CheckBoxGroup options;
  uint16_t focus = 0;  // 0 the search field, 1 the replacement field, 2 the options
  const void* replyTarget = nullptr;
  uint16_t accepted = 0;

 private:
  // Null while the options have the focus.
  InputLine* focusedField();
};

// Opens a replace dialog. Without memory posts evError with
// kSearchDialogNoMemory and returns 0.
int createReplaceDialog(const char* initialText, uint16_t optionBits, const void* target);
