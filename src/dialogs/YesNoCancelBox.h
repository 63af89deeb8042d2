#pragma once

#include <cstdint>
#include <optional>

#include "dialogs/Button.h"
#include "dialogs/MessageWindow.h"
#include "windows/Reply.h"

// The answers of a question box.
enum class Answer : uint8_t { kYes, kNo, kCancel };

// How a question is asked, besides its text.
struct QuestionOptions {
  // The row the box is centred on; row 10 of the boxes' place when not given.
  std::optional<int> centreRow = std::nullopt;
  // The button that has the focus as the box opens, which Enter presses;
  // Tab, Shift-Tab, Left and Right then move the focus. Without one no
  // button has the focus and Enter answers nothing.
  std::optional<Answer> defaultAnswer = std::nullopt;
};

// A question with Yes, No and Cancel. Each button posts its own event
// (evYes, evNo or evCancel) addressed to the box; the box closes on it and
// gives the answer to the asker through its reply. A close request (Esc, the
// close box, Exit while the question is up) answers Cancel. A box answers at
// most once; one destroyed unanswered (it could not be shown, or the program
// ends) answers nothing.
class YesNoCancelBox : public MessageWindow {
 public:
  YesNoCancelBox();
  ~YesNoCancelBox() override = default;

  // Its own buttons' events answer; Enter and the focus keys work the
  // focused button; everything else is the window's.
  void handleEvent() override;
  void shiftBy(int dx, int dy) override {
    MessageWindow::shiftBy(dx, dy);
    yes.shiftBy(dx, dy);
    no.shiftBy(dx, dy);
    cancel.shiftBy(dx, dy);
  }
  // Closing a question box sends no evWindow notification: the answer Cancel
  // is the box's last word.
  void closeNow() override { answer(Answer::kCancel); }
  // A close request is answered Cancel, and is a window closing like any
  // other: it is told with evWindow closed, so that an Exit that began with
  // the box on top goes on with the windows below it.
  bool closeRequest() override;
  // Closes and retires the box, then gives the answer to the asker, whose
  // window comes to the front to take it. Nothing after the first answer.
  virtual void answer(Answer given);

  // Shows the text centred on centreRow, at least 28 columns wide, with the
  // three buttons on the last interior row. Returns false when the save area
  // cannot be had; the caller then destroys the box.
  [[nodiscard]] virtual bool present(int centreRow, const char* text, Reply<Answer> answerReply,
                                     std::optional<Answer> defaultAnswer = std::nullopt);

  // A button of this box. The box sees its answer only while it is the
  // current window, but its buttons react to their keys also while another
  // window is on top; then the first of them to see the answer brings the box
  // up and closes it, so that no second answer can follow.
  class AnswerButton : public Button {
   public:
    explicit AnswerButton(YesNoCancelBox* owner) : Button(owner), box(owner) {}
    void handleEvent() override;

   private:
    YesNoCancelBox* box;
  };

  AnswerButton yes;
  AnswerButton no;
  AnswerButton cancel;
  bool answered = false;
  Reply<Answer> reply;
  // The focused button, null when none is.
  AnswerButton* focused = nullptr;

 private:
  // The answer of the event being dispatched, when it is one of this box's
  // buttons' events.
  std::optional<Answer> ownAnswer() const;
  // Moves the focus by step buttons, round the three.
  void moveFocus(int step);
  AnswerButton& buttonOf(Answer given);
};

// Asks a question in a box. Returns false when the box cannot be had (no
// memory for it or for its save area); nothing is shown or answered then.
bool askQuestion(const char* text, Reply<Answer> reply, QuestionOptions options = {});
