#include "dialogs/YesNoCancelBox.h"

#include <new>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "windows/Window.h"

namespace {

constexpr int kMinimumWidth = 28;
constexpr int kDefaultCentreRow = 10;

// The key words of the three buttons: a character without a scan code, which
// the keyboard never delivers, so the hot letters are what press them.
constexpr uint16_t kYesKey = 0x0079;
constexpr uint16_t kNoKey = 0x006E;
constexpr uint16_t kCancelKey = 0x0063;

}  // namespace

YesNoCancelBox::YesNoCancelBox() : yes(this), no(this), cancel(this) {}

YesNoCancelBox::~YesNoCancelBox() {
  if (!answered) postOrDrop(evCancel, questionId, replyTarget);
}

bool YesNoCancelBox::isOwnAnswer() const {
  int16_t code = dispatch.currentEvent.code;
  return (code == evYes || code == evNo || code == evCancel) && dispatch.currentEvent.value == questionId &&
         dispatch.currentEvent.param == paramOf(replyTarget);
}

void YesNoCancelBox::handleEvent() {
  if (isOwnAnswer()) {
    answered = 1;
    closeAndDestroy();
    return;
  }
  MessageWindow::handleEvent();
}

bool YesNoCancelBox::closeRequest() {
  postOrDrop(evWindow, wvClosed, self);
  closeAndDestroy();
  return true;
}

void YesNoCancelBox::closeAndDestroy() {
  // The answer (or the Cancel of the destructor) is for the window that
  // asked, which must be current to take it.
  Window* asker = openWindowOf(replyTarget);
  close();
  retire(this);
  if (asker) asker->select();
}

int YesNoCancelBox::present(int centreRow, const char* text, uint16_t id, const void* target) {
  questionId = id;
  replyTarget = target;
  if (!showText(centreRow, kMinimumWidth, text)) return 0;
  uintptr_t param = paramOf(target);
  int row = y2 - 1;
  yes.place(x1 + 2, row, "[|Y|es]", kYesKey, 'Y', evYes, id, param);
  no.place(x1 + 10, row, "[|N|o]", kNoKey, 'N', evNo, id, param);
  cancel.place(x1 + 18, row, "[|C|ancel]", kCancelKey, 'C', evCancel, id, param);
  return 1;
}

void YesNoCancelBox::AnswerButton::handleEvent() {
  // Only the menu leaves the current window inactive: it holds the keyboard
  // until it is left, and then activates the current window itself. Its keys
  // are not answers, and closing the box now would activate the window
  // beneath behind its back, pushing that window's hint over the menu's.
  if (windowRing.currentWindow && !windowRing.currentWindow->isActive()) return;
  if (box->isOwnAnswer() && !box->isActive()) {
    // Only the current window may be closed, so the box comes up first.
    box->select();
    box->answered = 1;
    box->closeAndDestroy();  // destroys this button too
    return;
  }
  // Behind another window the buttons cannot be seen, so a click on their
  // cells is meant for that window.
  bool mouse = dispatch.currentEvent.code == evMouseDown || dispatch.currentEvent.code == evMouseUp;
  if (mouse && !box->isActive()) return;
  // A key that answers the box while another window is in front of it is
  // the answer and nothing more: passed on, it would be typed into that
  // window, whose text the answer may be about to save.
  bool answersFromBehind =
      dispatch.currentEvent.code == evKey && !box->isActive() && pressedBy(dispatch.currentEvent.value);
  Button::handleEvent();
  if (answersFromBehind) dispatch.currentEvent.value = 0;
}

int askQuestion(int centreRow, const char* text, uint16_t id, const void* target) {
  YesNoCancelBox* box = new (std::nothrow) YesNoCancelBox;
  if (!box) return 0;
  if (!box->present(centreRow, text, id, target)) {
    delete box;
    return 0;
  }
  return 1;
}

int askQuestion(const char* text, uint16_t id, const void* target) {
  return askQuestion(boxRowOffset() + kDefaultCentreRow, text, id, target);
}
