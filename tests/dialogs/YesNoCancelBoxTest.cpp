#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/YesNoCancelBox.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

constexpr uint16_t kQuestion = 7;

class YesNoCancelBoxTest : public DialogFixture {
 protected:
  void ask(const char* question = "Save?") {
    before = screenBytes(console);
    ASSERT_EQ(askQuestion(question, kQuestion, &asker), 1);
  }
  Posted answer(int code) { return posted(code, kQuestion, &asker); }

  int asker = 0;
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
  ASSERT_EQ(askQuestion(16, "Match found. Replace? Yes, really, please\nline", kQuestion, &asker), 1);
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
    ASSERT_EQ(askQuestion(c.centreRow, c.text, kQuestion, &asker), 1);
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
  };
  const Case cases[] = {{'y', evYes}, {'Y', evYes},    {'n', evNo},
                        {'N', evNo},  {'c', evCancel}, {'C', evCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ask();
    EXPECT_EQ(key(printableKey(c.letter)), std::vector<Posted>{answer(c.code)});
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(dispatch.chainHead, nullptr);
    EXPECT_EQ(screenBytes(console), before);
    // Its letters mean nothing any more.
    EXPECT_EQ(keys({printableKey('y'), printableKey('c')}), std::vector<Posted>{});
  }
}

TEST_F(YesNoCancelBoxTest, EnterAnswersNothingAndEscClosesTheBoxAsItsCloseBoxDoes) {
  ask();
  EXPECT_EQ(keys({kEnter, printableKey('x')}), std::vector<Posted>{});
  const Window* box = windowRing.currentWindow;
  ASSERT_NE(box, nullptr);
  // Behind another window the box takes no Esc.
  Window* top = openWindow(2, 2, 30, 20);
  EXPECT_EQ(key(kEsc), std::vector<Posted>{});
  top->close();
  delete top;
  ASSERT_EQ(windowRing.currentWindow, box);
  EXPECT_EQ(key(kEsc), (std::vector<Posted>{posted(evWindow, wvCloseRequest, box),
                                            posted(evWindow, wvClosed, box), answer(evCancel)}));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(YesNoCancelBoxTest, ClickingAButtonAnswers) {
  ask();
  EXPECT_EQ(click(34, 12), std::vector<Posted>{answer(evNo)});
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(YesNoCancelBoxTest, TheCloseBoxAnswersCancelOnceAndTellsTheBoxHasClosed) {
  ask();
  const Window* box = windowRing.currentWindow;
  EXPECT_EQ(click(box->closeBoxColumn, box->closeBoxRow),
            (std::vector<Posted>{posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box),
                                 answer(evCancel)}));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(YesNoCancelBoxTest, AnAnswerToAnotherQuestionLeavesTheBoxOpen) {
  ask();
  int other = 0;
  EXPECT_EQ(send(evYes, kQuestion, paramOf(&other)), std::vector<Posted>{});
  EXPECT_EQ(send(evNo, kQuestion + 1, paramOf(&asker)), std::vector<Posted>{});
  EXPECT_NE(windowRing.currentWindow, nullptr);
}

TEST_F(YesNoCancelBoxTest, ButtonsAnswerOnceAlsoWhileAnotherWindowIsOnTop) {
  ask();
  Window* top = openWindow(2, 2, 30, 20);  // covers the Yes button on row 12
  top->fillRow(10, 'w', 7);

  EXPECT_EQ(key(printableKey('n')), std::vector<Posted>{answer(evNo)});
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
  int asked = askQuestion("Save?", kQuestion, &asker);
  FailingAllocator::reset();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
}

TEST_F(YesNoCancelBoxTest, WithoutMemoryForTheSaveAreaTheBoxAnswersCancel) {
  std::string start = screenBytes(console);
  FailingAllocator::failAfter(1);
  int asked = askQuestion("Save?", kQuestion, &asker);
  FailingAllocator::reset();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{answer(evCancel)});
  EXPECT_EQ(screenBytes(console), start);
}

}  // namespace
