#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MenuFixture.h"
#include "core/KeyboardPoller.h"
#include "core/MousePoller.h"

namespace {

constexpr uintptr_t kNoParam = 0;

Posted picked(unsigned command) { return {evMenuPick, command, kNoParam}; }
Posted command(unsigned number) { return {evCommand, number, kNoParam}; }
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
    for (int column = 0; column < screenWidth(); ++column) {
      if (cell(column, 0) != attr(palette.red, palette.yellow)) continue;
      if (first < 0) first = column;
      last = column;
    }
    return {first, last};
  }

  // The text of the title whose box is open; empty if none is.
  std::string openBox() {
    for (MenuTitle* t = titles; t; t = t->next) {
      if (t->box && t->box == windowRing.currentMenuBox) return t->text;
    }
    return "";
  }

  std::string status() { return console.rowText(statusRow()).substr(0, 69); }
};

const std::string kNone;
const std::string kSystem = "\xB3><\xB3";
const std::string kFile = " |File ";
const std::string kEdit = " |Edit ";
const std::string kWindow = " |Window ";
const std::string kMenuStatus = "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu     ";
const std::string kBaseStatus = "Alt-X Exit F10 Menu";

TEST_F(MenuBarTest, SetupDrawsTheFourTitlesWithTheirHotLetters) {
  EXPECT_EQ(console.rowText(0), "  \xB3><\xB3  File   Edit   Window" + std::string(52, ' '));
  const uint8_t normal = attr(palette.lightGray, palette.blue), hot = attr(palette.lightGray, palette.red);
  for (int column = 0; column < screenWidth(); ++column) {
    bool isHot = column == 8 || column == 15 || column == 22;
    EXPECT_EQ(cell(column, 0), isHot ? hot : normal) << "column " << column;
  }
  EXPECT_EQ(titles->hotLetter, 0);
  EXPECT_EQ(titles->next->hotLetter, 'F');
  EXPECT_EQ(titles->next->next->hotLetter, 'E');
  EXPECT_EQ(titles->next->next->next->hotLetter, 'W');
  EXPECT_EQ(bar->currentTitle, titles);
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
}

TEST_F(MenuBarTest, TitlesLieAtTheirColumns) {
  std::vector<std::string> expected(screenWidth());
  for (int c = 2; c <= 6; ++c) expected[c] = kSystem;
  for (int c = 7; c <= 13; ++c) expected[c] = kFile;
  for (int c = 14; c <= 20; ++c) expected[c] = kEdit;
  for (int c = 21; c <= 29; ++c) expected[c] = kWindow;
  for (int column = 0; column < screenWidth(); ++column) {
    MenuTitle* t = bar->titleAt(column);
    EXPECT_EQ(t ? t->text : "", expected[column]) << "column " << column;
  }
}

TEST_F(MenuBarTest, F10EntersAndTheArrowsWrapAroundTheBar) {
  EXPECT_EQ(key(kF10), Events{});
  EXPECT_EQ(bar->menuMode, 1);
  EXPECT_EQ(highlighted(), std::make_pair(2, 5));
  EXPECT_EQ(status(), kMenuStatus);
  EXPECT_EQ(openBox(), kNone);

  struct Move {
    uint16_t key;
    int first, last;
  } const moves[] = {{kRight, 7, 12}, {kRight, 14, 19}, {kRight, 21, 28}, {kRight, 2, 5},
                     {kLeft, 21, 28}, {kLeft, 14, 19},  {kLeft, 7, 12}};
  for (const Move& m : moves) {
    EXPECT_EQ(key(m.key), Events{});
    EXPECT_EQ(highlighted(), std::make_pair(m.first, m.last)) << std::hex << m.key;
    EXPECT_EQ(openBox(), kNone);
  }
  // The highlight gives back exactly the cells under it.
  EXPECT_EQ(cell(8, 0), attr(palette.red, palette.yellow));
  EXPECT_EQ(key(kF10), Events{});  // already entered
  EXPECT_EQ(status(), kMenuStatus);

  EXPECT_EQ(key(kEsc), Events{kClose});
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(highlighted(), std::make_pair(-1, -1));
  EXPECT_EQ(cell(8, 0), attr(palette.lightGray, palette.red));
  EXPECT_EQ(console.rowText(statusRow()).substr(0, kBaseStatus.size()), kBaseStatus);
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
  EXPECT_EQ(cell(7, 1), attr(palette.cyan, palette.red));
  EXPECT_EQ(cell(9, 3), attr(palette.cyan, palette.yellow));  // the hot O
  EXPECT_EQ(cell(10, 3), attr(palette.cyan, palette.black));
  EXPECT_EQ(cell(9, 6 - 1), attr(palette.cyan, palette.black));  // the a of Save as is hot, not the S
  EXPECT_EQ(cell(10, 5), attr(palette.cyan, palette.yellow));

  // Item rows under the highlight after each key (New is row 2).
  struct Step {
    uint16_t key;
    int row;
  } const steps[] = {{kDown, 3}, {kDown, 4}, {kDown, 5}, {kDown, 2}, {kUp, 5}, {kUp, 4}};
  for (const Step& s : steps) {
    EXPECT_EQ(key(s.key), Events{});
    for (int row = 2; row <= 5; ++row) {
      uint8_t expected =
          row == s.row ? attr(palette.blue, palette.yellow) : attr(palette.cyan, palette.black);
      EXPECT_EQ(cell(12, row), expected) << "row " << row << " after " << std::hex << s.key;
    }
    EXPECT_EQ(cell(8, s.row), attr(palette.blue, palette.yellow));
    EXPECT_EQ(cell(21, s.row), attr(palette.blue, palette.yellow));
    EXPECT_EQ(cell(7, s.row), attr(palette.cyan, palette.red));  // the frame keeps its colour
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
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
  EXPECT_EQ(screenBytes(console), before);

  // Pulled down survived: F10 shows File with its box, Open still current.
  key(kF10);
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(highlighted(), std::make_pair(7, 12));
  EXPECT_EQ(cell(12, 3), attr(palette.blue, palette.yellow));

  // Esc dismisses the menu and clears pulled down.
  EXPECT_EQ(key(kEsc), (Events{kCancel, kClose}));
  EXPECT_EQ(screenBytes(console), before);
  key(kF10);
  EXPECT_EQ(openBox(), kNone);
  EXPECT_EQ(highlighted(), std::make_pair(7, 12));
}

TEST_F(MenuBarTest, HotLettersPickInTheBoxAndSelectOnTheBar) {
  struct Case {
    const char* name;
    std::vector<uint16_t> before;
    uint16_t letter;
    Events posted;
    std::string boxAfter;  // empty: no box open
    int menuModeAfter;
  } const cases[] = {
      {"item letter in the box", {kAltF}, 'o', {picked(cmOpen), kClose, command(cmOpen)}, kNone, 0},
      {"upper case matches lower", {kAltF}, 'A', {picked(cmSaveAs), kClose, command(cmSaveAs)}, kNone, 0},
      {"the hot x of Exit", {kF10, kDown}, 'X', {picked(cmExit), kClose, command(cmExit)}, kNone, 0},
      // No item of File has E; the Edit title has it.
      {"title letter from a box", {kAltF}, 'e', {}, kEdit, 1},
      {"title letter without a box", {kF10}, 'w', {}, kWindow, 1},
      // Extract's E is also the Edit title's: the item's command runs and
      // the menu is left.
      {"item and title share the letter",
       {kAltE},
       'E',
       {picked(cmExtract), kClose, command(cmExtract)},
       kNone,
       0},
      {"letter of nothing", {kAltF}, 'q', {}, kFile, 1},
      {"letter outside the menu", {}, 'f', {}, kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint16_t k : c.before) key(k);
    EXPECT_EQ(key(printableKey(static_cast<uint8_t>(c.letter))), c.posted);
    EXPECT_EQ(openBox(), c.boxAfter);
    EXPECT_EQ(bar->menuMode, c.menuModeAfter);
    // Back to the state after setup.
    bar->leave();
    bar->pulledDown = 0;
    bar->currentTitle = titles;
    bar->computeTitleX();
  }
}

TEST_F(MenuBarTest, ALetterUsedByTheBarIsConsumedAndOthersPassUnchanged) {
  key(kAltF);
  key(printableKey('e'));
  EXPECT_EQ(lastValue, 0);
  key(printableKey('q'));
  EXPECT_EQ(lastValue, printableKey('q'));
  bar->leave();
  EXPECT_EQ(key(kF9), Events{});
  EXPECT_EQ(lastValue, kF9);
  EXPECT_EQ(bar->menuMode, 0);
}

TEST_F(MenuBarTest, ADisabledItemIsGreyedAndRefusesEveryWayOfPickingIt) {
  setCommandEnabled(&commands, cmSave, 0);
  const std::string before = screenBytes(console);
  key(kAltF);
  // Save is on row 4: all of it, its hot S included, in Cyan/DarkGray.
  for (int column = 8; column <= 21; ++column)
    EXPECT_EQ(cell(column, 4), attr(palette.cyan, palette.darkGray)) << column;
  EXPECT_EQ(cell(9, 3), attr(palette.cyan, palette.yellow));

  key(kDown);
  key(kDown);
  EXPECT_EQ(cell(9, 4), attr(palette.blue, palette.lightGray));
  EXPECT_EQ(cell(15, 4), attr(palette.blue, palette.lightGray));

  EXPECT_EQ(key(kEnter), Events{});
  EXPECT_EQ(key(printableKey('s')), Events{});
  EXPECT_EQ(release(10, 4), Events{});
  EXPECT_EQ(key(kF2), Events{});
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(cell(9, 4), attr(palette.blue, palette.lightGray));

  EXPECT_EQ(key(kEsc), (Events{kCancel, kClose}));
  EXPECT_EQ(key(kF2), Events{});
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(MenuBarTest, ShortcutsWorkInAndOutOfTheMenu) {
  const std::string before = screenBytes(console);
  // Outside the menu: only the command, and the key stays for later
  // handlers.
  EXPECT_EQ(key(kF2), Events{command(cmSave)});
  EXPECT_EQ(lastValue, kF2);
  EXPECT_EQ(key(kAltX), Events{command(cmExit)});
  EXPECT_EQ(key(kAltF6), Events{command(cmPreviousWindow)});

  // In the menu, with a box of another title open: the menu closes first.
  key(kAltE);
  EXPECT_EQ(key(kF2), (Events{kClose, command(cmSave)}));
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
  EXPECT_EQ(screenBytes(console), before);

  // In the menu with nothing pulled down.
  bar->pulledDown = 0;
  key(kF10);
  EXPECT_EQ(key(kF5), (Events{kClose, command(cmZoom)}));
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(MenuBarTest, TheMouseOpensDragsAndPicks) {
  const std::string before = screenBytes(console);
  for (int column : {0, 1, 30, rightColumn()}) {
    EXPECT_EQ(press(column, 0), Events{}) << column;
    EXPECT_EQ(bar->menuMode, 0) << column;
  }

  // Press on File: the menu is entered with its box open. Held still, the
  // repeated presses change nothing.
  EXPECT_EQ(press(9, 0), Events{});
  EXPECT_EQ(bar->menuMode, 1);
  EXPECT_EQ(openBox(), kFile);
  press(9, 0);
  EXPECT_EQ(openBox(), kFile);
  EXPECT_EQ(cell(12, 2), attr(palette.blue, palette.yellow));

  // Dragging down the box moves the highlight; the frame and the columns
  // beside the box do not.
  press(12, 3);
  EXPECT_EQ(cell(12, 3), attr(palette.blue, palette.yellow));
  EXPECT_EQ(cell(12, 2), attr(palette.cyan, palette.black));
  press(7, 4);
  press(22, 4);
  press(12, 6);
  EXPECT_EQ(cell(12, 3), attr(palette.blue, palette.yellow));
  press(12, 4);
  EXPECT_EQ(cell(12, 4), attr(palette.blue, palette.yellow));

  // Onto another title: its box replaces this one.
  press(23, 0);
  EXPECT_EQ(openBox(), kWindow);
  press(23, 3);
  EXPECT_EQ(release(23, 3), (Events{picked(cmZoom), kClose, command(cmZoom)}));
  EXPECT_EQ(screenBytes(console), before);

  // Released on the bar row the menu stays; released elsewhere it goes.
  press(16, 0);
  EXPECT_EQ(openBox(), kEdit);
  press(16, 3);
  EXPECT_EQ(release(16, 0), Events{});
  EXPECT_EQ(openBox(), kEdit);
  EXPECT_EQ(release(60, 12), (Events{kCancel, kClose}));
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(bar->pulledDown, 0);
  EXPECT_EQ(screenBytes(console), before);

  // Entered with nothing pulled down, a press below the bar leaves.
  key(kF10);
  EXPECT_EQ(press(40, 10), Events{});
  EXPECT_EQ(bar->menuMode, 0);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(MenuBarTest, TheCurrentWindowIsInactiveWhileTheMenuLasts) {
  Window* w = new Window;
  w->setBounds(30, 5, 60, 15);
  w->open();
  EXPECT_EQ(console.characterAt(30, 5), 0xC9);
  key(kF10);
  EXPECT_EQ(w->active, 0);
  EXPECT_EQ(console.characterAt(30, 5), 0xDA);
  key(kEsc);
  EXPECT_EQ(w->active, 1);
  EXPECT_EQ(console.characterAt(30, 5), 0xC9);
}

TEST_F(MenuBarTest, InputFromThePollersReachesTheMenuInOrder) {
  MousePoller mousePoller;
  KeyboardPoller keyboardPoller;
  // Every event as it was taken from the queue, before the handlers saw it.
  auto drain = [] {
    Events seen;
    for (int i = 0; i < 40; ++i) {
      if (fetchEvent(dispatch.currentEvent))
        seen.push_back(
            {dispatch.currentEvent.code, dispatch.currentEvent.value, dispatch.currentEvent.param});
      dispatchCurrentEvent();
    }
    return seen;
  };

  console.pushKeys({kAltE, kDown, kEnter});
  EXPECT_EQ(drain(), (Events{{evKey, kAltE, kNoParam},
                             {evKey, kDown, kNoParam},
                             {evKey, kEnter, kNoParam},
                             picked(cmExtract),
                             kClose,
                             command(cmExtract)}));

  // Press on Edit, drag to Paste, release there.
  bar->pulledDown = 0;
  console.pushMouse(1, 16, 0);
  console.pushMouse(1, 16, 4);
  console.pushMouse(0, 16, 4);
  EXPECT_EQ(drain(), (Events{{evMouseDown, 1 | kMousePressed, packPosition(16, 0)},
                             {evMouseDown, 1, packPosition(16, 4)},
                             {evMouseUp, 1, packPosition(16, 4)},
                             picked(cmPaste),
                             kClose,
                             command(cmPaste)}));
  EXPECT_EQ(bar->menuMode, 0);
}

}  // namespace
