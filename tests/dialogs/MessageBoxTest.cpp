/*
 * Checks the message box by the cells it draws, the events it posts and what is left once it has
 * gone. A test opens the box with showMessage, finds it as windowRing.currentWindow and then
 * drives it with keys or clicks. A box that closes itself posts a close request first and the
 * closed event second, and both name the box. The keyboard test also wants the handler chain empty
 * and the screen byte for byte as it was before the box.
 */
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/MessageBox.h"
#include "platform/Console.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

class MessageBoxTest : public DialogFixture {};

TEST_F(MessageBoxTest, ATwoLineTextGivesTheSmallestBoxWithOkBelowTheText) {
  ASSERT_TRUE(showMessage("a\nbb"));
  ASSERT_NE(windowRing.currentWindow, nullptr);
  // x2 - x1 is 8 here, though cells + 3, the sum the UTF-8 test checks, gives only 5 for "bb": a
  // minimum width applies.
  EXPECT_EQ(windowRing.currentWindow->x1, 35);
  EXPECT_EQ(windowRing.currentWindow->y1, 9);
  EXPECT_EQ(windowRing.currentWindow->x2, 43);
  EXPECT_EQ(windowRing.currentWindow->y2, 15);
  EXPECT_TRUE(screenMatches(console, 35, 9, 43, 15, R"(
#=(x)===#
H       H
H a     H
H bb    H
H [Ok]  H
H       H
#=======#
)",
                            R"(
fflxlffff
f.......f
f.......f
f.......f
f.bhbb..f
f.......f
fffffffff
)",
                            {{'f', attr(palette.lightGray, palette.green)},
                             {'.', attr(palette.blue, palette.yellow)},
                             {'l', attr(palette.blue, palette.lightGreen)},
                             {'x', attr(palette.blue, palette.lightRed)},
                             {'b', attr(palette.cyan, palette.blue)},
                             {'h', attr(palette.lightGray, palette.red)}}));
}

// A text that names a file in UTF-8 is measured and drawn by its cells.
TEST_F(MessageBoxTest, AUtf8TextIsMeasuredByItsCells) {
  std::string wide;
  for (int i = 0; i < 6; ++i) wide += "\xE6\x97\xA5";
  ASSERT_TRUE(showMessage((wide + "\xC3\xA9\nbb").c_str()));
  int left = windowRing.currentWindow->x1;
  // Six wide characters of two cells and one narrow one make 13 cells, although they take 20
  // bytes. The text starts at left + 2, so the narrow one lands at left + 2 + 12 = left + 14, and
  // the cell after it must be blank.
  EXPECT_EQ(windowRing.currentWindow->x2 - left, 13 + 3);
  EXPECT_EQ(planeAt(left + 2, 11), 0x65E5u | kWideHead);
  EXPECT_EQ(planeAt(left + 14, 11), 0xE9u);
  EXPECT_EQ(console.characterAt(left + 15, 11), ' ');
}

TEST_F(MessageBoxTest, EnterLowerCaseOOrEscClosesTheBoxAndNothingElseDoes) {
  struct Case {
    uint16_t key;
    bool closes;
  };
  // The letter is case sensitive: 'o' closes the box, 'O' does not.
  const Case cases[] = {{kEnter, true}, {printableKey('o'), true}, {printableKey('O'), false},
                        {kEsc, true},   {kSpace, false},           {printableKey('k'), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    std::string before = screenBytes(console);
    ASSERT_TRUE(showMessage("Hello"));
    const Window* box = windowRing.currentWindow->self;
    std::vector<Posted> expected;
    if (c.closes) expected = {posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box)};
    EXPECT_EQ(key(c.key), expected);
    if (c.closes) {
      EXPECT_EQ(windowRing.currentWindow, nullptr);
      EXPECT_EQ(dispatch.chainHead, nullptr);  // the button went with the box
      EXPECT_EQ(screenBytes(console), before);
    } else {
      ASSERT_EQ(windowRing.currentWindow, box);
      // A key that does not close the box leaves it open, so it is removed by hand; otherwise the
      // next round would start with it still on the screen.
      windowRing.currentWindow->close();
      delete box;
    }
  }
}

TEST_F(MessageBoxTest, OkPressedFromBehindIsNotPaintedOnTheWindowInFront) {
  ASSERT_TRUE(showMessage("a\nbb"));
  Window* top = openWindow(30, 5, 50, 18);  // covers the whole box
  // The window is 13 rows high from frame to frame, so rows 1 to 12 are its whole interior. Any
  // cell the button painted from behind would replace a 'w'.
  for (int row = 1; row < 13; ++row) top->fillRow(row, 'w', 7);
  std::string covered = screenBytes(console);
  key(kEnter);
  EXPECT_EQ(screenBytes(console), covered);
}

TEST_F(MessageBoxTest, TheCloseBoxClosesItToo) {
  ASSERT_TRUE(showMessage("Hello"));
  const Window* box = windowRing.currentWindow;
  EXPECT_EQ(click(box->closeBoxColumn, box->closeBoxRow),
            (std::vector<Posted>{posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box)}));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(MessageBoxTest, ClickingOkClosesIt) {
  ASSERT_TRUE(showMessage("Hello"));
  const Window* box = windowRing.currentWindow;
  // The button row is two above the bottom frame: in the two-line box above, y2 is 15 and [Ok]
  // stands on row 13.
  EXPECT_EQ(click(40, box->y2 - 2),
            (std::vector<Posted>{posted(evWindow, wvCloseRequest, box), posted(evWindow, wvClosed, box)}));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(MessageBoxTest, WithoutMemoryNothingIsShownOrPosted) {
  std::string before = screenBytes(console);
  // The box itself, then its save area.
  for (long failing : {0L, 1L}) {
    SCOPED_TRACE(failing);
    // 0 makes the first allocation fail, 1 lets one through and fails the second. The reset comes
    // before the checks, so the failure is limited to showMessage.
    FailingAllocator::failAfter(failing);
    bool shown = showMessage("Hello");
    FailingAllocator::reset();
    EXPECT_FALSE(shown);
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(dispatch.chainHead, nullptr);
    EXPECT_EQ(drain(), std::vector<Posted>{});
    EXPECT_EQ(screenBytes(console), before);
  }
}

}  // namespace
