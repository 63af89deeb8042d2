#include <gtest/gtest.h>

#include <vector>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/YesNoCancelBox.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

class YesNoCancelBoxTest : public DialogFixture {
 protected:
  // The answers taken, in order; asker is the window that asks, none for
  // the application.
  Reply<Answer> reply(Window* asker = nullptr) {
    return {asker, [this](Answer given) { answers.push_back(given); }};
  }
  void ask(const char* question = "Save?", QuestionOptions options = {}, Window* asker = nullptr) {
    before = screenBytes(console);
    ASSERT_TRUE(askQuestion(question, reply(asker), options));
    box = windowRing.currentWindow;
  }
  // The event of a button of the box.
  Posted pressed(int code) { return posted(code, 0, box); }

  std::vector<Answer> answers;
  Window* box = nullptr;
  std::string before;
};

TEST_F(YesNoCancelBoxTest, AShortQuestionGetsTheMinimumWidthAndButtonsAboveTheBottomFrame) {
  ask();
  // Width 28 + 4 around column 37, one line around row 10.
  EXPECT_TRUE(screenMatches(console, 23, 8, 54, 13, R"(
#=(x)==========================#
H                              H
H Save?                        H
H                              H
H [Yes]   [No]    [Cancel]     H
#==============================#
)",
                            R"(
fflxlfffffffffffffffffffffffffff
f..............................f
f..............................f
f..............................f
f.bhbbb...bhbb....bhbbbbbb.....f
ffffffffffffffffffffffffffffffff
)",
                            {{'f', attr(palette.lightGray, palette.green)},
                             {'.', attr(palette.blue, palette.yellow)},
                             {'l', attr(palette.blue, palette.lightGreen)},
                             {'x', attr(palette.blue, palette.lightRed)},
                             {'b', attr(palette.cyan, palette.blue)},
                             {'h', attr(palette.lightGray, palette.red)}}));
}

TEST_F(YesNoCancelBoxTest, ACentreRowAndALongTextMoveAndWidenTheBox) {
  ASSERT_TRUE(askQuestion("Match found. Replace? Yes, really, please\nline", reply(), {.centreRow = 16}));
  // 41 columns of text, two lines around row 16.
  EXPECT_EQ(windowRing.currentWindow->x1, 17);
  EXPECT_EQ(windowRing.currentWindow->y1, 13);
  EXPECT_EQ(windowRing.currentWindow->x2, 61);
  EXPECT_EQ(windowRing.currentWindow->y2, 19);
  EXPECT_EQ(text(18, 19, 23), "[Yes]");
}

// A centre row too near an edge moves the box only as far as it must to
// stay between the menu bar and the status line.
TEST_F(YesNoCancelBoxTest, ABoxNearAnEdgeStaysOnTheDesktop) {
  struct Case {
    int centreRow;
    const char* text;
    int y1, y2;
  };
  const Case cases[] = {
      {20, "Save?", 18, 23},  // fits as asked
      {21, "Save?", 18, 23}, {30, "Save?", 18, 23},        {23, "one\ntwo\nthree", 16, 23},
      {1, "Save?", 1, 6},    {3, "one\ntwo\nthree", 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreRow);
    ASSERT_TRUE(askQuestion(c.text, reply(), {.centreRow = c.centreRow}));
    EXPECT_EQ(windowRing.currentWindow->y1, c.y1);
    EXPECT_EQ(windowRing.currentWindow->y2, c.y2);
    key(printableKey('c'));
    EXPECT_EQ(windowRing.currentWindow, nullptr);
  }
}

TEST_F(YesNoCancelBoxTest, EachLetterGivesExactlyOneAnswerAndTheBoxGoes) {
  struct Case {
    char letter;
    int code;
    Answer answer;
  };
  const Case cases[] = {{'y', evYes, Answer::kYes},       {'Y', evYes, Answer::kYes},
                        {'n', evNo, Answer::kNo},         {'N', evNo, Answer::kNo},
                        {'c', evCancel, Answer::kCancel}, {'C', evCancel, Answer::kCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    answers.clear();
    ask();
    EXPECT_EQ(key(printableKey(c.letter)), std::vector<Posted>{pressed(c.code)});
    EXPECT_EQ(answers, std::vector<Answer>{c.answer});
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(dispatch.chainHead, nullptr);
    EXPECT_EQ(screenBytes(console), before);
    // Its letters mean nothing any more.
    EXPECT_EQ(keys({printableKey('y'), printableKey('c')}), std::vector<Posted>{});
    EXPECT_EQ(answers.size(), 1u);
  }
}

TEST_F(YesNoCancelBoxTest, EnterAnswersNothingAndEscClosesTheBoxAsItsCloseBoxDoes) {
  ask();
  EXPECT_EQ(keys({kEnter, kTab, kRight, printableKey('x')}), std::vector<Posted>{});
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(windowRing.currentWindow, box);
  // Behind another window the box takes no Esc.
  Window* top = openWindow(2, 2, 30, 20);
  EXPECT_EQ(key(kEsc), std::vector<Posted>{});
  top->close();
  delete top;
  ASSERT_EQ(windowRing.currentWindow, box);
  EXPECT_EQ(key(kEsc),
            (std::vector<Posted>{posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box)}));
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kCancel});
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(YesNoCancelBoxTest, ClickingAButtonAnswers) {
  ask();
  EXPECT_EQ(click(34, 12), std::vector<Posted>{pressed(evNo)});
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kNo});
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(YesNoCancelBoxTest, TheCloseBoxAnswersCancelOnceAndTellsTheBoxHasClosed) {
  ask();
  EXPECT_EQ(click(box->closeBoxColumn, box->closeBoxRow),
            (std::vector<Posted>{posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box)}));
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kCancel});
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(YesNoCancelBoxTest, AnAnswerOfAnotherBoxLeavesTheBoxOpen) {
  ask();
  Window* first = box;
  int other = 0;
  EXPECT_EQ(send(evYes, 0, paramOf(&other)), std::vector<Posted>{});
  EXPECT_TRUE(answers.empty());
  // A second box on top: its answer is its own, the first stays. (A key
  // would press the buttons of both.)
  ask("Replace?");
  EXPECT_EQ(click(34, 12), std::vector<Posted>{pressed(evNo)});
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kNo});
  EXPECT_EQ(windowRing.currentWindow, first);
}

// The answer goes to the window that asked, brought to the front to take
// it; once that window has closed, to nobody, also when another window has
// come since where it was.
TEST_F(YesNoCancelBoxTest, TheAnswerGoesOnlyToTheWindowThatAskedWhileItIsOpen) {
  Window* asker = openWindow(0, desktopTop(), 20, 5);
  ask("Save?", {}, asker);
  Window* other = openWindow(40, desktopTop(), 60, 5);
  box->select();
  EXPECT_EQ(key(printableKey('y')), std::vector<Posted>{pressed(evYes)});
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kYes});
  EXPECT_EQ(windowRing.currentWindow, asker);

  answers.clear();
  ask("Save?", {}, asker);
  asker->select();
  asker->close();
  delete asker;
  Window* later = openWindow(0, desktopTop(), 20, 5);
  box->select();
  EXPECT_EQ(key(printableKey('y')), std::vector<Posted>{pressed(evYes)});
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(windowRing.currentWindow, later);
  EXPECT_EQ(later->next, other);
}

// A box with a default answer opens with that button focused, in the focus
// colour; Enter presses the focused button, and Tab, Shift-Tab, Left and
// Right move the focus round the three.
TEST_F(YesNoCancelBoxTest, EnterPressesTheFocusedButtonWhichStartsAtTheDefault) {
  const uint8_t focus = attr(palette.green, palette.white);
  const uint8_t normal = attr(palette.cyan, palette.blue);
  struct Case {
    std::vector<uint16_t> moves;
    int code;
    Answer answer;
  };
  const Case cases[] = {
      {{}, evNo, Answer::kNo},
      {{kLeft}, evYes, Answer::kYes},
      {{kShiftTab}, evYes, Answer::kYes},
      {{kTab}, evCancel, Answer::kCancel},
      {{kRight, kRight}, evYes, Answer::kYes},
      {{kTab, kShiftTab}, evNo, Answer::kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.moves));
    answers.clear();
    ask("Save anyway?", {.defaultAnswer = Answer::kNo});
    // Yes at column 25, No at 33, Cancel at 41 on row 12.
    EXPECT_EQ(console.attributeAt(25, 12), normal);
    EXPECT_EQ(console.attributeAt(33, 12), focus);
    EXPECT_EQ(console.attributeAt(41, 12), normal);
    for (uint16_t move : c.moves) EXPECT_EQ(key(move), std::vector<Posted>{});
    const int columns[] = {25, 33, 41};
    for (int column : columns) {
      bool focused = column == columns[c.code - evYes];
      EXPECT_EQ(console.attributeAt(column, 12), focused ? focus : normal) << column;
    }
    EXPECT_EQ(key(kEnter), std::vector<Posted>{pressed(c.code)});
    EXPECT_EQ(answers, std::vector<Answer>{c.answer});
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(screenBytes(console), before);
  }
}

// Enter is the focused button's only while the box is in front: behind
// another window it belongs to that window; the hot letters still answer.
TEST_F(YesNoCancelBoxTest, EnterBehindAnotherWindowAnswersNothing) {
  ask("Save anyway?", {.defaultAnswer = Answer::kNo});
  Window* top = openWindow(2, 2, 30, 20);
  EXPECT_EQ(keys({kEnter, kTab}), std::vector<Posted>{});
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(key(printableKey('y')), std::vector<Posted>{pressed(evYes)});
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kYes});
  EXPECT_EQ(windowRing.currentWindow, top);
  top->close();
  delete top;
}

TEST_F(YesNoCancelBoxTest, ButtonsAnswerOnceAlsoWhileAnotherWindowIsOnTop) {
  ask();
  Window* top = openWindow(2, 2, 30, 20);  // covers the Yes button on row 12
  top->fillRow(10, 'w', 7);

  EXPECT_EQ(key(printableKey('n')), std::vector<Posted>{pressed(evNo)});
  EXPECT_EQ(answers, std::vector<Answer>{Answer::kNo});
  // The box is gone, the window on top is current again and nothing
  // else changed (the row the box's button was drawn on is the window's).
  EXPECT_EQ(windowRing.currentWindow, top);
  EXPECT_EQ(top->next, top);
  EXPECT_TRUE(top->isActive());
  EXPECT_EQ(text(12, 3, 29), std::string(27, 'w'));
  EXPECT_EQ(keys({printableKey('c'), printableKey('y')}), std::vector<Posted>{});
  top->close();
  delete top;
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(YesNoCancelBoxTest, AButtonPressedFromBehindIsNotPaintedOnTheWindowInFront) {
  for (char letter : {'y', 'n', 'c'}) {
    SCOPED_TRACE(letter);
    ask();
    Window* top = openWindow(20, 6, 60, 16);  // covers the whole box
    for (int row = 1; row < 10; ++row) top->fillRow(row, 'w', 7);
    std::string covered = picture(console, 20, 6, 60, 16);
    EXPECT_EQ(key(printableKey(static_cast<uint8_t>(letter))).size(), 1u);
    EXPECT_EQ(picture(console, 20, 6, 60, 16), covered);
    top->close();
    delete top;
  }
}

TEST_F(YesNoCancelBoxTest, WithoutMemoryForTheBoxNothingIsPosted) {
  FailingAllocator::failNext();
  bool asked = askQuestion("Save?", reply());
  FailingAllocator::reset();
  EXPECT_FALSE(asked);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
  EXPECT_TRUE(answers.empty());
}

TEST_F(YesNoCancelBoxTest, WithoutMemoryForTheSaveAreaNothingIsShownOrAnswered) {
  std::string start = screenBytes(console);
  FailingAllocator::failAfter(1);
  bool asked = askQuestion("Save?", reply());
  FailingAllocator::reset();
  EXPECT_FALSE(asked);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(screenBytes(console), start);
}

}  // namespace
