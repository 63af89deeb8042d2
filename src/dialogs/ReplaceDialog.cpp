#include "dialogs/ReplaceDialog.h"

#include <new>

#include "core/EventQueue.h"
#include "view/TextView.h"

namespace {

const char* const fieldLabels[] = {"Search for:", "Replace with:"};

// The texts of the last replace dialog accepted.
char searchBuffer[kSearchTextSize];
char replacementBuffer[kSearchTextSize];

}  // namespace

void ReplaceDialog::accept() {
  char* const buffers[] = {searchBuffer, replacementBuffer};
  if (!sendResults(buffers)) return;
  postOrDrop(evReplaceText, 0, replacementBuffer);
  postOrDrop(evReplace, 0, replyTarget);
}

int ReplaceDialog::open(const char* initialText, uint16_t optionBits, const void* target) {
  return openForm({7, "SEARCH/REPLACE TEXT", fieldLabels, kSearchOptionCount, searchOptionLabels, nullptr},
                  initialText, optionBits, target);
}

int createReplaceDialog(const char* initialText, uint16_t optionBits, const void* target) {
  return openNewDialog(new (std::nothrow) ReplaceDialog, initialText, optionBits, target);
}
