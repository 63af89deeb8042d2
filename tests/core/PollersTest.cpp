#include <gtest/gtest.h>

#include <vector>

#include "ConsoleFixture.h"
#include "PostedEvents.h"
#include "core/EventQueue.h"
#include "core/Keyboard.h"
#include "core/KeyboardPoller.h"
#include "core/Mouse.h"
#include "core/MousePoller.h"
#include "platform/KeyWords.h"

namespace {

struct Expected {
  int16_t code;
  uint16_t value;
  int column;
  int row;
};

void expectEvents(const std::vector<Event>& seen, const std::vector<Expected>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].code, expected[i].code) << "event " << i;
    EXPECT_EQ(seen[i].value, expected[i].value) << "event " << i;
    EXPECT_EQ(positionColumn(seen[i].param), expected[i].column) << "event " << i;
    EXPECT_EQ(positionRow(seen[i].param), expected[i].row) << "event " << i;
  }
}

using PollersTest = ConsoleFixture;

TEST_F(PollersTest, HeldButtonRepeatsDownWithPositionAndReleaseReportsLastButtonsOnce) {
  MousePoller poller;
  ASSERT_EQ(dispatch.mousePresent, 1);
  ASSERT_TRUE(poller.isActive());
  EventSpy recorder;
  console.pushMouse(1, 10, 5);
  console.pushMouse(3, 12, 6);  // right added while left is held
  console.pushMouse(0, 13, 7);
  // Each poll takes one change, and an idle pass with a posted event is
  // followed by the pass that dispatches it.
  for (int i = 0; i < 12; ++i) pass();
  // A button that went down since the last poll marks the event.
  expectEvents(recorder.seen, {{evMouseDown, 1 | kMousePressed, 10, 5},
                               {evMouseDown, 3 | kMousePressed, 12, 6},
                               {evMouseUp, 3, 13, 7}});
  EXPECT_EQ(poller.buttons, 0);

  recorder.seen.clear();
  console.pushMouse(2, rightColumn(), bottomRow());
  for (int i = 0; i < 6; ++i) pass();  // still held: down on every idle pass
  expectEvents(recorder.seen, {{evMouseDown, 2 | kMousePressed, rightColumn(), bottomRow()},
                               {evMouseDown, 2, rightColumn(), bottomRow()},
                               {evMouseDown, 2, rightColumn(), bottomRow()}});

  // The wheel is an event of its own, once per turn, while the button
  // stays held.
  recorder.seen.clear();
  console.pushWheel(-1, 4, 5);
  console.pushWheel(1, 6, 7);
  for (int i = 0; i < 6; ++i) pass();
  expectEvents(recorder.seen,
               {{evMouseWheel, 0xFFFF, 4, 5}, {evMouseWheel, 1, 6, 7}, {evMouseDown, 2, 6, 7}});
}

TEST_F(PollersTest, PositionsAreCellsOfEighthCellUnits) {
  MousePoller poller;
  EventSpy recorder;
  console.mouseSetPosition(8 * 33 + 7, 8 * 4 + 3);  // within cell (33, 4)
  console.pushMouse(4, 0, 0);
  pass();
  pass();
  // The queued state replaced the set one; check the set one through a
  // fresh poll of a held button.
  expectEvents(recorder.seen, {{evMouseDown, 4 | kMousePressed, 0, 0}});
  recorder.seen.clear();
  console.mouseSetPosition(8 * 33 + 7, 8 * 4 + 3);
  pass();
  pass();
  expectEvents(recorder.seen, {{evMouseDown, 4, 33, 4}});
}

TEST_F(PollersTest, WithoutMouseNoEventsAndPrimitivesDoNothing) {
  console.hasMouse = false;
  MousePoller poller;
  EXPECT_EQ(dispatch.mousePresent, 0);
  EXPECT_FALSE(poller.isActive());
  EventSpy recorder;
  console.pushMouse(1, 3, 3);
  for (int i = 0; i < 4; ++i) pass();
  EXPECT_TRUE(recorder.seen.empty());
  mouseHide();
  mouseHide();
  mouseShow();
  EXPECT_EQ(console.mouseVisible, 0);
  // Screen output still works.
  writeString(0, 0, rightColumn(), "ok");
  EXPECT_EQ(console.rowText(0).substr(0, 2), "ok");
}

TEST_F(PollersTest, MousePollerShowsTheCursorAndHidesItWhenDestroyed) {
  {
    MousePoller poller;
    EXPECT_EQ(console.mouseVisible, 1);
    writeString(0, 0, rightColumn(), "x");  // hides and shows around the write
    EXPECT_EQ(console.mouseVisible, 1);
  }
  EXPECT_EQ(console.mouseVisible, 0);
}

TEST_F(PollersTest, MouseResetMovesToTheTopLeftCell) {
  console.mouseSetPosition(100, 100);
  EXPECT_TRUE(mouseReset());
  MouseState state = console.mouseState();
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
  mouseSetPosition(256 + 5, 7);  // the column is taken as an 8-bit value
  state = console.mouseState();
  EXPECT_EQ(state.x, 40);
  EXPECT_EQ(state.y, 56);
}

TEST_F(PollersTest, KeysAreReadOnlyOnIdlePassesOnePerPass) {
  KeyboardPoller poller;
  EXPECT_TRUE(poller.isActive());
  EventSpy recorder;
  console.pushKeys({printableKey('a'), printableKey('b')});
  for (int i = 0; i < 5; ++i) postOrDrop(evCommand, static_cast<uint16_t>(i), uintptr_t{0});
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_TRUE(console.inputPending()) << "a key was read while events were queued";
  for (int i = 0; i < 4; ++i) pass();
  ASSERT_EQ(recorder.seen.size(), 7u);
  EXPECT_EQ(recorder.seen[5].code, evKey);
  EXPECT_EQ(recorder.seen[5].value, printableKey('a'));
  EXPECT_EQ(recorder.seen[5].param, uintptr_t{'a'});  // the key's character
  EXPECT_EQ(recorder.seen[6].value, printableKey('b'));
}

TEST_F(PollersTest, HandlerClearingTheCodeMakesTheRestOfThePassIdle) {
  KeyboardPoller poller;
  EventSpy recorder;
  console.pushKey(kF2);
  postOrDrop(evCommand, 1, uintptr_t{0});
  fetchEvent(dispatch.currentEvent);
  dispatch.currentEvent.code = evNothing;  // as the edit window does after opening a dialog
  dispatchCurrentEvent();
  pass();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].value, kF2);
}

TEST_F(PollersTest, ExtendedKeysArriveWholeWithCharacterZero) {
  KeyboardPoller poller;
  EventSpy recorder;
  const uint16_t keys[] = {kF10, kUp, kPgDn, kDel, kAltF3, 0x2D00 /* Alt-X */, kCtrlPgUp, kF12};
  for (uint16_t key : keys) console.pushKey(key);
  for (size_t i = 0; i < 2 * std::size(keys); ++i) pass();
  ASSERT_EQ(recorder.seen.size(), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(recorder.seen[i].value, keys[i]) << std::hex << keys[i];
    EXPECT_EQ(recorder.seen[i].value & 0xFF, 0);
  }
}

TEST_F(PollersTest, ReadKeyWithoutConsoleReportsNoKey) {
  console.pushKey(kEnter);
  EXPECT_EQ(readKey(), kEnter);
  EXPECT_EQ(readKey(), kNoKey);
  setActiveConsole(nullptr);
  EXPECT_EQ(readKey(), kNoKey);
  EXPECT_FALSE(mouseReset());
  mouseShow();  // nothing to reach, nothing happens
  setActiveConsole(&console);
}

// A loop that ends after a number of rests on idle passes.
class CountingLoop : public EventLoop {
 public:
  void handleEvent() override {
    if (dispatch.currentEvent.code == evMouseDown) ++mouseDowns;
  }
  int mouseDowns = 0;
};

TEST_F(PollersTest, LoopStillRestsAndShowsTheScreenWhileAButtonIsHeld) {
  MousePoller poller;
  CountingLoop loop;
  console.pushMouse(1, 2, 2);
  console.whenIdle = [&] {
    if (console.idleWaits == 3) loop.stop();
  };
  loop.run();
  EXPECT_EQ(console.idleWaits, 3);
  EXPECT_EQ(console.flushes, 3);
  EXPECT_GE(loop.mouseDowns, 3);
  EXPECT_LE(loop.mouseDowns, 4);
}

}  // namespace
