/*
 * Drives a button on the in-memory console with keys and mouse events and compares the events it
 * posts, the colours of its cells and the recorded delays. The fixture's button is made anew for
 * each test and stays silent until it is placed. placeOk() puts it on row 5 as "[Ok]", and look()
 * then turns the colours of those four cells into a string.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DialogFixture.h"
#include "dialogs/Button.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

constexpr int16_t kSomeCode = 77;

class ButtonTest : public DialogFixture {
 protected:
  // Built on the test's console, after its palette is set up.
  void SetUp() override {
    DialogFixture::SetUp();
    owned = std::make_unique<Button>();
  }
  void TearDown() override {
    // The button must go first, while the console it was built on still stands.
    owned.reset();
    DialogFixture::TearDown();
  }

  // "[Ok]" at columns 10 to 13 of row 5.
  void placeOk() { button().place(10, 5, "[|O|k]", kEnter, 'o', kSomeCode, 3, paramOf(&target)); }

  // One letter per cell of the label: n normal, p pressed, h hot letter.
  std::string look() {
    std::string cells;
    for (int column = 10; column <= 13; ++column) {
      uint8_t a = console.attributeAt(column, 5);
      // The hot letter has one colour in both states, so a normal label reads nhnn and a pressed
      // one phpp; a colour outside the three gives '?'.
      cells += a == button().normalColour                  ? 'n'
               : a == button().pressedColour               ? 'p'
               : a == attr(palette.lightGray, palette.red) ? 'h'
                                                           : '?';
    }
    return cells;
  }

  std::unique_ptr<Button> owned;
  Button& button() { return *owned; }
  int target = 0;
};

TEST_F(ButtonTest, PlacingDrawsTheMarkedLabelAndMeasuresIt) {
  EXPECT_FALSE(button().isActive());
  placeOk();
  EXPECT_TRUE(button().isActive());
  EXPECT_EQ(text(5, 10, 14), "[Ok] ");
  // The label string has six characters, but the two bars just mark the hot letter, which leaves
  // four cells.
  EXPECT_EQ(button().width, 4);
  EXPECT_EQ(look(), "nhnn");
  EXPECT_EQ(button().normalColour, attr(palette.cyan, palette.blue));
  EXPECT_EQ(button().pressedColour, attr(palette.cyan, palette.yellow));
}

TEST_F(ButtonTest, KeyWordOrHotLetterPressesWithAVisiblePause) {
  struct Case {
    uint16_t key;
    uint8_t hot;
    uint16_t typed;
    bool presses;
  };
  // A capital hot letter takes both cases, a lower-case one just its own.
  const Case cases[] = {
      {kEnter, 'o', kEnter, true},
      {kEnter, 'o', printableKey('o'), true},
      {kEnter, 'o', printableKey('O'), false},  // a lower-case hot letter takes no capital
      {kEnter, 'o', kEsc, false},
      {0x0079, 'Y', printableKey('y'), true},
      {0x0079, 'Y', printableKey('Y'), true},
      {0x0079, 'Y', 0x0079, true},
      {0x0079, 'Y', printableKey('n'), false},
      {0x0079, 'Y', kAltX, false},  // character 0 is nobody's hot letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "key " << c.key << " typed " << c.typed);
    // A fresh button per case: one left over from an earlier case would answer the same key and
    // post a second event.
    Button b;
    b.place(10, 5, "[|Y|es]", c.key, c.hot, kSomeCode, 3, paramOf(&target));
    console.delays.clear();
    // The flush count runs on through the loop, so each case compares the difference, while the
    // list of delays is simply emptied.
    int flushes = console.flushes;
    std::vector<Posted> expected;
    if (c.presses) expected = {posted(kSomeCode, 3, &target)};
    EXPECT_EQ(key(c.typed), expected);
    EXPECT_EQ(console.delays, c.presses ? std::vector<int>{100} : std::vector<int>{});
    EXPECT_EQ(console.flushes - flushes, c.presses ? 1 : 0);
    EXPECT_EQ(console.attributeAt(10, 5), b.normalColour);
  }
}

TEST_F(ButtonTest, TheKeyIsNotConsumed) {
  placeOk();
  // After a single pass the current event must still hold the key, so a press does not hide it
  // from other handlers.
  postOrDrop(evKey, kEnter, uintptr_t{0});
  pass();
  EXPECT_EQ(dispatch.currentEvent.value, kEnter);
}

TEST_F(ButtonTest, MouseShowsPressedWhileHeldOverTheLabelAndPostsOnReleaseThere) {
  placeOk();
  EXPECT_EQ(send(evMouseDown, 1, packPosition(13, 5)), std::vector<Posted>{});
  EXPECT_EQ(look(), "phpp");
  // Column 14 is one past the label, so the button shows as let go while the mouse button is still
  // down; coming back to column 10 shows it pressed again.
  EXPECT_EQ(send(evMouseDown, 1, packPosition(14, 5)), std::vector<Posted>{});
  EXPECT_EQ(look(), "nhnn");
  EXPECT_EQ(send(evMouseDown, 1, packPosition(10, 5)), std::vector<Posted>{});
  EXPECT_EQ(look(), "phpp");
  EXPECT_EQ(send(evMouseUp, 1, packPosition(13, 5)), (std::vector<Posted>{posted(kSomeCode, 3, &target)}));
  EXPECT_EQ(look(), "nhnn");
  EXPECT_TRUE(console.delays.empty());
}

TEST_F(ButtonTest, PressingOnTheLabelAndReleasingElsewherePostsNothing) {
  placeOk();
  send(evMouseDown, 1, packPosition(11, 5));
  send(evMouseDown, 1, packPosition(11, 6));
  EXPECT_EQ(send(evMouseUp, 1, packPosition(11, 6)), std::vector<Posted>{});
  EXPECT_EQ(send(evMouseUp, 1, packPosition(14, 5)), std::vector<Posted>{});
  EXPECT_EQ(send(evMouseUp, 1, packPosition(9, 5)), std::vector<Posted>{});
  EXPECT_EQ(look(), "nhnn");
}

TEST_F(ButtonTest, ClicksElsewhereDoNotRepaintALabelThatIsNotPressed) {
  placeOk();
  // Something drawn over the label later, like a menu or another window.
  setTextAttr(7);
  // An unneeded repaint would put "[Ok]" back over these four cells.
  writeString(10, 5, 13, "menu");
  send(evMouseDown, 1, packPosition(40, 12));
  send(evMouseUp, 1, packPosition(40, 12));
  EXPECT_EQ(text(5, 10, 13), "menu");
}

TEST_F(ButtonTest, AnUnplacedButtonSeesNothing) {
  button().place(10, 5, "[|O|k]", kEnter, 'o', kSomeCode, 3, uintptr_t{0});
  Button idle;
  EXPECT_EQ(key(kEnter).size(), 1u);  // only the placed one
}

}  // namespace
