#pragma once

#include <cstdint>

#include "dialogs/Button.h"
#include "dialogs/MessageWindow.h"

// A question with Yes, No and Cancel. The answer goes out as evYes, evNo or
// evCancel carrying the asker's question id and reply target; the asker acts
// on it, and the box closes on it. Every box ends with exactly one answer: a
// box that goes away unanswered (close box, failed presentation) sends
// evCancel from its destructor.
class YesNoCancelBox : public MessageWindow {
 public:
  YesNoCancelBox();
  ~YesNoCancelBox() override;

  // Its own answer closes and deletes the box; everything else is the
  // window's.
  void handleEvent() override;
  void shiftBy(int dx, int dy) override {
    MessageWindow::shiftBy(dx, dy);
    yes.shiftBy(dx, dy);
    no.shiftBy(dx, dy);
    cancel.shiftBy(dx, dy);
  }
  // Closing a question box sends no evWindow notification: the answer (or the
  // destructor's evCancel) is the box's last word.
  void closeNow() override { closeAndDestroy(); }
  // A close request (Esc, the close box, or Exit while the question is up) is
  // answered Cancel, and is a window closing like any other: it is told
  // with evWindow closed, so that an Exit that began with the box on top
  // goes on with the windows below it.
  bool closeRequest() override;
  // Closes and retires the box, then brings the window that asked (when the
  // reply target is an open window) to the front, where its answer reaches it.
  virtual void closeAndDestroy();

  // Shows the text centred on centreRow, at least 28 columns wide, with the
  // three buttons on the last interior row. Returns 0 when the save area
  // cannot be had; the caller then destroys the box, which answers Cancel.
  [[nodiscard]] virtual int present(int centreRow, const char* text, uint16_t id, const void* target);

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
  uint16_t answered = 0;
  uint16_t questionId = 0;
  const void* replyTarget = nullptr;

 private:
  bool isOwnAnswer() const;
};

// Asks a question in a box centred on centreRow. Returns 0 when the box cannot
// be had: without memory for the box nothing is posted; without memory for
// its save area the box answers evCancel.
int askQuestion(int centreRow, const char* text, uint16_t id, const void* target);
// The same centred on row 10.
int askQuestion(const char* text, uint16_t id, const void* target);
