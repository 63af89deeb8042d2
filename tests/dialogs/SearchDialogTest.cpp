#include <gtest/gtest.h>

#include <string>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/ReplaceDialog.h"
#include "dialogs/SearchDialog.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

// Both search dialogs: the search dialog and the replace dialog.
class SearchDialogTest : public DialogFixture {
 protected:
  // The window that asks, away from the dialogs: results go only to an open
  // window.
  void SetUp() override {
    DialogFixture::SetUp();
    editWindow = openWindow(0, 1, 10, 3);
  }
  void openSearch(const char* initial, uint16_t options) {
    before = screenBytes(console);
    ASSERT_EQ(createSearchDialog(initial, options, editWindow->self), 1);
    dialog = windowRing.currentWindow;
  }
  void openReplace(const char* initial, uint16_t options) {
    before = screenBytes(console);
    ASSERT_EQ(createReplaceDialog(initial, options, editWindow->self), 1);
    dialog = windowRing.currentWindow;
  }
  void type(const std::string& s) {
    for (char c : s) key(printableKey(static_cast<uint8_t>(c)));
  }
  // The text shown in a field from column 22, up to its first blank.
  std::string field(int row) {
    std::string shown = text(row, 22, 58);
    return shown.substr(0, shown.find(' '));
  }
  std::string marks(int firstRow, int boxes) {
    std::string m;
    for (int i = 0; i < boxes; ++i) m += static_cast<char>(console.characterAt(24, firstRow + i));
    return m;
  }
  bool barOn(int row) { return console.attributeAt(40, row) == attr(palette.cyan, palette.black); }
  static std::string textOf(const Posted& e) { return paramAs<const char>(e.param); }

  Window* editWindow = nullptr;
  Window* dialog = nullptr;
  std::string before;
};

TEST_F(SearchDialogTest, SearchDialogShowsItsFieldAndFiveBoxesAndSendsUnshownBitsBack) {
  openSearch("needle", kSearchPromptOnReplace);
  EXPECT_EQ(dialog->x1, 20);
  EXPECT_EQ(dialog->y1, 8);
  EXPECT_EQ(dialog->x2, 60);
  EXPECT_EQ(dialog->y2, 17);
  EXPECT_EQ(picture(console, 20, 8, 60, 8), "#=(x)==========SEARCH TEXT==============#\n");
  EXPECT_EQ(field(10), "needle");
  EXPECT_EQ(console.attributeAt(22, 10), attr(palette.blue, palette.white));  // selected
  EXPECT_EQ(text(12, 22, 58), " [ ] Search from cursor" + std::string(14, ' '));
  EXPECT_EQ(text(15, 22, 52), " [ ] Wildcards in search string");
  EXPECT_EQ(text(16, 22, 45), " [ ] Regular expressions");
  // Prompt on replace has no box here: its bit shows nowhere.
  EXPECT_EQ(marks(12, 5), "     ");
  EXPECT_EQ(console.characterAt(27, 17), 0xCD);
  EXPECT_EQ(console.cursorColumn(), 22);
  EXPECT_EQ(console.cursorRow(), 10);

  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], posted(evWindow, wvCloseNow, dialog));
  EXPECT_EQ(events[1], posted(evSearchOptions, kSearchPromptOnReplace, uintptr_t{0}));
  EXPECT_EQ(events[2].code, evSearchText);
  EXPECT_EQ(events[2].value, 0u);
  EXPECT_EQ(textOf(events[2]), "needle");
  EXPECT_EQ(events[3], posted(evFind, 0, editWindow->self));
  EXPECT_EQ(events[4], posted(evWindow, wvClosed, dialog));
  EXPECT_EQ(windowRing.currentWindow, editWindow);
  EXPECT_EQ(screenBytes(console), before);
}

// Every cell of each dialog as it opens: the frame, the fields with their
// labels on the rows above them, the boxes and their colours.
TEST_F(SearchDialogTest, EachDialogOpensWithItsFieldsAndBoxesInTheirColours) {
  const Legend legend = {
      {'f', attr(palette.lightGray, palette.red)},   {'.', attr(palette.lightGray, palette.blue)},
      {'l', attr(palette.blue, palette.lightGreen)}, {'x', attr(palette.blue, palette.lightRed)},
      {'s', attr(palette.blue, palette.white)},      {'m', attr(palette.lightGray, palette.black)},
      {'_', attr(palette.black, palette.lightGray)}, {'b', attr(palette.cyan, palette.blue)}};
  openSearch("needle", kSearchCaseSensitive | kSearchPromptOnReplace);
  EXPECT_TRUE(screenMatches(console, 20, 8, 60, 17, R"(
#=(x)==========SEARCH TEXT==============#
H Search for:                           H
H needle                                H
H                                       H
H  [ ] Search from cursor               H
H  [ ] Search upwards                   H
H  [X] Case sensitive search            H
H  [ ] Wildcards in search string       H
H  [ ] Regular expressions              H
#=======================================#
)",
                            R"(
fflxlffffffffffffffffffffffffffffffffffff
f.......................................f
f.ssssss_______________________________.f
f.......................................f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
fffffffffffffffffffffffffffffffffffffffff
)",
                            legend));
  dialog->closeNow();

  openReplace("old", kSearchWildcards | kSearchPromptOnReplace);
  type("new");
  EXPECT_TRUE(screenMatches(console, 20, 7, 60, 19, R"(
#=(x)======SEARCH/REPLACE TEXT==========#
H Search for:                           H
H new                                   H
H Replace with:                         H
H old                                   H
H                                       H
H  [ ] Search from cursor               H
H  [ ] Search upwards                   H
H  [ ] Case sensitive search            H
H  [X] Wildcards in search string       H
H  [X] Prompt on replace                H
H  [ ] Regular expressions              H
#=======================================#
)",
                            R"(
fflxlffffffffffffffffffffffffffffffffffff
f.......................................f
f._____________________________________.f
f.......................................f
f.mmm__________________________________.f
f.......................................f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
f.bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.f
fffffffffffffffffffffffffffffffffffffffff
)",
                            legend));
}

TEST_F(SearchDialogTest, SearchDialogTabSwitchesBetweenTextAndOptions) {
  openSearch("abc", 0);
  key(kTab);
  EXPECT_TRUE(barOn(12));
  EXPECT_EQ(getCursorShape(), kCursorHidden);
  keys({kDown, kSpace, kDown, kSpace, printableKey('x')});
  EXPECT_EQ(marks(12, 4), " XX ");
  EXPECT_EQ(field(10), "abc");
  key(kTab);
  EXPECT_FALSE(barOn(14));
  EXPECT_NE(getCursorShape(), kCursorHidden);
  type("x");
  EXPECT_EQ(field(10), "x");
  // Enter from the options accepts too.
  key(kTab);
  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1], posted(evSearchOptions, kSearchUpwards | kSearchCaseSensitive, uintptr_t{0}));
  EXPECT_EQ(textOf(events[2]), "x");
}

TEST_F(SearchDialogTest, TheSearchDialogsFifthBoxIsTheRegularExpressionBit) {
  openSearch("a.c", kSearchPromptOnReplace);
  keys({kTab, kUp, kSpace});
  EXPECT_EQ(marks(12, 5), "    X");
  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1], posted(evSearchOptions, kSearchPromptOnReplace | kSearchRegex, uintptr_t{0}));
}

TEST_F(SearchDialogTest, ReplaceDialogStartsWithAnEmptySearchFieldAndTheCallersTextBelow) {
  openReplace("old", kSearchPromptOnReplace | kSearchWildcards);
  EXPECT_EQ(dialog->y1, 7);
  EXPECT_EQ(dialog->y2, 19);
  EXPECT_EQ(picture(console, 20, 7, 60, 7), "#=(x)======SEARCH/REPLACE TEXT==========#\n");
  EXPECT_EQ(field(9), "");
  EXPECT_EQ(field(11), "old");
  EXPECT_EQ(text(17, 22, 43), " [X] Prompt on replace");
  EXPECT_EQ(text(18, 22, 45), " [ ] Regular expressions");
  EXPECT_EQ(marks(13, 6), "   XX ");
  EXPECT_EQ(console.cursorColumn(), 22);
  EXPECT_EQ(console.cursorRow(), 9);

  type("new");
  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0], posted(evWindow, wvCloseNow, dialog));
  EXPECT_EQ(events[1], posted(evSearchOptions, kSearchPromptOnReplace | kSearchWildcards, uintptr_t{0}));
  EXPECT_EQ(events[2].code, evSearchText);
  EXPECT_EQ(textOf(events[2]), "new");
  EXPECT_EQ(events[3].code, evReplaceText);
  EXPECT_EQ(events[3].value, 0u);
  EXPECT_EQ(textOf(events[3]), "old");
  EXPECT_EQ(events[4], posted(evReplace, 0, editWindow->self));
  EXPECT_EQ(events[5], posted(evWindow, wvClosed, dialog));
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(SearchDialogTest, ReplaceDialogTabCyclesThroughTheThreeFields) {
  openReplace("old", 0);
  key(kTab);
  EXPECT_EQ(console.cursorRow(), 11);
  type("r");
  key(kTab);
  EXPECT_TRUE(barOn(13));
  EXPECT_EQ(getCursorShape(), kCursorHidden);
  key(kSpace);
  key(kTab);  // the third Tab: back to the search field
  EXPECT_FALSE(barOn(13));
  EXPECT_EQ(console.cursorRow(), 9);
  EXPECT_NE(getCursorShape(), kCursorHidden);
  type("s");
  EXPECT_EQ(field(9), "s");
  EXPECT_EQ(field(11), "r");
  EXPECT_EQ(marks(13, 5), "X    ");
}

TEST_F(SearchDialogTest, TheCursorFollowsTheDialogWhenAnotherWindowComesOnTopAndGoes) {
  openReplace("old", 0);
  key(kTab);  // the replacement field
  Window* top = openWindow(0, 1, 10, 5);
  setCursorShape(kCursorNormal);  // as an edit window on top would
  setCursor(3, 3);
  top->select();
  EXPECT_FALSE(dialog->isActive());
  dialog->select();
  EXPECT_TRUE(dialog->isActive());
  EXPECT_EQ(console.cursorColumn(), 22);
  EXPECT_EQ(console.cursorRow(), 11);
  EXPECT_NE(getCursorShape(), kCursorHidden);
  key(kTab);  // the options: no cursor, also after coming back
  top->select();
  dialog->select();
  EXPECT_EQ(getCursorShape(), kCursorHidden);
  EXPECT_TRUE(barOn(13));
  top->select();
  top->close();
  delete top;
}

TEST_F(SearchDialogTest, TextsAreCutAtThirtyNineCharacters) {
  const std::string longText(45, 'a');
  const std::string cut(39, 'a');
  openSearch(longText.c_str(), 0);
  std::vector<Posted> events = key(kEnter);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(textOf(events[2]), cut);

  openReplace(longText.c_str(), 0);
  type(std::string(44, 'b') + "c");
  events = key(kEnter);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(textOf(events[2]), std::string(39, 'b'));
  EXPECT_EQ(textOf(events[3]), cut);
}

// From any field, and from the options: Esc closes the dialog as its close
// box does, and nothing is searched for.
TEST_F(SearchDialogTest, EscClosesEitherDialogWithoutAResult) {
  for (int tabs : {0, 1, 2}) {
    SCOPED_TRACE(tabs);
    for (bool replace : {false, true}) {
      if (replace) {
        openReplace("abc", 0);
      } else {
        openSearch("abc", 0);
      }
      for (int i = 0; i < tabs; ++i) key(kTab);
      EXPECT_EQ(key(kEsc), (std::vector<Posted>{posted(evWindow, wvCloseRequest, dialog),
                                                posted(evWindow, wvClosed, dialog)}));
      EXPECT_EQ(windowRing.currentWindow, editWindow);
      EXPECT_EQ(screenBytes(console), before);
    }
  }
}

TEST_F(SearchDialogTest, TheCloseBoxClosesWithoutAResult) {
  openReplace("abc", 0);
  EXPECT_EQ(
      click(dialog->closeBoxColumn, dialog->closeBoxRow),
      (std::vector<Posted>{posted(evWindow, wvCloseRequest, dialog), posted(evWindow, wvClosed, dialog)}));
  EXPECT_EQ(windowRing.currentWindow, editWindow);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(SearchDialogTest, WithoutMemoryEitherDialogReportsIt) {
  using Create = int (*)(const char*, uint16_t, const void*);
  std::string start = screenBytes(console);
  for (Create create : {&createSearchDialog, &createReplaceDialog}) {
    // The dialog itself, then its save area.
    for (long failing : {0L, 1L}) {
      SCOPED_TRACE(failing);
      FailingAllocator::failAfter(failing);
      int opened = create("abc", 0, editWindow->self);
      FailingAllocator::reset();
      EXPECT_EQ(opened, 0);
      EXPECT_EQ(dispatch.chainHead, static_cast<EventHandler*>(editWindow));
      EXPECT_EQ(windowRing.currentWindow, editWindow);
      std::vector<Posted> events = drain();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].code, evError);
      EXPECT_EQ(textOf(events[0]), "Out of memory");
      EXPECT_EQ(screenBytes(console), start);
    }
  }
}

}  // namespace
