#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "OpenWindows.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "screen/Screen.h"
#include "windows/Window.h"

namespace {

class WindowTest : public ConsoleFixture {
 protected:
  void TearDown() override {
    // Close what is still open, top first, as the program does.
    closeOpenWindows();
    for (Window* w : closedButAlive) delete w;
    ConsoleFixture::TearDown();
  }

  Window* openWindow(const char* title, int x1, int y1, int x2, int y2) {
    Window* w = new Window;
    w->setTitle(title);
    EXPECT_TRUE(w->setBounds(x1, y1, x2, y2));
    w->open();
    return w;
  }

  // The titles from the top of the ring down.
  std::string ringOrder() {
    std::string order;
    if (!windowRing.currentWindow) return order;
    Window* w = windowRing.currentWindow;
    do {
      order += w->title;
      w = w->next;
    } while (w != windowRing.currentWindow);
    return order;
  }

  // How many windows show a double frame at their top-left corner, and which.
  std::string doubleFramed(const std::vector<Window*>& windows) {
    std::string which;
    for (Window* w : windows) {
      if (console.characterAt(w->x1, w->y1) == 0xC9) which += w->title;
    }
    return which;
  }

  // Three overlapping windows A, B, C opened in that order; each has its
  // own letter inside so that the screen shows the stacking.
  std::vector<Window*> openThree() {
    std::vector<Window*> windows = {openWindow("A", 2, 2, 30, 12), openWindow("B", 10, 5, 40, 15),
                                    openWindow("C", 20, 8, 50, 18)};
    for (Window* w : windows) {
      w->select();
      for (int row = 1; row < w->y2 - w->y1; ++row) w->fillRow(row, static_cast<uint8_t>(w->title[0]), 7);
    }
    return windows;
  }

  // The letter seen at a cell covered by all three windows tells the top one.
  char topLetter() { return static_cast<char>(console.characterAt(25, 10)); }

  std::vector<Window*> closedButAlive;
};

TEST_F(WindowTest, FrameShowsTheCentredTitleAndTheCloseBox) {
  openWindow(" Hi ", 10, 5, 29, 9);
  EXPECT_EQ(picture(console, 10, 5, 29, 5), "#=(x)== Hi ========#\n");
  EXPECT_EQ(console.attributeAt(12, 5), 0x1A);
  EXPECT_EQ(console.attributeAt(13, 5), 0x1C);
  EXPECT_EQ(console.attributeAt(14, 5), 0x1A);
  EXPECT_EQ(console.attributeAt(17, 5), 7);
  EXPECT_EQ(windowRing.currentWindow->closeBoxColumn, 13);
  EXPECT_EQ(windowRing.currentWindow->closeBoxRow, 5);
}

TEST_F(WindowTest, ATitleLongerThanTheWindowStartsAtTheLeftEdgeUnderTheCloseBox) {
  openWindow("0123456789ABCDEF", 10, 5, 19, 8);
  // Cut before the right column, covered by the close box at its start.
  EXPECT_EQ(picture(console, 10, 5, 19, 5), "01(x)5678#\n");
}

// A title in UTF-8 (a file name) is centred by its cells and shows its
// characters; a wide one cut by the window's edge shows a blank.
TEST_F(WindowTest, AUtf8TitleIsCentredByItsCells) {
  openWindow(" r\xC3\xA9sum\xC3\xA9 ", 10, 5, 29, 9);
  EXPECT_EQ(console.rowShown(5).substr(10, 21),
            "\xE2\x95\x94\xE2\x95\x90(\xE2\x89\x88) r\xC3\xA9sum\xC3\xA9 ");
  EXPECT_EQ(planeAt(17, 5), 0xE9u);
  closedButAlive.push_back(windowRing.currentWindow);
  windowRing.currentWindow->close();
  openWindow("0123456\xE6\x97\xA5", 10, 5, 18, 8);
  // The title would end in the right column, where the frame stays.
  EXPECT_EQ(console.characterAt(17, 5), ' ');
  EXPECT_EQ(planeAt(17, 5), 0u);
  EXPECT_EQ(console.characterAt(18, 5), 0xBB);
}

TEST_F(WindowTest, OpeningPutsTheNewWindowOnTopAndClosingGivesTheFocusBack) {
  std::string before = screenBytes(console);
  Window* a = openWindow("A", 2, 2, 30, 12);
  Window* b = openWindow("B", 10, 5, 40, 15);
  EXPECT_EQ(windowRing.currentWindow, b);
  EXPECT_FALSE(a->isActive());
  EXPECT_TRUE(b->isActive());
  EXPECT_EQ(doubleFramed({a, b}), "B");
  EXPECT_EQ(console.characterAt(2, 2), 0xDA);

  b->close();
  closedButAlive.push_back(b);
  EXPECT_EQ(windowRing.currentWindow, a);
  EXPECT_TRUE(a->isActive());
  EXPECT_EQ(doubleFramed({a}), "A");

  a->close();
  closedButAlive.push_back(a);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(WindowTest, NextAndPreviousRestackWithExactlyOneDoubleFrame) {
  std::vector<Window*> windows = openThree();
  std::string start = screenBytes(console);
  ASSERT_EQ(ringOrder(), "CBA");
  ASSERT_EQ(topLetter(), 'C');

  nextWindow();
  EXPECT_EQ(ringOrder(), "BAC");
  EXPECT_EQ(doubleFramed(windows), "B");
  EXPECT_EQ(topLetter(), 'B');
  EXPECT_TRUE(windows[1]->isActive());
  EXPECT_FALSE(windows[2]->isActive());

  // Back to C, B, A, then Previous brings the bottom one up.
  previousWindow();
  EXPECT_EQ(ringOrder(), "CBA");
  EXPECT_EQ(screenBytes(console), start);
  previousWindow();
  EXPECT_EQ(ringOrder(), "ACB");
  EXPECT_EQ(doubleFramed(windows), "A");
  EXPECT_EQ(topLetter(), 'A');
}

TEST_F(WindowTest, NextAndPreviousLeaveASingleWindowAlone) {
  Window* w = openWindow("A", 2, 2, 30, 12);
  std::string shown = screenBytes(console);
  nextWindow();
  previousWindow();
  EXPECT_EQ(windowRing.currentWindow, w);
  EXPECT_TRUE(w->isActive());
  EXPECT_EQ(screenBytes(console), shown);

  w->close();
  closedButAlive.push_back(w);
  nextWindow();  // no window at all
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(WindowTest, SelectBringsTheBottomWindowUpAndKeepsTheOthersInOrder) {
  std::vector<Window*> windows = openThree();
  EXPECT_TRUE(windows[0]->select());
  EXPECT_EQ(ringOrder(), "ACB");
  EXPECT_EQ(doubleFramed(windows), "A");
  EXPECT_EQ(topLetter(), 'A');
  // Selecting the current window changes nothing.
  std::string shown = screenBytes(console);
  EXPECT_TRUE(windows[0]->select());
  EXPECT_EQ(screenBytes(console), shown);
}

TEST_F(WindowTest, CloseBoxReactsToALeftButtonReleaseOnItsCentreCellOnly) {
  Window* w = openWindow("A", 10, 5, 30, 12);
  const struct {
    uint16_t buttons;
    int column;
    bool closes;
  } cases[] = {
      {2, 13, false},  // right button
      {3, 13, false},  // left and right together
      {1, 12, false},  // left bracket
      {1, 14, false},  // right bracket
      {1, 13, true},
  };
  for (const auto& c : cases) {
    clearEventQueue();
    dispatch.currentEvent = Event{evMouseUp, c.buttons, packPosition(c.column, 5)};
    dispatchCurrentEvent();
    Event posted;
    int any = fetchEvent(posted);
    EXPECT_EQ(any == 1, c.closes) << "buttons " << c.buttons << " column " << c.column;
    if (any) {
      EXPECT_EQ(posted.code, evWindow);
      EXPECT_EQ(posted.value, wvCloseRequest);
      EXPECT_EQ(posted.param, paramOf(w));
    }
  }

  // The request closes the window, which tells the application afterwards.
  dispatch.currentEvent = Event{evWindow, wvCloseRequest, paramOf(w)};
  dispatchCurrentEvent();
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  Event closed;
  ASSERT_TRUE(fetchEvent(closed));
  EXPECT_EQ(closed.code, evWindow);
  EXPECT_EQ(closed.value, wvClosed);
  EXPECT_EQ(closed.param, paramOf(w));
}

TEST_F(WindowTest, CloseEventsForAnotherWindowAreIgnored) {
  Window* w = openWindow("A", 10, 5, 30, 12);
  int other = 0;
  for (uint16_t value : {wvCloseNow, wvCloseRequest}) {
    dispatch.currentEvent = Event{evWindow, value, paramOf(&other)};
    dispatchCurrentEvent();
    EXPECT_EQ(windowRing.currentWindow, w);
  }
  closeCurrentWindow();
  Event request;
  ASSERT_TRUE(fetchEvent(request));
  EXPECT_EQ(request.value, wvCloseRequest);
  EXPECT_EQ(request.param, paramOf(w));
}

TEST_F(WindowTest, SetBoundsWithoutMemoryKeepsTheOldRectangle) {
  Window w;
  ASSERT_TRUE(w.setBounds(1, 2, 3, 4));
  uint8_t* area = w.saveArea;
  FailingAllocator::failNext();
  int result = w.setBounds(10, 5, 30, 12);
  FailingAllocator::reset();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.y2, 4);
  EXPECT_EQ(w.saveArea, area);
}

}  // namespace
