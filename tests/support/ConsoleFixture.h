#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FailingAllocator.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "core/Mouse.h"
#include "platform/Console.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"

// A test on a fresh in-memory console: the console is made active, a Screen
// is built on it (so screenState.screenBase, the palette and the cursor are set up), and
// dispatch starts from its reset: the event queue, the current event and the
// mouse flag empty. Every
// test must leave the handler chain empty (destroy what it built); a test
// that does not is reported, and the chain is cut so that the next test
// starts clean. The allocator is disarmed after each test.
//
// For a monochrome console derive with ConsoleFixture(false); to change the
// console before the Screen is built, set it up and call rebuildScreen().
class ConsoleFixture : public ::testing::Test {
 protected:
  explicit ConsoleFixture(bool colour = true) : console(colour) {}

  void SetUp() override {
    checkChainEmpty("before the test");
    previousConsole = activeConsole();
    setActiveConsole(&console);
    dispatch.reset();
    rebuildScreen();
  }

  void TearDown() override {
    FailingAllocator::reset();
    screen.reset();
    screenState.reset();
    checkChainEmpty("after the test");
    dispatch.reset();
    setActiveConsole(previousConsole);
  }

  void rebuildScreen() {
    screen.reset();
    screen = std::make_unique<Screen>();
  }

  // One pass of the dispatch loop, as EventLoop::run makes it. Returns 1
  // when an event was fetched, 0 on an idle pass.
  int pass() {
    int fetched = fetchEvent(dispatch.currentEvent);
    dispatchCurrentEvent();
    return fetched;
  }

  MemoryConsole console;
  std::unique_ptr<Screen> screen;

 private:
  static void checkChainEmpty(const char* when) {
    EXPECT_EQ(dispatch.chainHead, nullptr) << "event handlers left in the chain " << when;
    dispatch.chainHead = nullptr;
  }

  Console* previousConsole = nullptr;
};

// The same on a monochrome console (video mode 7).
class MonochromeConsoleFixture : public ConsoleFixture {
 protected:
  MonochromeConsoleFixture() : ConsoleFixture(false) {}
};
