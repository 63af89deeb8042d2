#include <gtest/gtest.h>

#include <string>

#include "LineTexts.h"
#include "OpenWindows.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "core/EventQueue.h"
#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "menus/EditorMenus.h"

namespace {

constexpr uint16_t kLeftButton = 1;

FileWindow* fileWindow(Window* w) {
  auto* file = dynamic_cast<FileWindow*>(w);
  EXPECT_NE(file, nullptr);
  return file;
}

// Lines of the form "line N" for N from 0 on.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

// A click puts the cursor on the text under the pointer: inside a tab, past
// the end of a line, on the last line when below the text; on the frame it
// does nothing.
TEST(MouseTest, AClickPlacesTheCursorUnderThePointer) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "a\tb\r\nshort\r\nlast");
  struct Case {
    int x, y;
    int line, column;
  } cases[] = {
      {1 + 4, 2, 0, 4},    // inside the tab, which covers columns 1 to 7
      {1 + 30, 3, 1, 30},  // past the line's end
      {1 + 2, 15, 2, 2},   // below the text: the last line
      {0, 3, 2, 2},        // the frame: the cursor stays where it was
  };
  ScreenSession session;
  for (const Case& c : cases) {
    session.then([&session, c] {
      session.console.pushMouse(kLeftButton, c.x, c.y);
      session.console.pushMouse(0, c.x, c.y);
    });
    session.then([&session, c] {
      SCOPED_TRACE("click at " + std::to_string(c.x) + "," + std::to_string(c.y));
      FileWindow* w = fileWindow(windowRing.currentWindow);
      EXPECT_EQ(w->lineNumber, c.line);
      EXPECT_EQ(w->column, c.column);
      EXPECT_EQ(session.console.cursorColumn(), 1 + c.column);
      EXPECT_EQ(session.console.cursorRow(), 2 + c.line);
      EXPECT_FALSE(w->hasBlock());
    });
  }
  session.run({scratch.path("a.txt")});
  closeOpenWindows();
}

// In a UTF-8 text a click on the second cell of a wide character, or on a
// letter drawn with its mark, puts the cursor where the character begins;
// a drag between two second cells marks whole characters, and Ctrl-B C
// copies just what is marked.
TEST(MouseTest, AClickOnAWideCharacterPlacesTheCursorAtItsStart) {
  ScratchDirectory scratch;
  // Columns: wide 0-1, 2-3 and 4-5, a blank 6, e with its mark 7, x 8.
  scratch.write("u.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E e\xCC\x81x\r\n");
  struct Case {
    int cell;
    int column;
  } cases[] = {{3, 2}, {2, 2}, {7, 7}, {8, 8}, {1, 0}};
  ScreenSession session;
  for (const Case& c : cases) {
    session.then([&session, c] {
      session.console.pushMouse(kLeftButton, 1 + c.cell, 2);
      session.console.pushMouse(0, 1 + c.cell, 2);
    });
    session.then([&session, c] {
      SCOPED_TRACE("click on cell " + std::to_string(c.cell));
      FileWindow* w = fileWindow(windowRing.currentWindow);
      EXPECT_EQ(w->column, c.column);
      EXPECT_EQ(session.console.cursorColumn(), 1 + c.column);
    });
  }
  session.then([&] {
    session.console.pushMouse(kLeftButton, 1 + 5, 2);
    session.console.pushMouse(kLeftButton, 1 + 1, 2);
    session.console.pushMouse(0, 1 + 1, 2);
  });
  session.then([&] {
    FileWindow* w = fileWindow(windowRing.currentWindow);
    ASSERT_TRUE(w->hasBlock());
    EXPECT_EQ(w->beginColumn, 0);
    EXPECT_EQ(w->endColumn, 4);
    for (int cell = 0; cell <= 5; ++cell) {
      EXPECT_EQ(session.console.attributeAt(1 + cell, 2) == w->blockColour, cell < 4) << cell;
    }
    session.console.pushKeys({kEnd, kCtrlB, printableKey('c'), kF2, kAltX});
  });
  session.run({scratch.path("u.txt")});
  closeOpenWindows();
  EXPECT_EQ(scratch.read("u.txt"),
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E e\xCC\x81x\xE6\x97\xA5\xE6\x9C\xAC\r\n");
}

// A press on a lower window brings it to the front and places its cursor;
// the ring keeps the other windows' order.
TEST(MouseTest, APressInALowerWindowMakesItCurrent) {
  ScratchDirectory scratch;
  scratch.write("a.txt", numberedLines(10));
  scratch.write("b.txt", "b\r\n");
  ScreenSession session;
  Window* a = nullptr;
  Window* b = nullptr;
  session.then([&] {
    b = windowRing.currentWindow;
    a = b->next;
    fileWindow(b)->moveResize(40, 5, 79, 20);
    session.console.pushMouse(kLeftButton, 5, 4);
    session.console.pushMouse(0, 5, 4);
  });
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, a);
    EXPECT_EQ(a->next, b);
    FileWindow* w = fileWindow(a);
    EXPECT_EQ(w->lineNumber, 2);
    EXPECT_EQ(w->column, 4);
    EXPECT_EQ(session.console.cursorColumn(), 5);
    EXPECT_EQ(session.console.cursorRow(), 4);
    // The window brought up is drawn over the other.
    EXPECT_EQ(session.console.rowText(4).substr(1, 6), "line 2");
    EXPECT_EQ(session.console.rowText(10).substr(1, 6), "line 8");
    EXPECT_EQ(session.console.rowText(10).substr(40, 2), "  ");
  });
  session.run({scratch.path("a.txt"), scratch.path("b.txt")});
  closeOpenWindows();
}

// A drag marks the block from the earlier to the later of press and
// release, whichever way it goes; held below the text it scrolls a line
// each 50 ms and the block follows.
TEST(MouseTest, ADragMarksABlockAndScrollsWhenHeldBeyondTheText) {
  ScratchDirectory scratch;
  scratch.write("a.txt", numberedLines(60));
  ScreenSession session;
  session.then([&] {
    session.console.pushMouse(kLeftButton, 1 + 5, 4);  // line 2, column 5
    session.console.pushMouse(kLeftButton, 1 + 2, 2);  // line 0, column 2
    session.console.pushMouse(0, 1 + 2, 2);
  });
  session.then([&] {
    FileWindow* w = fileWindow(windowRing.currentWindow);
    ASSERT_TRUE(w->hasBlock());
    EXPECT_EQ(w->lineNumberOf(w->blockBegin), 0);
    EXPECT_EQ(w->beginColumn, 2);
    EXPECT_EQ(w->lineNumberOf(w->blockEnd), 2);
    EXPECT_EQ(w->endColumn, 5);
    // Marked on the screen: from (3, 2) to just before (6, 4).
    EXPECT_EQ(session.console.attributeAt(3, 2), w->blockColour);
    EXPECT_EQ(session.console.attributeAt(5, 4), w->blockColour);
    EXPECT_NE(session.console.attributeAt(6, 4), w->blockColour);
    EXPECT_NE(session.console.attributeAt(2, 2), w->blockColour);
    session.console.pushMouse(kLeftButton, 1, 10);  // line 8, column 0
  });
  // Held on the status line, below the text, for 120 ms: a line at once,
  // then one each 50 ms.
  session.then([&] { session.console.pushMouse(kLeftButton, 1, statusRow()); });
  for (int ms = 10; ms <= 120; ms += 10) {
    session.then([&session, ms] { session.console.millisecondClock = ms; });
  }
  session.then([&] { session.console.pushMouse(0, 1, statusRow()); });
  session.then([&] {
    FileWindow* w = fileWindow(windowRing.currentWindow);
    EXPECT_EQ(w->lineNumberOf(w->top), 3);
    EXPECT_EQ(w->lineNumber, 3 + 20);  // the last row shown
    EXPECT_EQ(w->lineNumberOf(w->blockBegin), 8);
    EXPECT_EQ(w->beginColumn, 0);
    EXPECT_EQ(w->lineNumberOf(w->blockEnd), 23);
  });
  session.run({scratch.path("a.txt")});
  closeOpenWindows();
}

// A release reported somewhere else than the last held position ends the
// block where it was released.
TEST(MouseTest, TheBlockEndsWhereTheButtonIsReleased) {
  ScratchDirectory scratch;
  scratch.write("a.txt", numberedLines(10));
  ScreenSession session;
  session.then([&] {
    session.console.pushMouse(kLeftButton, 1 + 1, 3);  // line 1, column 1
    session.console.pushMouse(0, 1 + 4, 5);            // line 3, column 4
  });
  session.then([&] {
    FileWindow* w = fileWindow(windowRing.currentWindow);
    ASSERT_TRUE(w->hasBlock());
    EXPECT_EQ(w->lineNumberOf(w->blockBegin), 1);
    EXPECT_EQ(w->beginColumn, 1);
    EXPECT_EQ(w->lineNumberOf(w->blockEnd), 3);
    EXPECT_EQ(w->endColumn, 4);
  });
  session.run({scratch.path("a.txt")});
  closeOpenWindows();
}

// The wheel scrolls the window under the pointer three lines a notch,
// bringing it to the front; the cursor keeps its row. A press also ends a
// pending Ctrl-B prefix.
TEST(MouseTest, TheWheelScrollsTheWindowUnderThePointer) {
  ScratchDirectory scratch;
  scratch.write("a.txt", numberedLines(40));
  scratch.write("b.txt", "b\r\n");
  ScreenSession session;
  Window* a = nullptr;
  Window* b = nullptr;
  session.then([&] {
    b = windowRing.currentWindow;
    a = b->next;
    fileWindow(b)->moveResize(40, 5, 79, 20);
    session.console.pushWheel(1, 10, 8);
    session.console.pushWheel(1, 10, 8);
  });
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, a);
    FileWindow* w = fileWindow(a);
    EXPECT_EQ(w->lineNumberOf(w->top), 6);
    EXPECT_EQ(w->lineNumber, 6);
    EXPECT_EQ(session.console.cursorRow(), 2);
    EXPECT_EQ(session.console.rowText(2).substr(1, 6), "line 6");
    session.console.pushWheel(-1, 10, 8);
    session.console.pushWheel(-1, 10, 8);
    session.console.pushWheel(-1, 10, 8);
  });
  session.then([&] {
    FileWindow* w = fileWindow(a);
    EXPECT_EQ(w->lineNumberOf(w->top), 0);  // no further than the first line
    EXPECT_EQ(w->lineNumber, 0);
    // The wheel over the desktop or the menu bar does nothing.
    session.console.pushWheel(1, 10, 0);
  });
  session.keys({kCtrlB});
  session.then([&] {
    FileWindow* w = fileWindow(a);
    EXPECT_EQ(w->lineNumberOf(w->top), 0);
    EXPECT_TRUE(w->inBlockPrefix());
    session.console.pushMouse(kLeftButton, 3, 3);
    session.console.pushMouse(0, 3, 3);
  });
  session.then([&] { session.console.pushText("b"); });
  session.then([&] {
    FileWindow* w = fileWindow(a);
    EXPECT_FALSE(w->inBlockPrefix());
    EXPECT_EQ(lineTexts(*w)[1], "libne 1");  // typed, not taken as a block command
  });
  session.run({scratch.path("a.txt"), scratch.path("b.txt")});
  closeOpenWindows();
}

// The clipboard window lives for the whole run, so it stands behind the
// desktop in the handler chain: brought to the front by the wheel, it must
// scroll once, not again when its own turn in the chain comes.
TEST(MouseTest, TheWheelScrollsTheClipboardWindowOnce) {
  ScratchDirectory scratch;
  scratch.write("a.txt", numberedLines(40));
  ScreenSession session;
  Window* file = nullptr;
  session.then([&] {
    file = windowRing.currentWindow;
    // The whole text to the clipboard: begin at the top, end at the bottom,
    // extract.
    session.console.pushKeys({kCtrlB, printableKey('b'), kCtrlT, printableKey('b'), kCtrlB, printableKey('e'),
                              kCtrlB, printableKey('t')});
  });
  session.then([&] { postOrDrop(evCommand, cmClipboard, uintptr_t{0}); });
  session.then([&] {
    ASSERT_NE(windowRing.currentWindow, file);
    // Moved, the file's window comes to the front, small.
    fileWindow(file)->moveResize(50, 10, 79, 20);
  });
  int32_t topBefore = -1;
  session.then([&] {
    ASSERT_EQ(windowRing.currentWindow, file);
    auto* clipboard = dynamic_cast<EditWindow*>(file->next);
    ASSERT_NE(clipboard, nullptr);
    clipboard->scrollLines(-100);
    topBefore = clipboard->lineNumberOf(clipboard->top);
    session.console.pushWheel(1, 10, 8);
  });
  session.then([&] {
    ASSERT_NE(windowRing.currentWindow, file);
    auto* clipboard = dynamic_cast<EditWindow*>(windowRing.currentWindow);
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(topBefore, 0);
    EXPECT_EQ(clipboard->lineNumberOf(clipboard->top), 3);
  });
  session.run({scratch.path("a.txt")});
  closeOpenWindows();
}
