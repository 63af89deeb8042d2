#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "MenuFixture.h"

namespace {

constexpr uintptr_t kNoParam = 0;

Posted picked(int command) { return {evMenuPick, command, kNoParam}; }
Posted command(int number) { return {evCommand, number, kNoParam}; }
const Posted kClose{evMenuClose, 0, kNoParam};
const Posted kCancel{evMenuCancel, 0, kNoParam};

class MenuBarTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    menus();
  }

  // The columns of row 0 in the title highlight, as (first, last); (-1, -1)
  // when nothing is highlighted.
  std::pair<int, int> highlighted() {
    int first = -1, last = -1;
    for (int column = 0; column < 80; ++column) {
      if (cell(column, 0) != attr(Red, Yellow)) continue;
      if (first < 0) first = column;
      last = column;
    }
    return {first, last};
  }

  // The title whose box is open; null if none is.
  const char* openBox() {
    for (MenuTitle* t = titles; t; t = t->next) {
      if (t->box && t->box == currentMenuBox) return t->text;
    }
    return nullptr;
  }

  std::string status() { return console.rowText(24).substr(0, 69); }
};

const char* const kSystem = "\xB3><\xB3";
const char* const kFile = " |File ";
const char* const kEdit = " |Edit ";
const char* const kWindow = " |Window ";
const std::string kMenuStatus = "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu     ";
const std::string kBaseStatus = "Alt-X Exit F10 Menu";

TEST_F(MenuBarTest, SetupDrawsTheFourTitlesWithTheirHotLetters) {
  EXPECT_EQ(console.rowText(0), "  \xB3><\xB3  File   Edit   Window" + std::string(52, ' '));
  const uint8_t normal = attr(LightGray, Blue), hot = attr(LightGray, Red);
  for (int column = 0; column < 80; ++column) {
    bool isHot = column == 8 || column == 15 || column == 22;
    EXPECT_EQ(cell(column, 0), isHot ? hot : normal) << "column " << column;
  }
  EXPECT_EQ(titles->hotLetter, 0);
  EXPECT_EQ(titles->next->hotLetter, 'F');
  EXPECT_EQ(titles->next->next->hotLetter, 'E');
  EXPECT_EQ(titles->next->next->next->hotLetter, 'W');
  EXPECT_EQ(bar->currentTitle, titles);
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(currentMenuBox, nullptr);
}

TEST_F(MenuBarTest, TitlesLieAtTheirColumns) {
  const char* expected[80] = {};
  for (int c = 2; c <= 6; ++c) expected[c] = kSystem;
  for (int c = 7; c <= 13; ++c) expected[c] = kFile;
  for (int c = 14; c <= 20; ++c) expected[c] = kEdit;
  for (int c = 21; c <= 29; ++c) expected[c] = kWindow;
  for (int column = 0; column < 80; ++column) {
    MenuTitle* t = bar->titleAt(column);
    EXPECT_EQ(t ? t->text : nullptr, expected[column]) << "column " << column;
  }
}

TEST_F(MenuBarTest, F10EntersAndTheArrowsWrapAroundTheBar) {
  EXPECT_EQ(key(kF10), Events{});
  EXPECT_EQ(bar->menuMode, 1);
  EXPECT_EQ(highlighted(), std::make_pair(2, 5));
  EXPECT_EQ(status(), kMenuStatus);
  EXPECT_EQ(openBox(), nullptr);

  struct Move {
    uint16_t key;
    int first, last;
  } const moves[] = {{kRight, 7, 12}, {kRight, 14, 19}, {kRight, 21, 28}, {kRight, 2, 5},
                     {kLeft, 21, 28}, {kLeft, 14, 19},  {kLeft, 7, 12}};
  for (const Move& m : moves) {
    EXPECT_EQ(key(m.key), Events{});
    EXPECT_EQ(highlighted(), std::make_pair(m.first, m.last)) << std::hex << m.key;
    EXPECT_EQ(openBox(), nullptr);
  }
  // The highlight gives back exactly the cells under it.
  EXPECT_EQ(cell(8, 0), attr(Red, Yellow));
  EXPECT_EQ(key(kF10), Events{});  // already entered
  EXPECT_EQ(status(), kMenuStatus);

  EXPECT_EQ(key(kEsc), Events{kClose});
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(highlighted(), std::make_pair(-1, -1));
  EXPECT_EQ(cell(8, 0), attr(LightGray, Red));
  EXPECT_EQ(console.rowText(24).substr(0, kBaseStatus.size()), kBaseStatus);
}

TEST_F(MenuBarTest, DownPullsTheBoxDownAndUpDownWrapInIt) {
  key(kF10);
  key(kRight);
  EXPECT_EQ(key(kDown), Events{});
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(rows(7, 1, 22, 6),
            "#==============#\n"
            "H New          H\n"
            "H Open      F3 H\n"
            "H Save      F2 H\n"
            "H Save as...   H\n"
            "#==============#\n");
  EXPECT_EQ(cell(7, 1), attr(Cyan, Red));
  EXPECT_EQ(cell(9, 3), attr(Cyan, Yellow));  // the hot O
  EXPECT_EQ(cell(10, 3), attr(Cyan, Black));
  EXPECT_EQ(cell(9, 6 - 1), attr(Cyan, Black));  // the a of Save as is hot, not the S
  EXPECT_EQ(cell(10, 5), attr(Cyan, Yellow));

  // Item rows under the highlight after each key (New is row 2).
  struct Step {
    uint16_t key;
    int row;
  } const steps[] = {{kDown, 3}, {kDown, 4}, {kDown, 5}, {kDown, 2}, {kUp, 5}, {kUp, 4}};
  for (const Step& s : steps) {
    EXPECT_EQ(key(s.key), Events{});
    for (int row = 2; row <= 5; ++row) {
      uint8_t expected = row == s.row ? attr(Blue, Yellow) : attr(Cyan, Black);
      EXPECT_EQ(cell(12, row), expected) << "row " << row << " after " << std::hex << s.key;
    }
    EXPECT_EQ(cell(8, s.row), attr(Blue, Yellow));
    EXPECT_EQ(cell(21, s.row), attr(Blue, Yellow));
    EXPECT_EQ(cell(7, s.row), attr(Cyan, Red));  // the frame keeps its colour
  }

  // Left while pulled down: the system box replaces the File box.
  EXPECT_EQ(key(kLeft), Events{});
  EXPECT_EQ(openBox(), kSystem);
  EXPECT_EQ(highlighted(), std::make_pair(2, 5));
  EXPECT_EQ(rows(2, 1, 24, 6),
            "#=====================#\n"
            "H About...            H\n"
            "H Date & time         H\n"
            "H Shell command       H\n"
            "H Exit          Alt-X H\n"
            "#=====================#\n");
}

TEST_F(MenuBarTest, APickLeavesTheMenuBeforeTheCommandAndTheNextEntryReopensTheBox) {
  const std::string before = screenBytes(console);
  EXPECT_EQ(key(kAltF), Events{});
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(lastValue, 0);  // the alt key was used
  key(kDown);
  EXPECT_EQ(key(kEnter), (Events{picked(cmOpen), kClose, command(cmOpen)}));
  EXPECT_EQ(lastValue, 0);
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(currentMenuBox, nullptr);
  EXPECT_EQ(screenBytes(console), before);

  // Pulled down survived: F10 shows File with its box, Open still current.
  key(kF10);
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(highlighted(), std::make_pair(7, 12));
  EXPECT_EQ(cell(12, 3), attr(Blue, Yellow));

  // Esc dismisses the menu and clears pulled down.
  EXPECT_EQ(key(kEsc), (Events{kCancel, kClose}));
  EXPECT_EQ(screenBytes(console), before);
  key(kF10);
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(highlighted(), std::make_pair(7, 12));
}

}  // namespace
