#include "dialogs/InputDialog.h"

#include <cstring>
#include <new>
#include <string>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

constexpr int kTopRow = 10;
constexpr int kBottomRow = 13;
constexpr int kResultSize = kInputLineSize;

// Shared by every input dialog: the text of the last one accepted.
char resultBuffer[kResultSize];
// The reply text of a dialog that was not accepted.
const char kNoReply[] = "";

}  // namespace

InputDialog::~InputDialog() {
  if (!accepted) postOrDrop(evInputCancelled, replyValue, kNoReply);
}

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
  accepted = 1;
  std::strncpy(resultBuffer, currentText(), kResultSize - 1);
  resultBuffer[kResultSize - 1] = '\0';
  postOrDrop(evWindow, wvCloseNow, self);
  postOrDrop(evInputDone, replyValue, resultBuffer);
}

int InputDialog::open(const char* prompt, const char* initialText, int width, uint16_t value) {
  // Kept first: a dialog that fails to open still answers with it.
  replyValue = value;
  frameAttr = attr(palette.lightGray, palette.red);
  interiorAttr = attr(palette.lightGray, palette.blue);
  int left = centredLeft(kBoxCentreColumn, width);
  int right = left + width + 4;
  int topRow = boxRowOffset() + kTopRow;
  if (!Window::setBounds(left, topRow, right, boxRowOffset() + kBottomRow)) return 0;
  Window::open();
  Window::writeText(2, 1, prompt ? prompt : "");
  place(left + 2, topRow + 2, right - 2, topRow + 2, initialText);
  return 1;
}

int inputDialog(const char* prompt, const char* initialText, int width, uint16_t replyValue) {
  InputDialog* dialog = new (std::nothrow) InputDialog;
  if (!dialog) return 0;
  if (!dialog->open(prompt, initialText, width, replyValue)) {
    delete dialog;
    return 0;
  }
  return 1;
}
