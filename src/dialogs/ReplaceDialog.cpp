#include "dialogs/ReplaceDialog.h"

#include <cstring>
#include <new>
#include <string>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "text/TextView.h"

namespace {

// The texts of the last replace dialog accepted.
char searchBuffer[kSearchTextLength + 1];
char replacementBuffer[kSearchTextLength + 1];

void copyText(char* buffer, const char* text) {
  std::strncpy(buffer, text, kSearchTextLength);
  buffer[kSearchTextLength] = '\0';
}

}  // namespace

void ReplaceDialog::handleEvent() {
  // The window's handling may delete the dialog, but never for a key.
  bool isKey = dispatch.currentEvent.code == evKey;
  Window::handleEvent();
  if (dispatch.currentEvent.code == evPastedText) {
    const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
    if (InputLine* field = focusedField()) field->insertText(text->data(), text->size());
    return;
  }
  if (!isKey || dispatch.currentEvent.value == 0) return;
  uint16_t key = dispatch.currentEvent.value;
  if (key == kTab) {
    nextField();
  } else if (key == kEnter) {
    accept();
  } else if (focus == 0) {
    searchField.handleKey(key);
  } else if (focus == 1) {
    replacementField.handleKey(key);
  } else {
    options.handleKey(key);
  }
}

void ReplaceDialog::activate() {
  Window::activate();
  if (InputLine* field = focusedField()) field->activate();
}

void ReplaceDialog::deactivate() {
  if (InputLine* field = focusedField()) field->deactivate();
  Window::deactivate();
}

InputLine* ReplaceDialog::focusedField() {
  if (focus == 0) return &searchField;
  if (focus == 1) return &replacementField;
  return nullptr;
}

void ReplaceDialog::nextField() {
  switch (focus) {
    case 0:
      searchField.deactivate();
      replacementField.activate();
      focus = 1;
      break;
    case 1:
      replacementField.deactivate();
      options.focus();
      focus = 2;
      break;
    default:
      options.unfocus();
      searchField.activate();
      focus = 0;
      break;
  }
}

void ReplaceDialog::accept() {
  copyText(searchBuffer, searchField.currentText());
  copyText(replacementBuffer, replacementField.currentText());
  postOrDrop(evWindow, wvCloseNow, self);
  // A search for a window that is gone is for nobody.
  if (!openWindowOf(replyTarget)) return;
  accepted = 1;
  postOrDrop(evSearchOptions, options.bits, uintptr_t{0});
  postOrDrop(evSearchText, 0, searchBuffer);
  postOrDrop(evReplaceText, 0, replacementBuffer);
  postOrDrop(evReplace, 0, replyTarget);
}

void ReplaceDialog::closeNow() {
  Window* asker = accepted ? openWindowOf(replyTarget) : nullptr;
  Window::closeNow();  // deletes this
  if (asker) asker->select();
}

int ReplaceDialog::open(const char* initialText, uint16_t optionBits, const void* target) {
  const int dx = boxColumnOffset(), dy = boxRowOffset();
  if (!setBounds(dx + 20, dy + 7, dx + 60, dy + 19)) return 0;
  replyTarget = target;
  setTitle("SEARCH/REPLACE TEXT");
  frameAttr = attr(palette.lightGray, palette.red);
  interiorAttr = attr(palette.lightGray, palette.blue);
  searchField.setBlockColour(attr(palette.blue, palette.white));
  options.setBits(optionBits);
  Window::open();
  options.place(dx + 22, dy + 13, dx + 58, kSearchOptionCount, searchOptionLabels);
  replacementField.place(dx + 22, dy + 11, dx + 58, dy + 11, initialText);
  searchField.place(dx + 22, dy + 9, dx + 58, dy + 9, "");
  return 1;
}

int createReplaceDialog(const char* initialText, uint16_t optionBits, const void* target) {
  ReplaceDialog* dialog = new (std::nothrow) ReplaceDialog;
  if (!dialog || !dialog->open(initialText, optionBits, target)) {
    delete dialog;
    postOrDrop(evError, 0, kSearchDialogNoMemory);
    return 0;
  }
  return 1;
}
