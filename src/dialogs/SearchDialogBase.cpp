/*
 * Runs a form of input lines over option boxes, from opening to the answer. openNewDialog calls
 * the dialog's open, which leads to openForm; after that handleEvent passes keys to whichever
 * member focus selects. accept gathers the texts and bits, closes the window and only then
 * answers. Fields are reached through field(i), so the same loops serve one field or two.
 */
#include "dialogs/SearchDialogBase.h"

#include <cstring>
#include <string>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "view/TextView.h"

void SearchDialogBase::handleEvent() {
  // The window's handling may delete the dialog, but never for a key.
  bool isKey = dispatch.currentEvent.code == evKey;
  Window::handleEvent();
  if (dispatch.currentEvent.code == evPastedText) {
    const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
    if (InputLine* focused = focusedField()) focused->insertText(text->data(), text->size());
    return;
  }
  // Members are used from here on, so an event that did not arrive as a key must stop: the dialog
  // may already be gone.
  if (!isKey || !isKeyEvent(dispatch.currentEvent.value, dispatch.currentEvent.param)) return;
  uint16_t key = dispatch.currentEvent.value;
  if (key == kEsc) {
    // As the close box: the dialog goes without a result.
    postOrDrop(evWindow, wvCloseRequest, self);
    dispatch.currentEvent.value = 0;
  } else if (key == kTab) {
    nextField();
  } else if (key == kEnter) {
    accept();
  } else if (InputLine* focused = focusedField()) {
    focused->handleKey(key);
  } else {
    options.handleKey(key);
  }
}

void SearchDialogBase::shiftBy(int dx, int dy) {
  Window::shiftBy(dx, dy);
  for (int i = 0; InputLine* each = field(i); ++i) each->shiftBy(dx, dy);
  options.shiftBy(dx, dy);
}

void SearchDialogBase::activate() {
  Window::activate();
  if (InputLine* focused = focusedField()) focused->activate();
}

void SearchDialogBase::deactivate() {
  if (InputLine* focused = focusedField()) focused->deactivate();
  Window::deactivate();
}

void SearchDialogBase::nextField() {
  if (InputLine* focused = focusedField()) {
    focused->deactivate();
  } else {
    options.unfocus();
  }
  // With two fields focus runs 0, 1, 2, 0; at 2 field() gives null, which is how the options hold
  // the focus.
  focus = static_cast<uint16_t>(focus < fieldCount() ? focus + 1 : 0);
  if (InputLine* focused = focusedField()) {
    focused->activate();
  } else {
    options.focus();
  }
}

bool SearchDialogBase::openForm(const Form& form, const char* initialText, uint16_t optionBits,
                                Reply<const SearchRequest&> requestReply) {
  const int dx = boxColumnOffset(), dy = boxRowOffset();
  const int fields = fieldCount();
  // Input rows lie at top + 2, top + 4 and so on; the boxes take the next such row, leaving one
  // blank above them.
  const int boxesTop = form.top + 2 * (fields + 1);
  if (!setBounds(dx + 20, dy + form.top, dx + 60, dy + boxesTop + form.boxes)) return false;
  reply = requestReply;
  setTitle(form.title);
  frameAttr = attr(palette.lightGray, palette.red);
  interiorAttr = attr(palette.lightGray, palette.blue);
  field(0)->setBlockColour(attr(palette.blue, palette.white));
  options.setBits(optionBits);
  options.boxBits = form.boxBits;
  Window::open();
  options.place(dx + 22, dy + boxesTop, dx + 58, form.boxes, form.labels);
  // From the last field up, so that the first, placed last, has the cursor.
  for (int i = fields - 1; i >= 0; --i) {
    const int row = dy + form.top + 2 * (i + 1);
    Window::writeText(2, 2 * i + 1, form.fieldLabels[i]);
    field(i)->place(dx + 22, row, dx + 58, row, i == fields - 1 ? initialText : "");
  }
  return true;
}

void SearchDialogBase::accept() {
  // The texts are copied to the stack because request points at them until deliver returns, after
  // the dialog has been retired.
  char text[kSearchTextSize];
  char replacement[kSearchTextSize];
  copySearchText(text, field(0)->currentText());
  SearchRequest request{options.bits, text, nullptr};
  if (InputLine* second = field(1)) {
    copySearchText(replacement, second->currentText());
    request.replacement = replacement;
  }
  // The key is the dialog's: the window beneath, current once the dialog
  // has closed, must not see it too.
  dispatch.currentEvent.value = 0;
  Window::closeNow();  // retires this
  // reply is a member read after closeNow, so this relies on retiring not freeing the dialog at
  // once.
  reply.deliver(request);
}

// Stops at the first null, so a subclass must number its fields from 0 without gaps.
int SearchDialogBase::fieldCount() {
  int count = 0;
  while (field(count)) ++count;
  return count;
}

bool openNewDialog(SearchDialogBase* dialog, const char* initialText, uint16_t optionBits,
                   Reply<const SearchRequest&> reply) {
  // The null test comes first, so a failed allocation never reaches open, and deleting null does
  // nothing.
  if (!dialog || !dialog->open(initialText, optionBits, reply)) {
    delete dialog;
    postOrDrop(evError, 0, kSearchDialogNoMemory);
    return false;
  }
  return true;
}
