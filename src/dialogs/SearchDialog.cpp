/*
 * Gives the shared search form its one-field shape; all behaviour after opening is the base
 * class's.
 */
#include "dialogs/SearchDialog.h"

#include <new>

namespace {

const char* const fieldLabels[] = {"Search for:"};

}  // namespace

bool SearchDialog::open(const char* initialText, uint16_t optionBits,
                        Reply<const SearchRequest&> requestReply) {
  // Top 8 and one field put the first option box at 8 + 2 * 2 = 12.
  return openForm({8, "SEARCH TEXT", fieldLabels, kFindOptionCount, findOptionLabels, findOptionBits},
                  initialText, optionBits, requestReply);
}

bool createSearchDialog(const char* initialText, uint16_t optionBits, Reply<const SearchRequest&> reply) {
  return openNewDialog(new (std::nothrow) SearchDialog, initialText, optionBits, reply);
}
