#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "MenuFixture.h"

namespace {

constexpr uintptr_t kNoParam = 0;
const Posted kClose{evMenuClose, 0, kNoParam};
const Posted kCancel{evMenuCancel, 0, kNoParam};

Events pickedAndRun(unsigned command) {
  return {{evMenuPick, command, kNoParam}, kClose, {evCommand, command, kNoParam}};
}

enum : int { cmAlpha = 30, cmBeta = 31, cmMu = 33, cmMore = 34 };

// One title, Tools, whose second item More opens a submenu holding Beta and
// Mu. More and Mu share their hot letter. The submenu is built first, as
// back-to-front building requires, so its box stands later in the handler
// chain than the box that opens it.
//
//   col 2      10
//   row 1  #=======#
//       2  H Alpha H        submenu at (4, 4)-(12, 7):
//       3  H More  H           row 5  Beta   F8
//       4  #=#=======#         row 6  Mu
class SubmenuTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    MenuItem* sub = makeMenuItem(" |Mu    ", 0, cmMu, nullptr, nullptr);
    sub = makeMenuItem(" |Beta  ", kF8, cmBeta, nullptr, sub);
    submenu = makeMenuTitle(" sub ", 0, sub, nullptr);
    MenuItem* items = makeMenuItem(" |More  ", 0, cmMore, submenu, nullptr);
    items = makeMenuItem(" |Alpha ", kF7, cmAlpha, nullptr, items);
    titles = makeMenuTitle(" |Tools ", altKeyOf('t'), items, nullptr);
    bar->setup(&commands, titles);
    parent = titles->box;
    child = submenu->box;
  }

  MenuTitle* submenu = nullptr;
  MenuBox* parent = nullptr;
  MenuBox* child = nullptr;
};

TEST_F(SubmenuTest, LaidOutBelowItsItemWithItsParent) {
  EXPECT_EQ(child->parent, parent);
  EXPECT_EQ(parent->parent, nullptr);
  EXPECT_EQ((std::vector<int>{child->x1, child->y1, child->x2, child->y2}), (std::vector<int>{4, 4, 12, 7}));
}

TEST_F(SubmenuTest, OpensOnEnterAndEscReturnsToTheParent) {
  key(altKeyOf('t'));
  key(kDown);
  const std::string withParent = screenBytes(console);
  EXPECT_EQ(key(kEnter), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, child);
  EXPECT_EQ(parent->active, 0);
  EXPECT_EQ(console.characterAt(2, 1), 0xDA);  // the parent's frame is single now
  EXPECT_EQ(rows(4, 4, 12, 7),
            "#=======#\n"
            "H Beta  H\n"
            "H Mu    H\n"
            "#=======#\n");

  EXPECT_EQ(key(kEsc), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, parent);
  EXPECT_EQ(parent->active, 1);
  EXPECT_EQ(bar->menuMode, 1);
  EXPECT_EQ(screenBytes(console), withParent);

  EXPECT_EQ(key(kEsc), (Events{kCancel, kClose}));
  EXPECT_EQ(bar->menuMode, 0);
}

TEST_F(SubmenuTest, TheKeyThatOpensASubmenuIsNotTakenByIt) {
  const std::string before = screenBytes(console);
  key(altKeyOf('t'));
  // M opens More's submenu, whose Mu has the same letter: Mu is not picked.
  EXPECT_EQ(key(printableKey('m')), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, child);
  EXPECT_EQ(console.attributeAt(6, 5), attr(palette.blue, palette.yellow));  // Beta stays current

  EXPECT_EQ(key(printableKey('m')), pickedAndRun(cmMu));
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
  EXPECT_EQ(parent->active, 0);
  EXPECT_EQ(child->active, 0);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(SubmenuTest, AReleaseOnTheItemOpensTheSubmenuAndItStaysOpen) {
  press(4, 0);
  EXPECT_EQ(windowRing.currentMenuBox, parent);
  press(5, 3);
  EXPECT_EQ(release(5, 3), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, child);

  // A release outside the submenu closes only the submenu.
  EXPECT_EQ(release(30, 12), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, parent);

  key(kEnter);
  press(6, 6);
  EXPECT_EQ(release(6, 6), pickedAndRun(cmMu));
  EXPECT_EQ(bar->menuMode, 0);
}

TEST_F(SubmenuTest, ShortcutsAreFoundInSubmenusAndADisabledItemOpensNothing) {
  EXPECT_EQ(key(kF8), (Events{{evCommand, cmBeta, kNoParam}}));
  EXPECT_EQ(key(kF7), (Events{{evCommand, cmAlpha, kNoParam}}));

  setCommandEnabled(&commands, cmMore, 0);
  key(altKeyOf('t'));
  key(kDown);
  EXPECT_EQ(key(kEnter), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, parent);
}

class MenuFailureTest : public MenuFixture {};

TEST_F(MenuFailureTest, ATitleWhoseBoxCannotBeLaidOutIsDrawnAndSelectedButPullsNothingDown) {
  titles = buildEditorMenus();
  FailingAllocator::failNext();  // the save area of the system box
  bar->setup(&commands, titles);
  FailingAllocator::reset();
  EXPECT_EQ(titles->box, nullptr);
  EXPECT_EQ(console.rowText(0).substr(0, 30), "  \xB3><\xB3  File   Edit   Window  ");

  key(kF10);
  EXPECT_EQ(key(kDown), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
  EXPECT_EQ(bar->pulledDown, 0);
  EXPECT_EQ(cell(2, 0), attr(palette.red, palette.yellow));
  key(kEsc);

  // Moving onto it while pulled down closes the box left and opens none;
  // moving on opens the next box again.
  key(kAltF);
  const std::string fileOpen = screenBytes(console);
  EXPECT_EQ(key(kLeft), Events{});
  EXPECT_EQ(windowRing.currentMenuBox, nullptr);
  EXPECT_EQ(bar->pulledDown, 1);
  EXPECT_EQ(rows(7, 1, 22, 1), std::string(16, ' ') + "\n");
  key(kLeft);
  EXPECT_EQ(windowRing.currentMenuBox, titles->next->next->next->box);
  key(kRight);
  key(kRight);
  EXPECT_EQ(screenBytes(console), fileOpen);
}

TEST_F(MenuFailureTest, EveryFailedAllocationWhileBuildingLeavesWorkingMenus) {
  FailingAllocator::reset();
  titles = buildEditorMenus();
  long allocations = FailingAllocator::allocations();
  destroyMenus(titles);
  titles = nullptr;
  ASSERT_GE(allocations, 4 + 4 + 17);

  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(n);
    FailingAllocator::failAfter(n);
    titles = buildEditorMenus();
    FailingAllocator::reset();
    bar->setup(&commands, titles);
    // The lists are whole in both directions.
    int count = 0;
    for (MenuTitle* t = titles; t; t = t->next, ++count) {
      if (t->next) {
        EXPECT_EQ(t->next->previous, t);
      }
      for (MenuItem* i = t->firstItem; i; i = i->next) {
        if (i->next) {
          EXPECT_EQ(i->next->previous, i);
        }
      }
    }
    EXPECT_LE(count, 4);
    for (uint16_t k : {kF10, kDown, kRight, kRight, kRight, kRight, kRight, kUp, kEsc, kEsc}) key(k);
    bar->leave();
    bar->pulledDown = 0;
    destroyMenus(titles);
    titles = nullptr;
  }
}

TEST(MenuRecords, NullWithoutMemoryAndLinkedBack) {
  MenuItem* last = makeMenuItem(" |B ", 0, 1, nullptr, nullptr);
  MenuItem* first = makeMenuItem(" |A ", kF2, 2, nullptr, last);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(last->previous, first);
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(first->next, last);

  FailingAllocator::failNext();
  EXPECT_EQ(makeMenuItem(" |C ", 0, 3, nullptr, first), nullptr);
  FailingAllocator::failNext();
  EXPECT_EQ(makeMenuTitle(" |T ", 0, first, nullptr), nullptr);
  FailingAllocator::reset();
  EXPECT_EQ(first->previous, nullptr);  // a failed make links nothing

  FailingAllocator::failAfter(1);  // the title, but not its box
  MenuTitle* title = makeMenuTitle(" |T ", 0, first, nullptr);
  FailingAllocator::reset();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->box, nullptr);
  destroyMenus(title);
}

}  // namespace
