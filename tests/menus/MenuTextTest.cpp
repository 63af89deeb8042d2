#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "menus/CommandSet.h"
#include "menus/MenuText.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

class MenuTextTest : public ConsoleFixture {};

TEST_F(MenuTextTest, DrawsTextWithItsHotLetterAndPadsToTheLastColumn) {
  struct Case {
    const char* text;
    int x2;              // drawn from column 10 on row 3
    std::string cells;   // columns 10 to 19, . untouched
    std::string colour;  // N normal, H hot, . untouched
    uint8_t hotLetter;
  };
  const Case cases[] = {
      // One marker: x2 - x1 cells, padded with spaces.
      {" |File ", 17, " File  ...", "NHNNNNN...", 'F'},
      {" E|xit", 17, " Exit  ...", "NNHNNNN...", 'x'},
      // Padding continues in the attribute in force, the hot one here.
      {"a|b", 14, "ab  ......", "NHHH......", 'b'},
      // Without a marker every step writes a cell.
      {"\xB3><\xB3", 15, "\xB3><\xB3  ....", "NNNNNN....", 0},
      // The text is cut at the last column.
      {" |Open      F3 ", 14, " Ope......", "NHNN......", 'O'},
  };
  const uint8_t normal = attr(palette.cyan, palette.black), hot = attr(palette.cyan, palette.yellow),
                untouched = 0x07;
  for (const Case& c : cases) {
    clearRect(0, 3, rightColumn(), 3, 0, untouched);
    uint8_t hotLetter = drawMenuText(10, 3, c.x2, normal, hot, c.text);
    EXPECT_EQ(hotLetter, c.hotLetter) << c.text;
    std::string cells, colour;
    for (int column = 10; column < 20; ++column) {
      uint8_t a = console.attributeAt(column, 3);
      cells += a == untouched ? '.' : static_cast<char>(console.characterAt(column, 3));
      colour += a == normal ? 'N' : a == hot ? 'H' : '.';
    }
    EXPECT_EQ(cells, c.cells) << c.text;
    EXPECT_EQ(colour, c.colour) << c.text;
  }
}

TEST(MenuTextLength, CountsEverythingButMarkers) {
  EXPECT_EQ(menuTextLength(" |File "), 6);
  EXPECT_EQ(menuTextLength("\xB3><\xB3"), 4);
  EXPECT_EQ(menuTextLength(""), 0);
  EXPECT_EQ(menuTextLength(nullptr), 0);
}

TEST(HotLetter, FoldsOnlyAToZ) {
  struct Case {
    uint16_t key;
    uint8_t hot;
    int matches;
  } const cases[] = {
      {printableKey('f'), 'F', 1},
      {printableKey('F'), 'F', 1},
      {printableKey('x'), 'x', 1},
      {printableKey('X'), 'x', 1},
      {printableKey('g'), 'F', 0},
      {printableKey('&'), '&', 1},
      {printableKey('['), '{', 0},  // no folding outside a to z
      {0x0084, 0x84, 0},            // characters of 128 or more never match
      {kAltF, 0, 0},                // character 0 is no hot letter
      {kF2, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hotLetterMatches(c.key, c.hot), c.matches) << std::hex << c.key;
}

TEST(CommandSetBits, EachCommandIsItsOwnBit) {
  // The commands enabled, of all 240, as a list.
  auto enabledOf = [](const CommandSet& set) {
    std::vector<int> enabled;
    for (int command = 0; command < kCommandCount; ++command) {
      if (isCommandEnabled(&set, command)) enabled.push_back(command);
    }
    return enabled;
  };
  CommandSet set{};
  EXPECT_EQ(enabledOf(set), std::vector<int>{});
  setCommandEnabled(&set, 0, 1);
  setCommandEnabled(&set, 9, 1);
  setCommandEnabled(&set, 239, 1);
  EXPECT_EQ(enabledOf(set), (std::vector<int>{0, 9, 239}));
  setCommandEnabled(&set, 9, 0);
  EXPECT_EQ(enabledOf(set), (std::vector<int>{0, 239}));

  enableAllCommands(&set);
  setCommandEnabled(&set, 13, 0);
  std::vector<int> allBut13;
  for (int command = 0; command < kCommandCount; ++command) {
    if (command != 13) allBut13.push_back(command);
  }
  EXPECT_EQ(enabledOf(set), allBut13);
  // Outside the 240 bits nothing is enabled, and nothing is written there.
  setCommandEnabled(&set, -1, 1);
  setCommandEnabled(&set, 240, 1);
  EXPECT_FALSE(isCommandEnabled(&set, -1));
  EXPECT_FALSE(isCommandEnabled(&set, 240));
  EXPECT_EQ(enabledOf(set), allBut13);
}

}  // namespace
