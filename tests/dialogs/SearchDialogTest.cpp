/*
 * Runs the search and replace dialogs from opening to result and checks the request each one hands
 * back. The fixture opens editWindow as the asker; openSearch and openReplace save the screen,
 * create a dialog with reply() and keep it in dialog. On Enter the reply's callback copies the
 * request into taken, which accept() checks and returns. Esc and the close box must add nothing to
 * taken. The screen saved in before is what must be left once the dialog has gone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
    // Opened before any dialog, because reply() passes editWindow on as the asker.
    editWindow = openWindow(0, 1, 10, 3);
  }
  void openSearch(const char* initial, uint16_t options) {
    // Taken before the dialog is created, so it holds the screen the dialog must restore on
    // closing.
    before = screenBytes(console);
    ASSERT_TRUE(createSearchDialog(initial, options, reply()));
    dialog = windowRing.currentWindow;
  }
  void openReplace(const char* initial, uint16_t options) {
    before = screenBytes(console);
    ASSERT_TRUE(createReplaceDialog(initial, options, reply()));
    dialog = windowRing.currentWindow;
  }
  void type(const std::string& s) {
    // The cast keeps a character above 0x7F from being sign-extended into a different key where
    // char is signed.
    for (char c : s) key(printableKey(static_cast<uint8_t>(c)));
  }
  // The text shown in a field from column 22, up to its first blank.
  std::string field(int row) {
    // Columns 22 to 58 are 37 cells, so a longer text comes back cut. An empty field gives "", and
    // a text that fills all 37 cells is returned whole, as find then gives npos.
    std::string shown = text(row, 22, 58);
    return shown.substr(0, shown.find(' '));
  }
  std::string marks(int firstRow, int boxes) {
    std::string m;
    // A box row reads " [ ] label" from column 22, which puts the mark itself at column 24. The
    // result has one character per row, top to bottom: 'X' for a set box, a blank for a clear one.
    for (int i = 0; i < boxes; ++i) m += static_cast<char>(console.characterAt(24, firstRow + i));
    return m;
  }
  // One cell stands for the whole row: column 40 lies inside the option rows, which run from
  // column 22 to 58, and takes this colour when the bar is on that row.
  bool barOn(int row) { return console.attributeAt(40, row) == attr(palette.cyan, palette.black); }
  static std::string textOf(const Posted& e) { return paramAs<const char>(e.param); }

  // A request as the asker took it, with the window current then.
  struct Taken {
    uint16_t options;
    std::string text;
    // Empty for a request from the search dialog, which has no replacement; a replacement of ""
    // would still be a value. The two must stay distinct.
    std::optional<std::string> replacement;
    Window* current;
  };
  Reply<const SearchRequest&> reply() {
    return {editWindow, [this](const SearchRequest& request) {
              // The texts are copied into strings, so a test can read them after the dialog that
              // made the request has closed.
              taken.push_back(
                  {request.options, request.text,
                   request.replacement ? std::optional<std::string>(request.replacement) : std::nullopt,
                   windowRing.currentWindow});
            }};
  }
  // Enter accepts: the dialog's close is all that is posted, and the asker
  // has taken one request, as the current window again.
  Taken accept() {
    // The count is taken first because a test may accept several dialogs, and each Enter must add
    // exactly one request.
    size_t count = taken.size();
    // Enter posts no close request, unlike Esc and the close box, which post one before the closed
    // event.
    EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
    EXPECT_EQ(taken.size(), count + 1);
    // EXPECT does not stop the function, and back() on an empty vector is undefined, so a missing
    // request returns an empty Taken instead.
    if (taken.size() != count + 1) return {};
    EXPECT_EQ(taken.back().current, editWindow);
    return taken.back();
  }

  std::vector<Taken> taken;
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
  // The label with its box takes 23 cells; 14 blanks fill the row up to column 58.
  EXPECT_EQ(text(12, 22, 58), " [ ] Search from cursor" + std::string(14, ' '));
  EXPECT_EQ(text(15, 22, 52), " [ ] Wildcards in search string");
  EXPECT_EQ(text(16, 22, 45), " [ ] Regular expressions");
  // Prompt on replace has no box here: its bit shows nowhere.
  EXPECT_EQ(marks(12, 5), "     ");
  // Row 17 is the bottom frame, so no sixth box follows the one on row 16.
  EXPECT_EQ(console.characterAt(27, 17), 0xCD);
  EXPECT_EQ(console.cursorColumn(), 22);
  EXPECT_EQ(console.cursorRow(), 10);

  Taken request = accept();
  EXPECT_EQ(request.options, kSearchPromptOnReplace);
  EXPECT_EQ(request.text, "needle");
  EXPECT_EQ(request.replacement, std::nullopt);
  EXPECT_EQ(windowRing.currentWindow, editWindow);
  EXPECT_EQ(screenBytes(console), before);
}

// Every cell of each dialog as it opens: the frame, the fields with their
// labels on the rows above them, the boxes and their colours.
TEST_F(SearchDialogTest, EachDialogOpensWithItsFieldsAndBoxesInTheirColours) {
  // The same text has three looks. A text filled in by the caller is 's' in the field that has the
  // focus and 'm' in the other one; once typed over, as "new" is below, it has the plain field
  // colour '_'.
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
  // Closed first, so that the replace dialog is compared on a screen without the search dialog.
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
  // The bar starts on row 12, so the two spaces set rows 13 and 14, upwards and case sensitive.
  // The 'x' must neither change a box nor reach the text field.
  keys({kDown, kSpace, kDown, kSpace, printableKey('x')});
  EXPECT_EQ(marks(12, 4), " XX ");
  EXPECT_EQ(field(10), "abc");
  key(kTab);
  EXPECT_FALSE(barOn(14));
  EXPECT_NE(getCursorShape(), kCursorHidden);
  // Coming back with Tab selects the text again, so one letter replaces all of "abc" instead of
  // being added to it.
  type("x");
  EXPECT_EQ(field(10), "x");
  // Enter from the options accepts too.
  key(kTab);
  Taken request = accept();
  EXPECT_EQ(request.options, kSearchUpwards | kSearchCaseSensitive);
  EXPECT_EQ(request.text, "x");
}

TEST_F(SearchDialogTest, TheSearchDialogsFifthBoxIsTheRegularExpressionBit) {
  openSearch("a.c", kSearchPromptOnReplace);
  // Up on the first box wraps round to the last, row 16. The fifth box is the regular expression
  // bit here but prompt on replace in the replace dialog, so a row's number alone does not give
  // its bit.
  keys({kTab, kUp, kSpace});
  EXPECT_EQ(marks(12, 5), "    X");
  EXPECT_EQ(accept().options, kSearchPromptOnReplace | kSearchRegex);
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
  // Rows 13 to 18 hold six boxes; the fourth and fifth, wildcards and prompt on replace, are set
  // on rows 16 and 17.
  EXPECT_EQ(marks(13, 6), "   XX ");
  EXPECT_EQ(console.cursorColumn(), 22);
  EXPECT_EQ(console.cursorRow(), 9);

  type("new");
  Taken request = accept();
  EXPECT_EQ(request.options, kSearchPromptOnReplace | kSearchWildcards);
  EXPECT_EQ(request.text, "new");
  EXPECT_EQ(request.replacement, "old");
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(SearchDialogTest, ReplaceDialogTabCyclesThroughTheThreeFields) {
  openReplace("old", 0);
  key(kTab);
  EXPECT_EQ(console.cursorRow(), 11);
  // The caller's "old" is replaced as a whole by the first letter typed, as the check of row 11
  // below shows.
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
  // Moves the cursor away and makes it visible, so that the checks below pass only if the dialog
  // sets place and shape again when it is selected.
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
  // The limit is checked on the request, not on the screen: the field shows 37 cells and could not
  // tell 39 characters from 45.
  EXPECT_EQ(accept().text, cut);

  openReplace(longText.c_str(), 0);
  // The closing 'c' tells apart two ways of cutting: letters past the 39th must be dropped, not
  // written over the last one, which would leave a 'c' at the end.
  type(std::string(44, 'b') + "c");
  Taken request = accept();
  EXPECT_EQ(request.text, std::string(39, 'b'));
  EXPECT_EQ(request.replacement, cut);
}

// The request is the asker's alone: from a dialog whose asker has closed
// meanwhile nothing is taken, also when another window has come since
// where the asker was.
TEST_F(SearchDialogTest, ARequestForAWindowThatHasClosedIsDropped) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    if (replace) {
      openReplace("abc", 0);
    } else {
      openSearch("abc", 0);
    }
    editWindow->select();
    editWindow->close();
    delete editWindow;
    // The new window has the same place on the screen and may even get the freed address, so a
    // bare pointer comparison could take it for the asker.
    editWindow = openWindow(0, 1, 10, 3);
    editWindow->select();
    dialog->select();
    // The dialog still closes as usual; only the request is dropped.
    EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(windowRing.currentWindow, editWindow);
  }
}

// From any field, and from the options: Esc closes the dialog as its close
// box does, and nothing is searched for.
TEST_F(SearchDialogTest, EscClosesEitherDialogWithoutAResult) {
  // In the replace dialog 0, 1 and 2 tabs reach the search field, the replacement and the options.
  // The search dialog has two stops, so 2 tabs lead back to its text.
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
  EXPECT_TRUE(taken.empty());
}

TEST_F(SearchDialogTest, TheCloseBoxClosesWithoutAResult) {
  openReplace("abc", 0);
  EXPECT_EQ(
      click(dialog->closeBoxColumn, dialog->closeBoxRow),
      (std::vector<Posted>{posted(evWindow, wvCloseRequest, dialog), posted(evWindow, wvClosed, dialog)}));
  EXPECT_EQ(windowRing.currentWindow, editWindow);
  EXPECT_EQ(screenBytes(console), before);
  EXPECT_TRUE(taken.empty());
}

TEST_F(SearchDialogTest, WithoutMemoryEitherDialogReportsIt) {
  using Create = bool (*)(const char*, uint16_t, Reply<const SearchRequest&>);
  std::string start = screenBytes(console);
  // Both functions must keep the same signature, since one pointer type covers them in this loop.
  for (Create create : {&createSearchDialog, &createReplaceDialog}) {
    // The dialog itself, then its save area.
    for (long failing : {0L, 1L}) {
      SCOPED_TRACE(failing);
      FailingAllocator::failAfter(failing);
      bool opened = create("abc", 0, reply());
      FailingAllocator::reset();
      EXPECT_FALSE(opened);
      // The handler chain must start at the asker again: a dialog that failed halfway may not stay
      // in it.
      EXPECT_EQ(dispatch.chainHead, static_cast<EventHandler*>(editWindow));
      EXPECT_EQ(windowRing.currentWindow, editWindow);
      std::vector<Posted> events = drain();
      // Exactly one event, the error; the message box posts nothing in the same case. ASSERT is
      // needed here because events[0] is read next.
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].code, evError);
      EXPECT_EQ(textOf(events[0]), "Out of memory");
      EXPECT_EQ(screenBytes(console), start);
    }
  }
}

}  // namespace
