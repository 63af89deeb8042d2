#include <gtest/gtest.h>

#include <string>

#include "DialogFixture.h"
#include "ScreenPicture.h"
#include "dialogs/InputDialog.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

namespace {

constexpr uint16_t kShell = 100;

class InputDialogTest : public DialogFixture {
 protected:
  void open(const char* initial = "") {
    before = screenBytes(console);
    ASSERT_EQ(inputDialog("Shell Command:", initial, 60, kShell), 1);
    dialog = windowRing.currentWindow;
  }
  void type(const std::string& s) {
    for (char c : s) key(printableKey(static_cast<uint8_t>(c)));
  }
  std::string field() { return text(12, 9, 69); }
  static std::string padded(const std::string& s) { return s + std::string(61 - s.size(), ' '); }
  static std::string textOf(const Posted& e) { return paramAs<const char>(e.param); }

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
  type("ls -l");
  EXPECT_EQ(field(), padded("ls -l"));
  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], posted(evWindow, wvCloseNow, dialog));
  EXPECT_EQ(events[1].code, evInputDone);
  EXPECT_EQ(events[1].value, kShell);
  EXPECT_EQ(textOf(events[1]), "ls -l");
  EXPECT_EQ(events[2], posted(evWindow, wvClosed, dialog));
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
  EXPECT_EQ(getCursorShape(), kCursorHidden);
}

TEST_F(InputDialogTest, EnterOnAnEmptyFieldAcceptsAnEmptyText) {
  open();
  std::vector<Posted> events = key(kEnter);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].code, evInputDone);
  EXPECT_EQ(textOf(events[1]), "");
}

TEST_F(InputDialogTest, EveryOtherKeyGoesToTheField) {
  open("abc");
  EXPECT_EQ(keys({kEnd}), std::vector<Posted>{});
  type("x");
  EXPECT_EQ(field(), padded("abcx"));
  EXPECT_EQ(windowRing.currentWindow, dialog);
}

TEST_F(InputDialogTest, TheCloseBoxOrEscAbandonsWithAnEmptyReply) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    open("abc");
    std::vector<Posted> events = esc ? key(kEsc) : click(dialog->closeBoxColumn, dialog->closeBoxRow);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], posted(evWindow, wvCloseRequest, dialog));
    EXPECT_EQ(events[1], posted(evWindow, wvClosed, dialog));
    EXPECT_EQ(events[2].code, evInputCancelled);
    EXPECT_EQ(events[2].value, kShell);
    EXPECT_EQ(textOf(events[2]), "");
    EXPECT_EQ(screenBytes(console), before);
  }
}

TEST_F(InputDialogTest, WhileAnotherWindowIsCurrentItTakesNoKeysAndGetsItsCursorBack) {
  open("abc");
  Window* top = openWindow(0, desktopTop(), rightColumn(), 5);
  EXPECT_FALSE(dialog->isActive());
  EXPECT_EQ(console.characterAt(7, 10), 0xDA);  // single frame
  type("x");
  EXPECT_EQ(key(kEnter), std::vector<Posted>{});
  EXPECT_EQ(field(), padded("abc"));
  top->close();
  delete top;
  EXPECT_TRUE(dialog->isActive());
  EXPECT_EQ(console.characterAt(7, 10), 0xC9);
  EXPECT_EQ(console.cursorColumn(), 9);
  EXPECT_EQ(console.cursorRow(), 12);
  EXPECT_NE(getCursorShape(), kCursorHidden);
}

TEST_F(InputDialogTest, AcceptedTextsShareOneBuffer) {
  open("first");
  std::vector<Posted> one = key(kEnter);
  open("second");
  std::vector<Posted> two = key(kEnter);
  EXPECT_EQ(one[1].param, two[1].param);
  EXPECT_EQ(textOf(two[1]), "second");
}

TEST_F(InputDialogTest, WithoutMemoryForTheDialogNothingIsPosted) {
  FailingAllocator::failNext();
  int opened = inputDialog("Shell Command:", "", 60, kShell);
  FailingAllocator::reset();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(drain(), std::vector<Posted>{});
}

TEST_F(InputDialogTest, WithoutMemoryForTheSaveAreaTheDialogCancels) {
  std::string start = screenBytes(console);
  FailingAllocator::failAfter(1);
  int opened = inputDialog("Shell Command:", "", 60, kShell);
  FailingAllocator::reset();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(dispatch.chainHead, nullptr);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  std::vector<Posted> events = drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, evInputCancelled);
  EXPECT_EQ(events[0].value, kShell);
  EXPECT_EQ(screenBytes(console), start);
}

}  // namespace
