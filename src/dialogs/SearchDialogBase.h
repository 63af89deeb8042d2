#pragma once

#include <cstdint>

#include "dialogs/CheckBoxGroup.h"
#include "editing/InputLine.h"
#include "windows/Window.h"

// The message of both search dialogs when they cannot be opened.
inline constexpr char kSearchDialogNoMemory[] = "Out of memory";

// What the two search dialogs share: one or more input lines, two rows
// apart, each with its label on the row above it, over a group of option
// boxes that ends on the row above the bottom frame. The focus goes from
// each field to the next with Tab, from the last to the options and from the
// options back to the first field; Enter, from any of them, accepts. Esc and
// the close box close the dialog without a result.
//
// focus is the index of the focused field, or the field count while the
// options have it. field(i) is null from the field count on.
class SearchDialogBase : public Window {
 public:
  // The window's own events first, then a paste for the focused field, then
  // keys: Esc, Tab, Enter, or the focused member's keys.
  void handleEvent() override;
  void shiftBy(int dx, int dy) override;
  // The hardware cursor follows the dialog: shown in the focused field while
  // the dialog is current, off when another window comes on top.
  void activate() override;
  void deactivate() override;

  virtual void nextField();
  virtual void accept() = 0;
  // Once accepted, the window that asked comes up as the dialog goes, so
  // that its results reach that window.
  void closeNow() override;
  using Window::open;
  // Returns 0 when the save area cannot be had.
  virtual int open(const char* initialText, uint16_t optionBits, const void* target) = 0;

  virtual InputLine* field(int i) = 0;

  CheckBoxGroup options;
  uint16_t focus = 0;
  const void* replyTarget = nullptr;
  uint16_t accepted = 0;

 protected:
  // How a dialog looks: the frame's top row (from the top of the centred
  // box), its title, its fields' labels, and its boxes' labels and bits
  // (null: box i is bit i).
  struct Form {
    int top;
    const char* title;
    const char* const* fieldLabels;
    int boxes;
    const char* const* labels;
    const uint8_t* boxBits;
  };
  // Opens the dialog in its form. The last field shows initialText, the
  // others start empty; the first has its own block colour.
  int openForm(const Form& form, const char* initialText, uint16_t optionBits, const void* target);
  // Keeps at most kSearchTextLength characters of each field's text in its
  // buffer (buffers[i] for field i, each kSearchTextSize bytes), posts
  // the close and, when the window that asked is still open, the options and
  // the search text. Returns 0 when that window is gone: the rest of the
  // results are for nobody then.
  int sendResults(char* const buffers[]);

 private:
  int fieldCount();
  // Null while the options have the focus.
  InputLine* focusedField() { return field(focus); }
};

// Opens a newly created dialog, null when it could not be had. When it is
// null or cannot be opened, deletes it, posts evError with
// kSearchDialogNoMemory and returns 0; otherwise returns 1.
int openNewDialog(SearchDialogBase* dialog, const char* initialText, uint16_t optionBits, const void* target);
