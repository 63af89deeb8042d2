/*
 * Checks a window that switches between its own rectangle and the whole desktop, by event, by
 * mouse or by a direct call to toggleZoom(). Each switch moves the window, flips the zoomed flag
 * and changes the arrow on the top frame row. The rectangle to return to is kept in
 * alternateBounds. If memory for the move runs out, none of this may change and an error event is
 * posted instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ConsoleFixture.h"
#include "OpenWindows.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "core/Messages.h"
#include "screen/Screen.h"
#include "windows/ZoomWindow.h"

namespace {

class ZoomWindowTest : public ConsoleFixture {
 protected:
  void TearDown() override {
    // Takes care of windows a test leaves open; a test that closes its window also deletes it.
    closeOpenWindows();
    ConsoleFixture::TearDown();
  }

  ZoomWindow* openZoomWindow(int x1, int y1, int x2, int y2) {
    ZoomWindow* w = new ZoomWindow;
    EXPECT_TRUE(w->setBounds(x1, y1, x2, y2));
    w->open();
    return w;
  }

  // Dispatches directly without going through the queue, so the effect can be checked on return
  // and the queue holds only what the windows post themselves.
  void send(int16_t code, uint16_t value, uintptr_t param) {
    dispatch.currentEvent = Event{code, value, param};
    dispatchCurrentEvent();
  }

  // One string for all four edges, such as "10,5-25,9", lets a single comparison report the whole
  // rectangle.
  static std::string bounds(const ZoomWindow* w) {
    return std::to_string(w->x1) + "," + std::to_string(w->y1) + "-" + std::to_string(w->x2) + "," +
           std::to_string(w->y2);
  }
  static std::string wholeDesktop() {
    return "0," + std::to_string(desktopTop()) + "-" + std::to_string(rightColumn()) + "," +
           std::to_string(desktopBottom());
  }
};

TEST_F(ZoomWindowTest, FrameCarriesTheGripAndTheArrow) {
  openZoomWindow(10, 5, 25, 9);
  // The arrow stands five columns left of the right edge: column 20 here, and column 74 once the
  // window reaches column 79.
  EXPECT_TRUE(screenMatches(console, 10, 5, 25, 9, R"(
#=(x)=====^====#
H              H
H              H
H              @
#=============@+
)",
                            R"(
..lxl.....a.....
................
................
...............l
..............ll
)",
                            {{'.', 0x07}, {'l', 0x1A}, {'x', 0x1C}, {'a', 0x79}}));
}

TEST_F(ZoomWindowTest, ZoomingTwiceReturnsToTheSameRectangleAndArrow) {
  std::string before = screenBytes(console);
  ZoomWindow* w = openZoomWindow(10, 5, 25, 9);
  std::string shown = screenBytes(console);

  send(evZoom, 0, paramOf(w));
  EXPECT_EQ(bounds(w), wholeDesktop());
  EXPECT_TRUE(w->flags & kViewZoomed);
  // 0x1F is the arrow of a zoomed window; 0x1E is shown otherwise.
  EXPECT_EQ(console.characterAt(74, 1), 0x1F);
  EXPECT_EQ(w->alternateBounds.x1, 10);

  send(evZoom, 0, paramOf(w));
  EXPECT_EQ(bounds(w), "10,5-25,9");
  EXPECT_FALSE(w->flags & kViewZoomed);
  EXPECT_EQ(screenBytes(console), shown);

  w->close();
  EXPECT_EQ(screenBytes(console), before);
  delete w;
}

TEST_F(ZoomWindowTest, AWindowCoveringTheWholeAreaStillFlipsItsArrow) {
  ZoomWindow* w = openZoomWindow(0, desktopTop(), rightColumn(), desktopBottom());
  // The rectangle is the same before and after, so the arrow has to be redrawn even though the
  // bounds do not change.
  EXPECT_TRUE(w->toggleZoom());
  EXPECT_EQ(bounds(w), wholeDesktop());
  EXPECT_EQ(console.characterAt(74, 1), 0x1F);
  EXPECT_TRUE(w->toggleZoom());
  EXPECT_EQ(console.characterAt(74, 1), 0x1E);
}

TEST_F(ZoomWindowTest, AnyButtonOnTheArrowZoomsButOnlyTheLeftOneOnTheCloseBoxCloses) {
  ZoomWindow* w = openZoomWindow(10, 5, 25, 9);
  send(evMouseUp, 2, packPosition(20, 5));
  EXPECT_EQ(bounds(w), wholeDesktop());
  // The close box has moved with the window, so its position is read again after the zoom. Button
  // value 2 must post no close request there.
  send(evMouseUp, 2, packPosition(w->closeBoxColumn, w->closeBoxRow));
  EXPECT_EQ(pendingEvents(), 0);
  // The arrow has moved from column 20 of row 5 to column 74 of row 1.
  send(evMouseUp, 4, packPosition(74, 1));
  EXPECT_EQ(bounds(w), "10,5-25,9");
}

TEST_F(ZoomWindowTest, ZoomForAnotherWindowIsIgnored) {
  ZoomWindow* below = openZoomWindow(2, 2, 20, 8);
  ZoomWindow* w = openZoomWindow(10, 5, 25, 9);
  // The event names the lower window but is dispatched while another is on top; neither may move.
  // The same goes for a zero parameter.
  send(evZoom, 0, paramOf(below));
  send(evZoom, 0, uintptr_t{0});
  EXPECT_EQ(bounds(w), "10,5-25,9");
  EXPECT_EQ(bounds(below), "2,2-20,8");
}

TEST_F(ZoomWindowTest, WithoutMemoryTheWindowStaysAsItWasAndOutOfMemoryIsPosted) {
  ZoomWindow* w = openZoomWindow(10, 5, 25, 9);
  std::string shown = screenBytes(console);
  uint16_t flags = w->flags;

  FailingAllocator::failNext();
  int result = w->toggleZoom();
  FailingAllocator::reset();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(bounds(w), "10,5-25,9");
  // The zoomed flag may change only once the move has succeeded. Had it flipped here, the next
  // toggle would take the window for a zoomed one.
  EXPECT_EQ(w->flags, flags);
  EXPECT_EQ(screenBytes(console), shown) << "the arrow or the frame changed";
  Event posted;
  ASSERT_TRUE(fetchEvent(posted));
  EXPECT_EQ(posted.code, evError);
  // The event carries the address of the constant message itself, so no copy has to be allocated.
  EXPECT_EQ(posted.param, paramOf(kOutOfMemory));
  EXPECT_STREQ(paramAs<const char>(posted.param), "Out of Memory!");

  // The next zoom goes to the whole area and works once memory is back.
  EXPECT_TRUE(w->toggleZoom());
  EXPECT_EQ(bounds(w), wholeDesktop());
}

}  // namespace
