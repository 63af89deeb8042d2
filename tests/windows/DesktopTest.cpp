/*
 * Tests that Desktop keeps the user's screen and the program's screen apart and brings each back
 * byte for byte, with its cursor. init saves the user's screen and paints the pattern, and
 * destroying the desktop restores it. evUserScreen shows the user's screen until a key comes,
 * while evShellBegin and evShellEnd enclose a command that writes on it. Events are placed in
 * dispatch.currentEvent and dispatched directly, so the queue holds just what the desktop posts in
 * reply.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "windows/Desktop.h"

namespace {

class DesktopTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // The user's screen before the program: some text and a cursor.
    setTextAttr(7);
    writeString(0, 0, rightColumn(), "C:\\> tiva");
    writeString(0, 1, rightColumn(), "banner");
    setCursor(0, 2);
    // Taken before a Desktop exists; the tests compare against these bytes to see that the user's
    // screen came back.
    userScreen = screenBytes(console);
  }

  std::string userScreen;
};

TEST_F(DesktopTest, InitSavesTheUserScreenAndPaintsThePattern) {
  // On the heap, so that the test can destroy it midway and look at the screen afterwards.
  Desktop* desktop = new Desktop;
  desktop->init();
  EXPECT_TRUE(desktop->isActive());
  EXPECT_EQ(picture(console, 0, 0, rightColumn(), 0), std::string(screenWidth(), ' ') + "\n");
  EXPECT_EQ(picture(console, 0, statusRow(), rightColumn(), statusRow()),
            std::string(screenWidth(), ' ') + "\n");
  for (int row = desktopTop(); row <= desktopBottom(); ++row) {
    ASSERT_EQ(picture(console, 0, row, rightColumn(), row), std::string(screenWidth(), '.') + "\n")
        << "row " << row;
    EXPECT_EQ(console.attributeAt(0, row), 0x71);
    EXPECT_EQ(console.attributeAt(rightColumn(), row), 0x71);
  }
  EXPECT_EQ(console.attributeAt(5, 0), 7);

  // Moves the cursor away from where the user left it, so that finding it at column 0, row 2 after
  // the delete shows it was restored.
  setCursor(40, 12);
  delete desktop;
  EXPECT_EQ(screenBytes(console), userScreen);
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(DesktopTest, UserScreenIsShownUntilAKeyAndThatKeyIsSwallowed) {
  Desktop desktop;
  ASSERT_TRUE(desktop.init());
  // Position and shape both differ from those on the user's screen, so a switch that forgot either
  // one would be noticed in one direction or the other.
  setCursor(40, 12);
  setCursorShape(kCursorHidden);
  std::string appScreen = screenBytes(console);
  int flushes = console.flushes;

  bool sawUserScreen = false;
  int waits = 0;
  console.whenIdle = [&] {
    // Called while waiting for the key: the user screen is up.
    if (++waits < 3) return;
    // The result is kept in a flag because this state exists just during the wait; by the time the
    // dispatch returns, the program's screen is back.
    sawUserScreen = console.onUserScreen && screenBytes(console) == userScreen &&
                    console.cursorColumn() == 0 && console.cursorRow() == 2 &&
                    getCursorShape() == kCursorNormal;
    // This key ends the wait. Without it the dispatch below would not return.
    console.pushKey(kEsc);
  };
  dispatch.currentEvent = Event{evUserScreen, 0, uintptr_t{0}};
  dispatchCurrentEvent();
  // The callback refers to local variables and would push another key if it ran again, which would
  // spoil the check for an empty keyboard buffer.
  console.whenIdle = nullptr;

  EXPECT_TRUE(sawUserScreen);
  EXPECT_GE(waits, 3) << "the wait did not idle between tries";
  EXPECT_FALSE(console.onUserScreen);
  EXPECT_EQ(console.userScreenShows, 1);
  EXPECT_EQ(console.flushes, flushes + 1) << "flushed once, before leaving the application screen";
  EXPECT_EQ(console.readKey(), kNoKey) << "the key reached the keyboard buffer again";
  EXPECT_EQ(pendingEvents(), 0);
  EXPECT_EQ(screenBytes(console), appScreen);
  EXPECT_EQ(console.cursorColumn(), 40);
  EXPECT_EQ(getCursorShape(), kCursorHidden);
}

TEST_F(DesktopTest, ShellCommandsRunOnTheUserScreenAndKeepTheirOutputAndCursor) {
  Desktop desktop;
  ASSERT_TRUE(desktop.init());
  std::string appScreen = screenBytes(console);
  const char* command = "ls";

  dispatch.currentEvent = Event{evShellBegin, kShellCommandRequester, paramOf(command)};
  dispatchCurrentEvent();
  EXPECT_TRUE(console.onUserScreen);
  Event run;
  ASSERT_TRUE(fetchEvent(run));
  EXPECT_EQ(run.code, evShellRun);
  EXPECT_EQ(run.value, kShellCommandRequester);
  // The desktop hands requester number and pointer back unchanged, so the runner that asked can
  // recognise its answer.
  EXPECT_EQ(run.param, paramOf(command));

  // The command writes on the user screen and moves the cursor.
  writeString(0, 2, rightColumn(), "output");
  // Leaves the cursor below the output. evShellEnd has to save the new text and position, not go
  // back to the screen as init found it.
  setCursor(0, 3);
  dispatch.currentEvent = Event{evShellEnd, 0, uintptr_t{0}};
  dispatchCurrentEvent();
  EXPECT_FALSE(console.onUserScreen);
  EXPECT_EQ(screenBytes(console), appScreen);

  // The user screen shows it afterwards, with the cursor where it was left.
  desktop.toUserScreen();
  EXPECT_EQ(console.rowText(2).substr(0, 6), "output");
  EXPECT_EQ(console.cursorRow(), 3);
  // Undoes toUserScreen, so the desktop is destroyed from the program's screen, as in the other
  // tests.
  desktop.toAppScreen();
}

}  // namespace
