/*
 * Plays scripted editor sessions over one scratch file in an in-memory console and checks that
 * whatever the clock, the shell command dialog and the user screen cover comes back cell for cell.
 * The test bodies queue steps with then(), and run() near the end plays them in order, so code
 * inside a step executes later than the plain statements around it. One step pushes keys and a
 * later step checks what they did. Steps share local variables by reference, so those locals have
 * to live until run() returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "windows/ClockView.h"
#include "windows/Window.h"

namespace {

// The clock, the shell command and the user screen in whole sessions over
// one file window.
class DesktopSessionTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before a session opens it.
  void SetUp() override { std::ofstream(dir.path("T.TXT"), std::ios::binary) << "some text\n"; }

  int run() { return runWithoutBanner(session, {dir.path("T.TXT")}); }
  MemoryConsole& screen() { return session.console; }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  // Steps that do nothing, each giving the loop an idle pass.
  void idle(int passes) {
    for (int i = 0; i < passes; ++i) then([] {});
  }
  // A pick from the system menu by its hot letter. The menu remembers that
  // it was pulled down: from the second time on F10 opens the box at once.
  void systemMenu(char letter) {
    then([this, letter] {
      screen().pushKey(kF10);
      // The count rises when the step runs, not when it is queued, so only the first pick played
      // in a test sends the extra Enter.
      if (picks++ == 0) screen().pushKey(kEnter);
      screen().pushKey(printableKey(letter));
    });
  }
  // Cells take two bytes each, character then attribute, so on an 80-column screen row 1 is the
  // 160 bytes from offset 160. Comparing these bytes catches a change of colour as well as of
  // text.
  std::string rowBytes(int y) {
    return screenBytes(screen()).substr(y * screenWidth() * 2, screenWidth() * 2);
  }
  // ctime ends its text with a line feed; the length of 24 leaves it out. Starting at column 56,
  // the 24 characters end at column 79, the last of the row.
  static std::string clockText(time_t t) { return std::string(std::ctime(&t), 24); }

  // Declared before the session, so it is destroyed after it.
  ScratchDirectory dir;
  ScreenSession session;
  int picks = 0;
};

TEST_F(DesktopSessionTest, TheClockTicksOnIdlePassesAndGivesRowZeroBack) {
  const time_t start = 1700000000;
  screen().clock = start;
  std::string barBefore;
  int16_t countBefore = 0;
  then([&] {
    barBefore = rowBytes(0);
    // The next refresh comes 499 passes after the clock is shown.
    windowRing.idleCount = 1;
  });
  systemMenu('d');
  then([&] {
    ASSERT_NE(windowRing.clock, nullptr);
    EXPECT_EQ(windowRing.clock->shown, 1);
    EXPECT_EQ(rowBytes(0), barBefore) << "nothing is drawn before the first refresh";
    countBefore = windowRing.idleCount;
  });
  // The 1200 passes go well beyond the 499 that the first refresh needs.
  idle(1200);
  then([&] {
    // Confirms that the empty steps really produced idle passes; the checks of what a refresh
    // draws depend on it.
    EXPECT_GE(windowRing.idleCount - countBefore, 500);
    EXPECT_EQ(screen().rowText(0).substr(56), clockText(start));
    EXPECT_EQ(screen().attributeAt(56, 0), 0x31);
    EXPECT_EQ(screen().attributeAt(rightColumn(), menuRow()), 0x31);
    // The menu bar's cells left of the clock are untouched.
    EXPECT_EQ(rowBytes(0).substr(0, 112), barBefore.substr(0, 112));
    // Moving on by 61 seconds changes both the minute and the second: 22:13:20 UTC becomes
    // 22:14:21.
    screen().clock = start + 61;
  });
  idle(1200);
  then([&] { EXPECT_EQ(screen().rowText(0).substr(56), clockText(start + 61)); });
  // The same pick now hides the clock. The view object stays, with its shown flag cleared.
  systemMenu('d');
  then([&] {
    EXPECT_EQ(windowRing.clock->shown, 0);
    EXPECT_EQ(rowBytes(0), barBefore);
    // The time moves on while the clock is hidden, so a stray refresh would draw over the bar and
    // fail the next comparison.
    screen().clock = start + 3600;
  });
  idle(1200);
  then([&] {
    EXPECT_EQ(rowBytes(0), barBefore) << "a hidden clock draws nothing";
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(DesktopSessionTest, AShellCommandRunsOnTheUserScreenAndAltF5ShowsItUntilAKey) {
  std::string before;
  // Taken before the dialog opens; the later steps compare the whole screen, colours included,
  // with this copy.
  then([&] { before = screenBytes(screen()); });
  systemMenu('s');
  then([&] {
    // The dialog over the window, which is inactive now; the status line
    // gives the dialog's keys.
    expectScreen(screen(), dir.shown(R"(
  │><│  File   Edit   Window
┌─(≈)───────────────────/tmp/tiva-scratch-XXXXXX/T.TXT────────────────────▲────┐
│some text                                                                     │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│      ╔═(≈)═══════════════════════════════════════════════════════════╗       │
│      ║ Shell Command:                                                ║       │
│      ║                                                               ║       │
│      ╚═══════════════════════════════════════════════════════════════╝       │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              █
└─────────────────────────────────────────────────────────────────────────────█┘
Alt-X Exit F10 Menu
)"));
    // The frame in the dialog's colours, its field in the input colour.
    expectScreen(screen(), ScreenArea{7, 10, 71, 13}, R"(
╔═(≈)═══════════════════════════════════════════════════════════╗
║ Shell Command:                                                ║
║                                                               ║
╚═══════════════════════════════════════════════════════════════╝
)",
                 R"(
fflxlffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
f...............................................................f
f.iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii.f
fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
)",
                 {{'f', 0x74}, {'.', 0x71}, {'l', 0x1A}, {'x', 0x1C}, {'i', 0x07}});
    screen().pushText("echo hi");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_EQ(screen().commandsRun, std::vector<std::string>{"echo hi"});
    EXPECT_EQ(screen().userScreenShows, 1);
    EXPECT_FALSE(screen().onUserScreen);
    EXPECT_EQ(screenBytes(screen()), before) << "the editor's screen is back as it was";
  });
  // An empty command runs nothing.
  systemMenu('s');
  then([&] { screen().pushKey(kEnter); });
  then([&] {
    EXPECT_EQ(screen().commandsRun.size(), 1u);
    EXPECT_EQ(screenBytes(screen()), before);
    screen().pushKey(kAltF5);
  });
  then([&] {
    EXPECT_TRUE(screen().onUserScreen);
    // One show for "echo hi" and one for Alt-F5: the empty command did not bring up the user
    // screen either.
    EXPECT_EQ(screen().userScreenShows, 2);
    // Were this key passed on to the window, a q would appear in the text and the comparison with
    // the first screen would fail.
    screen().pushKey(printableKey('q'));
  });
  then([&] {
    EXPECT_FALSE(screen().onUserScreen);
    EXPECT_EQ(screenBytes(screen()), before) << "the key that ends the user screen is not typed";
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run(), 0);
}

// The clock and the clipboard still shown when Exit comes: the user's
// screen comes back exactly as it was.
TEST_F(DesktopSessionTest, ExitWithTheClockAndTheClipboardShownGivesTheUserScreenBack) {
  // The pattern goes in before the session starts, standing for what the user had on the screen.
  // Letters repeat every 26 cells and attributes every 128, so cell 130 gets 'a' with attribute 2,
  // and a row put back in the wrong place shows up as a difference.
  uint8_t* cells = screen().screenMemory();
  for (int i = 0; i < screenCells() * 2; i += 2) {
    cells[i] = static_cast<uint8_t>('a' + i / 2 % 26);
    cells[i + 1] = static_cast<uint8_t>(i / 2 % 128);
  }
  // This copy must be taken before run(), because the editor draws over the same cells.
  std::string userScreen = screenBytes(screen());
  screen().clock = 1700000000;
  then([&] { windowRing.idleCount = 1; });
  systemMenu('d');
  idle(1200);
  then([&] {
    // The time set above falls in this year in every time zone, so the check needs no fixed zone.
    // It proves the clock is on the screen before Exit.
    EXPECT_NE(screen().rowText(0).find("2023"), std::string::npos);
    screen().pushKeys({kAltE, printableKey('i')});
  });
  then([&] { screen().pushKey(kAltX); });
  EXPECT_EQ(run(), 0);
  // Compared only after run() has returned, since the screen is given back as the program ends.
  EXPECT_EQ(screenBytes(screen()), userScreen);
}

}  // namespace
