/*
 * Opens, activates, writes to, moves and closes framed views over a painted background, then
 * compares the console cell by cell. A view saves what lies under it on opening and puts it back
 * on closing, so a snapshot taken before open() must match the screen after close(). The first
 * tests lend plain views a buffer owned by the fixture, while the move and resize tests use
 * Window, which obtains its own save area and can therefore fail for lack of memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "screen/Screen.h"
#include "windows/FramedView.h"
#include "windows/Window.h"

namespace {

// Fills the screen with a known picture: letters that change from cell to
// cell, in an attribute that differs from every attribute the views use.
void paintKnownScreen() {
  setTextAttr(0x2A);
  for (int row = 0; row < screenHeight(); ++row) {
    for (int column = 0; column < screenWidth(); ++column) {
      // The letter follows from the position, so a cell restored to the wrong place shows up:
      // column 9 of row 5 gives 14, which is 'o', and column 16 gives 21, which is 'v'.
      putCharAt(column, row, static_cast<uint8_t>('a' + (row + column) % 26));
    }
  }
}

class FramedViewTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    paintKnownScreen();
  }

  // A framed view on a save area of the test's own.
  void place(FramedView& view, int x1, int y1, int x2, int y2) {
    // The view only borrows the buffer, so it must be closed before another view placed by the
    // same test opens; otherwise the second would overwrite what the first has to restore.
    view.setBounds(x1, y1, x2, y2);
    view.saveArea = area;
  }

  // Large enough for a view covering the whole kLayoutColumns by kLayoutRows screen.
  uint8_t area[saveAreaBytes(kLayoutColumns, kLayoutRows)];
};

TEST_F(FramedViewTest, OpenDrawsADoubleFrameOverAClearedInteriorAndCloseGivesTheScreenBack) {
  std::string before = screenBytes(console);
  FramedView view;
  EXPECT_FALSE(view.isActive());
  place(view, 10, 5, 15, 8);
  view.open();

  EXPECT_TRUE(view.isActive());
  EXPECT_TRUE(view.flags & kViewShown);
  EXPECT_EQ(picture(console, 9, 5, 16, 8),
            "o#====#v\n"
            "pH    Hw\n"
            "qH    Hx\n"
            "r#====#y\n");
  EXPECT_EQ(console.attributeAt(10, 5), 7);
  EXPECT_EQ(console.attributeAt(12, 6), 7);

  EXPECT_TRUE(view.close());
  EXPECT_FALSE(view.isActive());
  EXPECT_EQ(screenBytes(console), before);

  // Closing again: nothing was shown, nothing is touched.
  setTextAttr(0x2A);
  // The mark lies inside the old rectangle. A second restore from the save area would wipe it out.
  putCharAt(10, 5, '*');
  std::string now = screenBytes(console);
  EXPECT_FALSE(view.close());
  EXPECT_EQ(screenBytes(console), now);
}

TEST_F(FramedViewTest, ActivationChangesTheFrameOnlyWhileShownAndOnlyOnAChange) {
  FramedView view;
  place(view, 10, 5, 15, 8);

  // Hidden: the flag alone changes.
  std::string before = screenBytes(console);
  view.activate();
  EXPECT_TRUE(view.isActive());
  view.deactivate();
  EXPECT_FALSE(view.isActive());
  EXPECT_EQ(screenBytes(console), before);

  view.open();
  view.deactivate();
  EXPECT_EQ(picture(console, 10, 5, 15, 8),
            "+----+\n"
            "|    |\n"
            "|    |\n"
            "+----+\n");
  // Already inactive: no redraw, so a mark on the frame survives.
  putCharAt(12, 5, '*');
  view.deactivate();
  EXPECT_EQ(console.characterAt(12, 5), '*');
  view.activate();
  // The redraw replaces the '*' left at column 12, which shows that a real change of state does
  // repaint the frame.
  EXPECT_EQ(picture(console, 10, 5, 15, 5), "#====#\n");
  putCharAt(12, 5, '*');
  view.activate();
  EXPECT_EQ(console.characterAt(12, 5), '*');
  view.close();
}

TEST_F(FramedViewTest, WriteTextUsesTheFrameAttributeOnFrameRowsAndStopsBeforeTheRightColumn) {
  FramedView view;
  view.frameAttr = 0x1E;
  view.interiorAttr = 0x30;
  place(view, 10, 5, 15, 8);
  view.open();

  const struct {
    int row;
    uint8_t attribute;
  } cases[] = {{0, 0x1E}, {1, 0x30}, {2, 0x30}, {3, 0x1E}};
  for (const auto& c : cases) {
    // Text starts one column in, at 11, so A to D fill columns 11 to 14. E would land on 15, the
    // right edge, and is cut. With rows 5 to 8, view rows 0 and 3 are the frame rows.
    view.writeText(1, c.row, "ABCDEFGH");
    int y = 5 + c.row;
    EXPECT_EQ(console.characterAt(11, y), 'A') << "row " << c.row;
    EXPECT_EQ(console.characterAt(14, y), 'D') << "row " << c.row;
    EXPECT_NE(console.characterAt(15, y), 'E') << "row " << c.row << " reached the right column";
    EXPECT_EQ(console.attributeAt(11, y), c.attribute) << "row " << c.row;
  }
  view.close();
}

TEST_F(FramedViewTest, ThinViewsHaveNoInteriorToClear) {
  // Two rows: frame only, nothing between them is cleared.
  FramedView flat;
  // The top and bottom rows are adjacent here, so a clear that ran from y1 + 1 to y2 - 1 without a
  // check would get a reversed range.
  place(flat, 10, 5, 15, 6);
  flat.open();
  EXPECT_EQ(picture(console, 10, 5, 15, 6),
            "#====#\n"
            "#====#\n");
  flat.close();

  // Two columns: the rows between top and bottom are edges only.
  FramedView narrow;
  place(narrow, 10, 5, 11, 8);
  narrow.open();
  EXPECT_EQ(picture(console, 9, 5, 12, 8),
            "o##r\n"
            "pHHs\n"
            "qHHt\n"
            "r##u\n");
  narrow.close();
}

// Keeps the painted background but does without place(): setBounds() gives each Window its save
// area.
class MoveResizeTest : public FramedViewTest {};

TEST_F(MoveResizeTest, ClampsToTheWindowAreaAndRefusesAnEmptyRectangle) {
  std::string before = screenBytes(console);
  Window* w = new Window;
  ASSERT_TRUE(w->setBounds(10, 5, 20, 10));
  w->open();

  // Equal edges count as empty, as do reversed ones. The last case is empty only after clamping:
  // its columns -9 to -1 lie wholly left of the screen.
  const struct {
    int x1, y1, x2, y2;
  } empty[] = {{20, 5, 20, 10}, {21, 5, 20, 10}, {10, 5, 20, 5}, {-9, 0, -1, 30}};
  for (const auto& r : empty) {
    std::string shown = screenBytes(console);
    EXPECT_FALSE(w->moveResize(r.x1, r.y1, r.x2, r.y2)) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2;
    EXPECT_EQ(screenBytes(console), shown);
    EXPECT_EQ(w->x1, 10);
  }

  // Each side is clamped by itself. The top becomes 1 although 0 was asked for, because row 0
  // belongs to the menu.
  EXPECT_TRUE(w->moveResize(-5, 0, 100, 30));
  EXPECT_EQ(w->x1, 0);
  EXPECT_EQ(w->y1, 1);
  EXPECT_EQ(w->x2, rightColumn());
  EXPECT_EQ(w->y2, desktopBottom());
  EXPECT_EQ(windowRing.currentWindow, w);
  EXPECT_TRUE(w->isActive());
  EXPECT_EQ(console.characterAt(0, 1), 0xC9);
  EXPECT_EQ(console.characterAt(rightColumn(), desktopBottom()), 0xBC);
  // The menu and status rows are left alone.
  EXPECT_EQ(console.characterAt(0, 0), 'a');
  EXPECT_EQ(console.characterAt(0, statusRow()), 'y');

  // The save area must have been refilled for the new rectangle, or closing would put the wrong
  // cells back.
  w->close();
  EXPECT_EQ(screenBytes(console), before);
  // Closing does not free the window; the test still owns it.
  delete w;
}

TEST_F(MoveResizeTest, WithoutMemoryForTheNewAreaTheViewIsShownAgainWhereItWas) {
  Window* w = new Window;
  w->setTitle("T");
  ASSERT_TRUE(w->setBounds(10, 5, 20, 10));
  w->open();
  uint8_t* oldArea = w->saveArea;
  std::string shown = screenBytes(console);

  // Only the next allocation fails, which is the one for the larger save area.
  FailingAllocator::failNext();
  int result = w->moveResize(0, desktopTop(), rightColumn(), desktopBottom());
  FailingAllocator::reset();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(w->x1, 10);
  EXPECT_EQ(w->y2, 10);
  // The same pointer shows that the old buffer was neither replaced nor given up, so the later
  // close() can still restore from it.
  EXPECT_EQ(w->saveArea, oldArea);
  EXPECT_EQ(windowRing.currentWindow, w);
  EXPECT_EQ(screenBytes(console), shown);

  // The old area still holds the screen under the window.
  w->close();
  EXPECT_EQ(console.characterAt(10, 5), 'p');
  delete w;
}

}  // namespace
