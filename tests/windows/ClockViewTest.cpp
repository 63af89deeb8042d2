/*
 * Tests the clock at the right end of the top row and the runner that carries out shell commands.
 * The clock draws on idle passes, counted in windowRing, and gives the covered cells back when it
 * is hidden. A runner posts evShellBegin, waits in the dispatch chain for an evShellRun with its
 * own requester number, runs the command, posts evShellEnd and destroys itself. pass() lets the
 * program take one step, and the tests read the console and the event queue between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "windows/ClockView.h"
#include "windows/ShellRunner.h"

namespace {

class ClockViewTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // The clock updates by the idle count, so each test has to start from a known one; a count
    // left from an earlier test would shift the passes counted below.
    windowRing.reset();
    // A known menu bar row under the clock.
    setTextAttr(0x71);
    writeString(0, 0, rightColumn(), std::string(screenWidth(), 'm').c_str());
    console.clock = 86400 * 365;  // a fixed calendar time
  }

  // From column 56 to the end of the row, which matches the clock only while the screen is 56 +
  // kClockWidth columns wide.
  std::string clockCells() { return console.rowText(0).substr(56); }
};

TEST_F(ClockViewTest, ShowsNothingUntilTheFirstUpdateThenTheTimeInItsColours) {
  ClockView clock;
  clock.toggle();
  EXPECT_TRUE(clock.isActive());
  EXPECT_EQ(clockCells(), std::string(kClockWidth, 'm'));

  pass();  // idle pass 0 updates
  char expected[26];
  struct tm local;
  time_t t = console.clock;
  // The expected text is made in local time, so the comparison does not depend on the time zone of
  // the machine.
  localtime_r(&t, &local);
  asctime_r(&local, expected);
  // Cuts the text to the clock's width. asctime_r ends it with a newline, which the clock does not
  // show.
  expected[kClockWidth] = '\0';
  EXPECT_EQ(clockCells(), expected);
  for (int column = screenWidth() - kClockWidth; column < screenWidth(); ++column)
    EXPECT_EQ(console.attributeAt(column, 0), 0x31);
  EXPECT_EQ(console.characterAt(55, 0), 'm');
}

TEST_F(ClockViewTest, RefreshesOnEveryFiveHundredthIdlePassAndOnlyWhenTheSecondChanged) {
  ClockView clock;
  clock.show();
  pass();
  std::string first = clockCells();
  console.clock += 1;
  // The first pass was idle pass 0, so these are passes 1 to 499 and the time must still be the
  // old one. The next pass is number 500 and shows the new second.
  for (int i = 0; i < 499; ++i) pass();
  EXPECT_EQ(clockCells(), first) << "updated before the 500th idle pass";
  pass();
  EXPECT_NE(clockCells(), first);

  // A queued event is no idle pass: it does not count.
  int before = windowRing.idleCount;
  postOrDrop(evKey, 0x1E61, uintptr_t{0});
  pass();
  EXPECT_EQ(windowRing.idleCount, before);
}

TEST_F(ClockViewTest, HidingGivesTheRowBackExactly) {
  // Two bytes for each cell, so the colours have to come back as well as the characters.
  std::vector<uint8_t> before(console.screenMemory(), console.screenMemory() + screenWidth() * 2);
  ClockView clock;
  clock.toggle();
  pass();
  clock.toggle();
  EXPECT_FALSE(clock.isActive());
  EXPECT_EQ(std::vector<uint8_t>(console.screenMemory(), console.screenMemory() + screenWidth() * 2), before);
}

class ShellRunnerTest : public ConsoleFixture {};

TEST_F(ShellRunnerTest, EmptyCommandPostsNothing) {
  EXPECT_FALSE(runShellCommand(""));
  EXPECT_FALSE(runShellCommand(nullptr));
  EXPECT_EQ(pendingEvents(), 0);
}

TEST_F(ShellRunnerTest, RunsTheCommandWhenTheDesktopAnswersThenAsksForTheScreenBack) {
  static const char command[] = "echo hi";
  ASSERT_TRUE(runShellCommand(command));
  Event begin;
  ASSERT_TRUE(fetchEvent(begin));
  EXPECT_EQ(begin.code, evShellBegin);
  EXPECT_EQ(begin.value, kShellCommandRequester);
  // The runner's own copy: the dialog the text came from goes at once.
  EXPECT_NE(begin.param, paramOf(command));
  EXPECT_STREQ(paramAs<const char>(begin.param), command);

  // Another requester's evShellRun is not this runner's.
  postOrDrop(evShellRun, 1, command);
  pass();
  EXPECT_TRUE(console.commandsRun.empty());

  postOrDrop(evShellRun, kShellCommandRequester, command);
  pass();  // the runner runs the command and destroys itself
  ASSERT_EQ(console.commandsRun.size(), 1u);
  EXPECT_EQ(console.commandsRun[0], "echo hi");
  Event end;
  ASSERT_TRUE(fetchEvent(end));
  EXPECT_EQ(end.code, evShellEnd);
  EXPECT_EQ(dispatch.chainHead, nullptr);
}

TEST_F(ShellRunnerTest, NoMemoryForTheRunnerIsReported) {
  // The runner, then its copy of the command.
  for (long failing : {0L, 1L}) {
    SCOPED_TRACE(failing);
    // With 0 the runner itself cannot be made. With 1 it exists but its copy of the command fails,
    // so it must be destroyed and leave the chain again. Both cases report a single error event.
    FailingAllocator::failAfter(failing);
    EXPECT_FALSE(runShellCommand("ls"));
    FailingAllocator::reset();
    EXPECT_EQ(dispatch.chainHead, nullptr);
    Event error;
    ASSERT_TRUE(fetchEvent(error));
    EXPECT_EQ(error.code, evError);
    EXPECT_STREQ(paramAs<const char>(error.param), "Out of memory!");
    EXPECT_EQ(pendingEvents(), 0);
  }
}

TEST_F(ShellRunnerTest, FullQueueLeavesTheCommandUnrun) {
  // kQueueSlots - 1 events fill the queue, so there is no room for evShellBegin. Without that
  // event no answer would ever come, and a runner left in the chain would wait for good.
  for (int i = 0; i < kQueueSlots - 1; ++i) postOrDrop(evKey, 0, uintptr_t{0});
  EXPECT_FALSE(runShellCommand("ls"));
  EXPECT_EQ(dispatch.chainHead, nullptr) << "the runner that could not start is destroyed";
  clearEventQueue();
}

}  // namespace
