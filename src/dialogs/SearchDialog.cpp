#include "dialogs/SearchDialog.h"

#include <cstring>
#include <new>
#include <string>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "text/TextView.h"

namespace {

// The text of the last search dialog accepted.
char searchBuffer[kSearchTextLength + 1];

}  // namespace

void SearchDialog::handleEvent() {
  // The window's handling may delete the dialog, but never for a key.
  bool isKey = dispatch.currentEvent.code == evKey;
  Window::handleEvent();
  if (dispatch.currentEvent.code == evPastedText && focus == 0) {
    const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
    textField.insertText(text->data(), text->size());
    return;
  }
  if (!isKey || dispatch.currentEvent.value == 0) return;
  uint16_t key = dispatch.currentEvent.value;
  if (key == kTab) {
    nextField();
  } else if (key == kEnter) {
    accept();
  } else if (focus == 0) {
    textField.handleKey(key);
  } else {
    options.handleKey(key);
  }
}

void SearchDialog::activate() {
  Window::activate();
  if (focus == 0) textField.activate();
}

void SearchDialog::deactivate() {
  if (focus == 0) textField.deactivate();
  Window::deactivate();
}

void SearchDialog::nextField() {
  if (focus == 0) {
    textField.deactivate();
    options.focus();
    focus = 1;
  } else {
    options.unfocus();
    textField.activate();
    focus = 0;
  }
}

void SearchDialog::accept() {
  std::strncpy(searchBuffer, textField.currentText(), kSearchTextLength);
  searchBuffer[kSearchTextLength] = '\0';
  postOrDrop(evWindow, wvCloseNow, self);
  // A search for a window that is gone is for nobody.
  if (!openWindowOf(replyTarget)) return;
  accepted = 1;
  postOrDrop(evSearchOptions, options.bits, uintptr_t{0});
  postOrDrop(evSearchText, 0, searchBuffer);
  postOrDrop(evFind, 0, replyTarget);
}

void SearchDialog::closeNow() {
  Window* asker = accepted ? openWindowOf(replyTarget) : nullptr;
  Window::closeNow();  // deletes this
  if (asker) asker->select();
}

int SearchDialog::open(const char* initialText, uint16_t optionBits, const void* target) {
  const int dx = boxColumnOffset(), dy = boxRowOffset();
  if (!setBounds(dx + 20, dy + 8, dx + 60, dy + 17)) return 0;
  replyTarget = target;
  setTitle("SEARCH TEXT");
  frameAttr = attr(palette.lightGray, palette.red);
  interiorAttr = attr(palette.lightGray, palette.blue);
  textField.setBlockColour(attr(palette.blue, palette.white));
  Window::open();
  options.setBits(optionBits);
  options.boxBits = findOptionBits;
  options.place(dx + 22, dy + 12, dx + 58, kFindOptionCount, findOptionLabels);
  textField.place(dx + 22, dy + 10, dx + 58, dy + 10, initialText);
  return 1;
}

int createSearchDialog(const char* initialText, uint16_t optionBits, const void* target) {
  SearchDialog* dialog = new (std::nothrow) SearchDialog;
  if (!dialog || !dialog->open(initialText, optionBits, target)) {
    delete dialog;
    postOrDrop(evError, 0, kSearchDialogNoMemory);
    return 0;
  }
  return 1;
}
