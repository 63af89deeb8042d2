#include <gtest/gtest.h>

#include <string>

#include "OpenWindows.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "editwin/FileWindow.h"
#include "screen/Screen.h"

namespace {

constexpr uint16_t kLeftButton = 1;

// "line 1" to "line N", the last one without a line end: N lines.
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + (i < count ? "\n" : "");
  return text;
}

FileWindow* current() { return dynamic_cast<FileWindow*>(windowRing.currentWindow); }

void click(ScreenSession& session, int x, int y) {
  session.console.pushMouse(kLeftButton, x, y);
  session.console.pushMouse(0, x, y);
}

}  // namespace

// The column stands between the frame and the text, four digits and a
// blank wide up to 9,999 lines and five from 10,000 on, in the frame's
// colour. The text only moves over: the cursor, a click, the block and the
// position display give the columns they give without it, and a click on a
// number does nothing.
TEST(LineNumbersTest, TheColumnStandsBesideTheTextAndChangesNoColumn) {
  const struct {
    int lines;
    const char* top;     // rows 2 to 4, cells 0 to 16, with the block on line 1
    const char* shades;  // F the frame's colour, T the text's, B the block's
    const char* last;    // the cursor's row after Ctrl-End, cells 1 on
  } cases[] = {
      {1,
       "║   1 line 1\n"
       "║\n"
       "║",
       "FFFFFFBBBBBBTTTTT\n"
       "FFFFFFTTTTTTTTTTT\n"
       "FFFFFFTTTTTTTTTTT",
       "   1 line 1"},
      {9999,
       "║   1 line 1\n"
       "║   2 line 2\n"
       "║   3 line 3",
       "FFFFFFBBBBBBTTTTT\n"
       "FFFFFFTTTTTTTTTTT\n"
       "FFFFFFTTTTTTTTTTT",
       "9999 line 9999"},
      {10000,
       "║    1 line 1\n"
       "║    2 line 2\n"
       "║    3 line 3",
       "FFFFFFFBBBBBBTTTT\n"
       "FFFFFFFTTTTTTTTTT\n"
       "FFFFFFFTTTTTTTTTT",
       "10000 line 10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    ScratchDirectory scratch;
    scratch.write("n.txt", numberedLines(c.lines));
    // The text's first cell: the frame, the digits and their blank.
    const int left = c.lines < 10000 ? 6 : 7;
    ScreenSession session;
    session.keys({kCtrlT, printableKey('n'), kCtrlB, printableKey('b'), kEnd, kCtrlB, printableKey('e')});
    session.then([&] {
      FileWindow* w = current();
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->lineNumbers);
      EXPECT_EQ(w->column, 6);
      EXPECT_EQ(session.console.cursorColumn(), left + 6);
      EXPECT_EQ(session.console.cursorRow(), 2);
      const uint8_t frame = attr(palette.blue, palette.white);
      expectScreen(session.console, ScreenArea{0, 2, 16, 4}, c.top, c.shades,
                   {{'F', frame}, {'T', attr(palette.black, palette.cyan)}, {'B', w->blockColour}});
      EXPECT_NE(session.console.rowText(23).find("(00001::006)"), std::string::npos);
      click(session, left + 2, 3);
    });
    session.then([&] {
      FileWindow* w = current();
      EXPECT_EQ(w->lineNumber, c.lines > 1 ? 1 : 0);
      EXPECT_EQ(w->column, 2);
      EXPECT_EQ(session.console.cursorColumn(), left + 2);
      click(session, 2, 4);
    });
    session.then([&] {
      FileWindow* w = current();
      EXPECT_EQ(w->lineNumber, c.lines > 1 ? 1 : 0) << "a click on a number";
      EXPECT_EQ(w->column, 2);
      session.console.pushKey(kCtrlEnd);
    });
    session.then([&] {
      FileWindow* w = current();
      EXPECT_EQ(w->lineNumber, c.lines - 1);
      int row = session.console.cursorRow();
      EXPECT_EQ(trimmed(session.console.rowText(row).substr(1, 78)), c.last);
      EXPECT_EQ(session.console.cursorColumn(), left + w->column);
      EXPECT_EQ(w->column, static_cast<int64_t>(("line " + std::to_string(c.lines)).size()));
    });
    session.run({scratch.path("n.txt")});
    closeOpenWindows();
  }
}

// A ten-thousandth line widens the column at once, and undoing it keeps
// the width: the text does not shift back and forth. Off and on again the
// width stays too. Turned on with the cursor at a long line's end, the view
// scrolls as far as keeps the cursor in it.
TEST(LineNumbersTest, TheColumnWidensForTheTextAndNeverNarrows) {
  ScratchDirectory scratch;
  std::string text = numberedLines(9998) + "\n" + std::string(76, 'x');
  scratch.write("n.txt", text);
  ScreenSession session;
  session.keys({kCtrlEnd, kEnd, kCtrlT, printableKey('n')});
  session.then([&] {
    FileWindow* w = current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->column, 76);
    // 73 cells of text from cell 6 on: columns 4 to 76.
    EXPECT_EQ(w->leftColumn, 4);
    EXPECT_EQ(session.console.cursorColumn(), 78);
    int row = session.console.cursorRow();
    EXPECT_EQ(session.console.rowText(row).substr(1, 9), "9999 xxxx");
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    FileWindow* w = current();
    EXPECT_EQ(w->lineCount(), 10000);
    int row = session.console.cursorRow();
    EXPECT_EQ(session.console.cursorColumn(), 7);
    EXPECT_EQ(session.console.rowText(row - 1).substr(1, 11), " 9999 xxxxx");
    EXPECT_EQ(trimmed(session.console.rowText(row).substr(1, 78)), "10000");
    session.console.pushKey(kCtrlZ);
  });
  session.then([&] {
    FileWindow* w = current();
    EXPECT_EQ(w->lineCount(), 9999);
    EXPECT_EQ(w->column, 76);
    EXPECT_EQ(session.console.cursorColumn(), 7 + 76 - w->leftColumn);
    EXPECT_EQ(session.console.rowText(session.console.cursorRow()).substr(1, 6), " 9999 ");
    session.console.pushKeys({kCtrlHome, kCtrlT, printableKey('n')});
  });
  session.then([&] {
    EXPECT_EQ(session.console.rowText(2).substr(1, 6), "line 1");
    EXPECT_EQ(session.console.cursorColumn(), 1);
    session.console.pushKeys({kCtrlT, printableKey('n')});
  });
  session.then([&] {
    EXPECT_EQ(session.console.rowText(2).substr(1, 12), "    1 line 1");
    EXPECT_EQ(session.console.cursorColumn(), 7);
  });
  session.run({scratch.path("n.txt")});
  closeOpenWindows();
}

// Each window has its own column; Ctrl-T and Ctrl-N is no command, as
// every later Ctrl-T letter is taken only as the letter.
TEST(LineNumbersTest, EachWindowHasItsOwnAndOnlyTheLetterTurnsItOn) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "a\n");
  scratch.write("b.txt", "b\n");
  ScreenSession session;
  FileWindow* first = nullptr;
  session.then([&] {
    first = current();
    session.console.pushKeys({kCtrlT, kCtrlN});
  });
  session.then([&] {
    EXPECT_FALSE(first->lineNumbers);
    session.console.pushKeys({kCtrlT, printableKey('N'), kF6});
  });
  session.then([&] {
    ASSERT_NE(current(), first);
    EXPECT_FALSE(current()->lineNumbers);
    EXPECT_EQ(session.console.rowText(2).substr(1, 1), "a");
    session.console.pushKey(kF6);
  });
  session.then([&] {
    EXPECT_EQ(current(), first);
    EXPECT_TRUE(first->lineNumbers);
  });
  session.run({scratch.path("a.txt"), scratch.path("b.txt")});
  closeOpenWindows();
}

// A read of a big file goes on under its window: the column widens as the
// lines come. A key waits for the end of the read, so the column is turned
// on directly as soon as the window shows. The console's clock makes the
// read slow.
TEST(LineNumbersTest, TheColumnWidensWhileTheFileIsRead) {
  ScratchDirectory scratch;
  std::string bytes = numberedLines(600000) + "\n";
  ASSERT_GT(bytes.size(), 5u << 20);
  scratch.write("big.txt", bytes);
  ScreenSession session;
  session.console.millisecondStep = 40;
  int startDigits = 0;
  int widenedPolls = 0;
  // The rows' first line as the column of that many digits shows it.
  auto firstRow = [](int digits) { return std::string(static_cast<size_t>(digits - 1), ' ') + "1 line 1"; };
  session.console.whenPolled = [&] {
    FileWindow* w = current();
    if (w == nullptr) return;
    if (!w->lineNumbers) {
      w->toggleLineNumbers();
      startDigits = w->numberDigits;
      EXPECT_LT(startDigits, 6);
    }
    if (w->numberDigits > startDigits && w->lineCount() < 600000) ++widenedPolls;
    EXPECT_EQ(session.console.rowText(2).substr(1, static_cast<size_t>(w->numberDigits) + 7),
              firstRow(w->numberDigits))
        << w->lineCount() << " lines read";
  };
  session.then([&] {
    session.console.whenPolled = nullptr;
    EXPECT_GE(widenedPolls, 1) << "widened before the end of the read";
    EXPECT_EQ(current()->lineCount(), 600001);
    EXPECT_EQ(session.console.rowText(2).substr(1, 13), firstRow(6));
    EXPECT_EQ(session.console.cursorColumn(), 8);
  });
  session.run({scratch.path("big.txt")});
  session.console.millisecondStep = 0;
  closeOpenWindows();
}
