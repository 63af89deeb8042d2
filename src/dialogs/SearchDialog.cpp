#include "dialogs/SearchDialog.h"

#include <new>

#include "core/EventQueue.h"
#include "view/TextView.h"

namespace {

const char* const fieldLabels[] = {"Search for:"};

// The text of the last search dialog accepted.
char searchBuffer[kSearchTextSize];

}  // namespace

void SearchDialog::accept() {
  char* const buffers[] = {searchBuffer};
  if (sendResults(buffers)) postOrDrop(evFind, 0, replyTarget);
}

int SearchDialog::open(const char* initialText, uint16_t optionBits, const void* target) {
  return openForm({8, "SEARCH TEXT", fieldLabels, kFindOptionCount, findOptionLabels, findOptionBits},
                  initialText, optionBits, target);
}

int createSearchDialog(const char* initialText, uint16_t optionBits, const void* target) {
  return openNewDialog(new (std::nothrow) SearchDialog, initialText, optionBits, target);
}
