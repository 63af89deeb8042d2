#pragma once

#include <cstdint>

#include "dialogs/SearchDialogBase.h"
#include "editing/InputLine.h"

// "SEARCH TEXT": a text field and five option boxes. Tab moves the focus
// between them; Enter, from either, closes the dialog and then sends the
// options, the text (at most 39 characters) and evFind for the reply target.
// The close box closes it without a result.
class SearchDialog : public SearchDialogBase {
 public:
  SearchDialog() = default;
  ~SearchDialog() override = default;

  void accept() override;
  using SearchDialogBase::open;
  int open(const char* initialText, uint16_t optionBits, const void* target) override;
  InputLine* field(int i) override { return i == 0 ? &textField : nullptr; }

  InputLine textField;
};

// Opens a search dialog. Without memory posts evError with
// kSearchDialogNoMemory and returns 0.
int createSearchDialog(const char* initialText, uint16_t optionBits, const void* target);
