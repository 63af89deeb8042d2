#pragma once

#include <cstdint>

#include "dialogs/CheckBoxGroup.h"
#include "editing/InputLine.h"
#include "windows/Reply.h"
#include "windows/Window.h"

// The message of both search dialogs when they cannot be opened.
inline constexpr char kSearchDialogNoMemory[] = "Out of memory";

// What a search dialog answers: its option bits and texts, each at most
// kSearchTextLength characters, lasting while the reply runs. replacement is
// null from the search dialog.
struct SearchRequest {
  uint16_t options = 0;
  const char* text = "";
  const char* replacement = nullptr;
};

// What the two search dialogs share: one or more input lines, two rows
// apart, each with its label on the row above it, over a group of option
// boxes that ends on the row above the bottom frame. The focus goes from
// each field to the next with Tab, from the last to the options and from the
// options back to the first field; Enter, from any of them, accepts: the
// dialog closes and gives its request to the asker through its reply. Esc
// and the close box close the dialog without a result.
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
  // Takes at most kSearchTextLength characters of each field's text (the
  // first is the search text, a second the replacement), closes the dialog
  // and gives the request to the asker.
  virtual void accept();
  using Window::open;
  // Returns false when the save area cannot be had.
  virtual bool open(const char* initialText, uint16_t optionBits,
                    Reply<const SearchRequest&> requestReply) = 0;

  virtual InputLine* field(int i) = 0;

  CheckBoxGroup options;
  uint16_t focus = 0;
  Reply<const SearchRequest&> reply;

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
  bool openForm(const Form& form, const char* initialText, uint16_t optionBits,
                Reply<const SearchRequest&> requestReply);

 private:
  int fieldCount();
  // Null while the options have the focus.
  InputLine* focusedField() { return field(focus); }
};

// Opens a newly created dialog, null when it could not be had. When it is
// null or cannot be opened, deletes it, posts evError with
// kSearchDialogNoMemory and returns false.
bool openNewDialog(SearchDialogBase* dialog, const char* initialText, uint16_t optionBits,
                   Reply<const SearchRequest&> reply);
