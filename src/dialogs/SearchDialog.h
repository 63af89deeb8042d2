#pragma once

#include <cstdint>

#include "dialogs/SearchDialogBase.h"
#include "editing/InputLine.h"

// "SEARCH TEXT": a text field and five option boxes. Tab moves the focus
// between them; Enter, from either, closes the dialog and gives the options
// and the text (at most 39 characters) to the asker, with no replacement.
// The close box closes it without a result.
class SearchDialog : public SearchDialogBase {
 public:
  SearchDialog() = default;
  ~SearchDialog() override = default;

  using SearchDialogBase::open;
  bool open(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> requestReply) override;
  InputLine* field(int i) override { return i == 0 ? &textField : nullptr; }

  InputLine textField;
};

// Opens a search dialog. Without memory posts evError with
// kSearchDialogNoMemory and returns false.
bool createSearchDialog(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> reply);
