/*
 * Gives the shared search form its two-field shape; opening, key handling and the reply all run in
 * the base class.
 */
#include "dialogs/ReplaceDialog.h"

#include <new>

namespace {

const char* const fieldLabels[] = {"Search for:", "Replace with:"};

}  // namespace

bool ReplaceDialog::open(const char* initialText, uint16_t optionBits,
                         Reply<const SearchRequest&> requestReply) {
  // Top 7 and two fields put the first option box at 7 + 2 * 3 = 13.
  return openForm({7, "SEARCH/REPLACE TEXT", fieldLabels, kSearchOptionCount, searchOptionLabels, nullptr},
                  initialText, optionBits, requestReply);
}

bool createReplaceDialog(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> reply) {
  return openNewDialog(new (std::nothrow) ReplaceDialog, initialText, optionBits, reply);
}
