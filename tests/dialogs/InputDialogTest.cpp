/*
 * Drives the one-line input dialog through real key and mouse events on the in-memory console and
 * checks its picture, its answer and how it goes away. A test opens the dialog with open(), sends
 * keys or clicks, then compares the events that came out, the texts the reply callback collected
 * and the screen. The last two tests make an allocation fail and expect that no trace of the
 * dialog is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/InputDialog.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

class InputDialogTest : public DialogFixture {
 protected:
  // The texts taken, with the window current as each was taken; asker is
  // the window that asks, none for the application.
  Reply<const char*> reply(Window* asker = nullptr) {
    // The text is copied into a std::string, so it can still be compared after the dialog and its
    // field are gone.
    return {asker, [this](const char* text) { taken.push_back({text, windowRing.currentWindow}); }};
  }
  void open(const char* initial = "", Window* asker = nullptr) {
    // Taken before the dialog is drawn, so that a later comparison shows whether closing it put
    // every cell back.
    before = screenBytes(console);
    ASSERT_TRUE(inputDialog("Shell Command:", initial, 60, reply(asker)));
    // inputDialog returns only success or failure; the new dialog is found as the window that
    // became current.
    dialog = windowRing.currentWindow;
  }
  void type(const std::string& s) {
    // The cast to uint8_t keeps a character above 127 from turning into a negative key value.
    for (char c : s) key(printableKey(static_cast<uint8_t>(c)));
  }
  // Row 12, columns 9 to 69: the 61 cells that a limit of 60 gives.
  std::string field() { return text(12, 9, 69); }
  // Takes at most 61 characters, since the count of blanks is an unsigned difference; "make" gets
  // 57 blanks.
  static std::string padded(const std::string& s) { return s + std::string(61 - s.size(), ' '); }

  struct Taken {
    std::string text;
    Window* current;
    bool operator==(const Taken&) const = default;
  };
  std::vector<Taken> taken;
  Window* dialog = nullptr;
  std::string before;
};

TEST_F(InputDialogTest, ShellCommandDialogLiesOnRowsTenToThirteen) {
  open("make");
  EXPECT_EQ(dialog->x1, 7);
  EXPECT_EQ(dialog->x2, 71);
  EXPECT_EQ(dialog->y1, 10);
  EXPECT_EQ(dialog->y2, 13);
  // The field's 61 cells between a blank on each side; the proposed text
  // selected, with the cursor at its start.
  expectScreen(console, ScreenArea{7, 10, 71, 13}, R"(
╔═(≈)═══════════════════════════════════════════════════════════╗
║ Shell Command:                                                ║
║ make                                                          ║
╚═══════════════════════════════════════════════════════════════╝
)",
               R"(
fflxlffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
f...............................................................f
f.ssssiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii.f
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
)",
               {{'f', attr(palette.lightGray, palette.red)},
                {'.', attr(palette.lightGray, palette.blue)},
                {'l', attr(palette.blue, palette.lightGreen)},
                {'x', attr(palette.blue, palette.lightRed)},
                {'s', 0x70},
                {'i', 0x07}});
  EXPECT_EQ(field(), padded("make"));
  EXPECT_EQ(console.cursorColumn(), 9);
  EXPECT_EQ(console.cursorRow(), 12);
  EXPECT_NE(getCursorShape(), kCursorHidden);
}

TEST_F(InputDialogTest, EnterClosesTheDialogAndThenDeliversTheText) {
  open("make");
  // The proposed text is still selected, so the first character typed replaces "make" instead of
  // going in front of it.
  type("ls -l");
  EXPECT_EQ(field(), padded("ls -l"));
  // Accepting posts wvClosed alone; the close request seen with Esc and the close box does not
  // occur here.
  EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  // Taken once, with the dialog gone from the ring.
  EXPECT_EQ(taken, (std::vector<Taken>{{"ls -l", nullptr}}));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
  EXPECT_EQ(getCursorShape(), kCursorHidden);
}

TEST_F(InputDialogTest, EnterOnAnEmptyFieldAcceptsAnEmptyText) {
  open();
  EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  EXPECT_EQ(taken, (std::vector<Taken>{{"", nullptr}}));
}

// The text goes to the window that asked, brought to the front to take it,
// and to nobody once that window has closed.
TEST_F(InputDialogTest, TheTextGoesOnlyToTheWindowThatAskedWhileItIsOpen) {
  Window* asker = openWindow(0, desktopTop(), 20, 5);
  open("12", asker);
  Window* other = openWindow(40, desktopTop(), 60, 5);
  // The window opened last is current and would get the key, so the dialog must be selected again
  // before Enter.
  dialog->select();
  EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  EXPECT_EQ(taken, (std::vector<Taken>{{"12", asker}}));
  EXPECT_EQ(windowRing.currentWindow, asker);

  taken.clear();
  open("34", asker);
  // The asker closes while its dialog is still open, which leaves the dialog holding a reply for a
  // window that no longer exists.
  asker->select();
  asker->close();
  delete asker;
  // A window made after it, maybe where it was, is not the asker.
  Window* later = openWindow(0, desktopTop(), 20, 5);
  dialog->select();
  EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(windowRing.currentWindow, later);
  // The unanswered reply must not reorder the ring either: the later window stays in front of the
  // other one.
  EXPECT_EQ(later->next, other);
}

TEST_F(InputDialogTest, EveryOtherKeyGoesToTheField) {
  open("abc");
  // End drops the selection and moves the cursor behind the text, so the x is appended; without it
  // the x would replace "abc".
  EXPECT_EQ(keys({kEnd}), std::vector<Posted>{});
  type("x");
  EXPECT_EQ(field(), padded("abcx"));
  EXPECT_EQ(windowRing.currentWindow, dialog);
}

TEST_F(InputDialogTest, TheCloseBoxOrEscAbandonsWithoutAnAnswer) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    open("abc");
    std::vector<Posted> events = esc ? key(kEsc) : click(dialog->closeBoxColumn, dialog->closeBoxRow);
    // Both ways go through a close request first, and the dialog closes in answer to it.
    EXPECT_EQ(events, (std::vector<Posted>{posted(evWindow, wvCloseRequest, dialog),
                                           posted(evWindow, wvClosed, dialog)}));
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(screenBytes(console), before);
  }
}

TEST_F(InputDialogTest, WhileAnotherWindowIsCurrentItTakesNoKeysAndGetsItsCursorBack) {
  open("abc");
  // This window ends at row 5, above the dialog's row 10, so the dialog's frame and field stay
  // readable while it is not current.
  Window* top = openWindow(0, desktopTop(), rightColumn(), 5);
  EXPECT_FALSE(dialog->isActive());
  EXPECT_EQ(console.characterAt(7, 10), 0xDA);  // single frame
  type("x");
  EXPECT_EQ(key(kEnter), std::vector<Posted>{});
  EXPECT_EQ(field(), padded("abc"));
  top->close();
  delete top;
  EXPECT_TRUE(dialog->isActive());
  // The double corner is back: the frame follows whether the dialog is current.
  EXPECT_EQ(console.characterAt(7, 10), 0xC9);
  EXPECT_EQ(console.cursorColumn(), 9);
  EXPECT_EQ(console.cursorRow(), 12);
  EXPECT_NE(getCursorShape(), kCursorHidden);
}

TEST_F(InputDialogTest, WithoutMemoryForTheDialogNothingIsPosted) {
  FailingAllocator::failNext();
  bool opened = inputDialog("Shell Command:", "", 60, reply());
  // Allocation has to work again before the checks, which may need memory themselves.
  FailingAllocator::reset();
  EXPECT_FALSE(opened);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
  EXPECT_TRUE(taken.empty());
}

TEST_F(InputDialogTest, WithoutMemoryForTheSaveAreaNothingIsShownOrAnswered) {
  std::string start = screenBytes(console);
  // Lets the first allocation, the dialog itself, succeed and fails the second, so an already
  // built dialog has to be taken down again.
  FailingAllocator::failAfter(1);
  bool opened = inputDialog("Shell Command:", "", 60, reply());
  FailingAllocator::reset();
  EXPECT_FALSE(opened);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(screenBytes(console), start);
}

}  // namespace
