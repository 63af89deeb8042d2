/*
 * Places a group of check boxes straight on the in-memory console and calls its methods directly,
 * with no event queue in between. The results are read back from the screen: bar() turns the row
 * colours into letters and marks() collects the characters between the brackets. The group's own
 * bits and current box are compared beside them.
 */
#include <gtest/gtest.h>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "dialogs/CheckBoxGroup.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

class CheckBoxGroupTest : public ConsoleFixture {
 protected:
  // Four boxes at columns 22 to 40, rows 12 to 15.
  void placeFour(uint16_t bits) {
    group.setBits(bits);
    group.place(22, 12, 40, 4, searchOptionLabels);
  }

  // One letter per row of the group: the row carrying the cursor bar (C)
  // or the group colour (g) over its whole width.
  std::string bar() {
    std::string rows;
    for (int row = 12; row <= 15; ++row) {
      char seen = '?';
      for (int column = 22; column <= 40; ++column) {
        uint8_t a = console.attributeAt(column, row);
        char c = a == attr(palette.cyan, palette.black) ? 'C' : a == group.colour ? 'g' : '?';
        // A row counts as C or g just when its 19 cells agree; after one mismatch seen is '?', so
        // the rest of the row stays '?'.
        if (column > 22 && c != seen) c = '?';
        seen = c;
      }
      rows += seen;
    }
    return rows;
  }

  std::string marks() {
    std::string m;
    // The mark is the third cell of a row, after a blank and the bracket: 22 + 2 = 24.
    for (int row = 12; row <= 15; ++row) m += static_cast<char>(console.characterAt(24, row));
    return m;
  }

  CheckBoxGroup group;
};

TEST_F(CheckBoxGroupTest, PlacingDrawsCutLabelsAndMarksAndKeepsBitsWithoutBoxes) {
  // 0x11 sets bits 0 and 4: bit 0 ticks the first box, while bit 4 has no box among the four and
  // must survive in bits.
  placeFour(0x11);
  EXPECT_EQ(picture(console, 22, 12, 41, 15),
            " [X] Search from cu \n"
            " [ ] Search upwards \n"
            " [ ] Case sensitive \n"
            " [ ] Wildcards in s \n");
  EXPECT_EQ(console.attributeAt(22, 12), attr(palette.cyan, palette.blue));
  EXPECT_EQ(console.attributeAt(40, 13), attr(palette.cyan, palette.blue));
  EXPECT_EQ(bar(), "gggg");  // no cursor bar until focused
  EXPECT_EQ(group.bottom, 15);
  EXPECT_EQ(group.bits, 0x11);
}

TEST_F(CheckBoxGroupTest, UpAndDownWrapAroundAndTheBarCoversTheWholeRow) {
  placeFour(0);
  group.focus();
  EXPECT_EQ(bar(), "Cggg");
  group.handleKey(kUp);
  EXPECT_EQ(group.current, 3);
  EXPECT_EQ(bar(), "gggC");
  group.handleKey(kDown);
  EXPECT_EQ(group.current, 0);
  EXPECT_EQ(bar(), "Cggg");
  group.handleKey(kDown);
  group.handleKey(kDown);
  EXPECT_EQ(bar(), "ggCg");
  group.unfocus();
  EXPECT_EQ(bar(), "gggg");
  EXPECT_EQ(console.characterAt(27, 14), 'C');  // the bar changed no character
}

TEST_F(CheckBoxGroupTest, SpaceTogglesTheCurrentBoxOnly) {
  placeFour(0x10);
  group.focus();
  group.handleKey(kDown);
  // Bit 1 belongs to the second box, so 0x10 becomes 0x12, and a second space takes it back to
  // 0x10.
  group.handleKey(kSpace);
  EXPECT_EQ(group.bits, 0x12);
  EXPECT_EQ(marks(), " X  ");
  // The rewritten mark is in the group colour, under the bar.
  EXPECT_EQ(console.attributeAt(24, 13), group.colour);
  EXPECT_EQ(console.attributeAt(23, 13), attr(palette.cyan, palette.black));
  group.handleKey(kSpace);
  EXPECT_EQ(group.bits, 0x10);
  EXPECT_EQ(marks(), "    ");
}

TEST_F(CheckBoxGroupTest, OtherKeysChangeNothing) {
  placeFour(0x05);
  std::string before = screenBytes(console);
  for (uint16_t key : {kEnter, kEsc, kTab, kLeft, printableKey('x'), printableKey('X')}) group.handleKey(key);
  EXPECT_EQ(group.bits, 0x05);
  EXPECT_EQ(group.current, 0);
  EXPECT_EQ(screenBytes(console), before);
}

}  // namespace
