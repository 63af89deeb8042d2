#pragma once

#include <cstdint>

#include "dialogs/SearchDialogBase.h"
#include "editing/InputLine.h"

// "SEARCH/REPLACE TEXT": a search field (empty at the start), a replacement
// field (with the caller's text) and six option boxes. Tab cycles the focus
// through the three; Enter, from any of them, closes the dialog and gives
// the options and both texts (at most 39 characters each) to the asker. The
// close box closes it without a result.
class ReplaceDialog : public SearchDialogBase {
 public:
  ReplaceDialog() = default;
  ~ReplaceDialog() override = default;

  using SearchDialogBase::open;
  bool open(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> requestReply) override;
  InputLine* field(int i) override {
    if (i == 0) return &searchField;
    if (i == 1) return &replacementField;
    return nullptr;
  }

  InputLine searchField;
  InputLine replacementField;
};

// Opens a replace dialog. Without memory posts evError with
// kSearchDialogNoMemory and returns false.
bool createReplaceDialog(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> reply);
