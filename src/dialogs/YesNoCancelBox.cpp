#include "dialogs/YesNoCancelBox.h"

#include <new>

#include "core/EventQueue.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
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

std::optional<Answer> YesNoCancelBox::ownAnswer() const {
  if (dispatch.currentEvent.param != paramOf(self)) return std::nullopt;
  switch (dispatch.currentEvent.code) {
    case evYes:
      return Answer::kYes;
    case evNo:
      return Answer::kNo;
    case evCancel:
      return Answer::kCancel;
    default:
      return std::nullopt;
  }
}

void YesNoCancelBox::handleEvent() {
  if (std::optional<Answer> given = ownAnswer()) {
    answer(*given);
    return;
  }
  // The window's handling may close the box, but never for a key.
  bool isKey = dispatch.currentEvent.code == evKey;
  MessageWindow::handleEvent();
  if (!isKey || !focused || !isActive()) return;
  switch (dispatch.currentEvent.value) {
    case kEnter:
      focused->press();
      break;
    case kTab:
    case kRight:
      moveFocus(1);
      break;
    case kShiftTab:
    case kLeft:
      moveFocus(-1);
      break;
    default:
      return;
  }
  dispatch.currentEvent.value = 0;
}

bool YesNoCancelBox::closeRequest() {
  postOrDrop(evWindow, wvClosed, self);
  answer(Answer::kCancel);
  return true;
}

void YesNoCancelBox::answer(Answer given) {
  if (answered) return;
  answered = true;
  // The buttons stay in the chain until the box is freed; they press
  // nothing more.
  yes.deactivate();
  no.deactivate();
  cancel.deactivate();
  close();
  retire(this);
  reply.deliver(given);
}

YesNoCancelBox::AnswerButton& YesNoCancelBox::buttonOf(Answer given) {
  switch (given) {
    case Answer::kYes:
      return yes;
    case Answer::kNo:
      return no;
    default:
      return cancel;
  }
}

void YesNoCancelBox::moveFocus(int step) {
  AnswerButton* order[] = {&yes, &no, &cancel};
  int at = 0;
  while (order[at] != focused) ++at;
  focused->setFocused(false);
  focused = order[(at + step + 3) % 3];
  focused->setFocused(true);
}

bool YesNoCancelBox::present(int centreRow, const char* text, Reply<Answer> answerReply,
                             std::optional<Answer> defaultAnswer) {
  reply = answerReply;
  if (!showText(centreRow, kMinimumWidth, text)) return false;
  uintptr_t param = paramOf(self);
  int row = y2 - 1;
  yes.place(x1 + 2, row, "[|Y|es]", kYesKey, 'Y', evYes, 0, param);
  no.place(x1 + 10, row, "[|N|o]", kNoKey, 'N', evNo, 0, param);
  cancel.place(x1 + 18, row, "[|C|ancel]", kCancelKey, 'C', evCancel, 0, param);
  if (defaultAnswer) {
    focused = &buttonOf(*defaultAnswer);
    focused->setFocused(true);
  }
  return true;
}

void YesNoCancelBox::AnswerButton::handleEvent() {
  // Only the menu leaves the current window inactive: it holds the keyboard
  // until it is left, and then activates the current window itself. Its keys
  // are not answers, and closing the box now would activate the window
  // beneath behind its back, pushing that window's hint over the menu's.
  if (windowRing.currentWindow && !windowRing.currentWindow->isActive()) return;
  std::optional<Answer> given = box->ownAnswer();
  if (given && !box->isActive()) {
    // Only the current window may be closed, so the box comes up first.
    box->select();
    box->answer(*given);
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

bool askQuestion(const char* text, Reply<Answer> reply, QuestionOptions options) {
  YesNoCancelBox* box = new (std::nothrow) YesNoCancelBox;
  if (!box) return false;
  int centreRow = options.centreRow ? *options.centreRow : boxRowOffset() + kDefaultCentreRow;
  if (!box->present(centreRow, text, reply, options.defaultAnswer)) {
    delete box;
    return false;
  }
  return true;
}
