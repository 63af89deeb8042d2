#include "dialogs/InputDialog.h"

#include <new>
#include <string>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

constexpr int kTopRow = 10;
constexpr int kBottomRow = 13;

}  // namespace

void InputDialog::activate() {
  Window::activate();
  showCursor();
  cursorOn();
}

void InputDialog::deactivate() {
  cursorOff();
  Window::deactivate();
}

void InputDialog::handleWindowEvent() {
  // The window's handling may delete the dialog, but never for a key.
  bool isKey = dispatch.currentEvent.code == evKey;
  Window::handleEvent();
  if (dispatch.currentEvent.code == evPastedText) {
    const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
    insertText(text->data(), text->size());
    return;
  }
  if (!isKey || !isKeyEvent(dispatch.currentEvent.value, dispatch.currentEvent.param)) return;
  if (dispatch.currentEvent.value == kEsc) {
    // As the close box: the dialog goes unaccepted.
    postOrDrop(evWindow, wvCloseRequest, self);
    dispatch.currentEvent.value = 0;
  } else if (dispatch.currentEvent.value == kEnter) {
    accept();
  } else {
    handleKey(dispatch.currentEvent.value);
  }
}

void InputDialog::accept() {
  // The key is the dialog's: the window beneath, current once the dialog
  // has closed, must not see it too.
  dispatch.currentEvent.value = 0;
  // Closed and retired, the dialog and its text last until the pass ends.
  Window::closeNow();
  reply.deliver(currentText());
}

bool InputDialog::open(const char* prompt, const char* initialText, int width, Reply<const char*> textReply) {
  reply = textReply;
  frameAttr = attr(palette.lightGray, palette.red);
  interiorAttr = attr(palette.lightGray, palette.blue);
  int left = centredLeft(kBoxCentreColumn, width);
  int right = left + width + 4;
  int topRow = boxRowOffset() + kTopRow;
  if (!Window::setBounds(left, topRow, right, boxRowOffset() + kBottomRow)) return false;
  Window::open();
  Window::writeText(2, 1, prompt ? prompt : "");
  place(left + 2, topRow + 2, right - 2, topRow + 2, initialText);
  return true;
}

bool inputDialog(const char* prompt, const char* initialText, int width, Reply<const char*> reply) {
  InputDialog* dialog = new (std::nothrow) InputDialog;
  if (!dialog) return false;
  if (!dialog->open(prompt, initialText, width, reply)) {
    delete dialog;
    return false;
  }
  return true;
}
