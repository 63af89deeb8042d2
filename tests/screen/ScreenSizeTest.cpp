#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineTexts.h"
#include "OpenWindows.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "core/EventQueue.h"
#include "dialogs/YesNoCancelBox.h"
#include "editwin/FileWindow.h"
#include "filedialog/FileDialog.h"
#include "menus/EditorMenus.h"
#include "menus/MenuBox.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "windows/ClockView.h"
#include "windows/StatusLine.h"

namespace {

constexpr uint8_t kGripCorner = 0xD9;

struct Rect {
  int x1, y1, x2, y2;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
}

Rect boundsOf(const Window* w) { return {w->x1, w->y1, w->x2, w->y2}; }

void command(int code) { postOrDrop(evCommand, static_cast<uint16_t>(code), uintptr_t{0}); }

// What every screen shows whatever its size: the bar on row 0, the status
// line on the last row, the desktop between, each across the whole width.
void expectFrameOfTheScreen(const MemoryConsole& console, const char* when) {
  SCOPED_TRACE(when);
  const int w = screenWidth();
  EXPECT_EQ(static_cast<int>(console.rowText(0).size()), w);
  EXPECT_NE(console.rowText(menuRow()).find("File"), std::string::npos);
  EXPECT_EQ(console.attributeAt(rightColumn(), menuRow()), 0x71);
  EXPECT_NE(console.rowText(statusRow()).find("Menu"), std::string::npos) << console.rowText(statusRow());
  EXPECT_EQ(console.attributeAt(rightColumn(), statusRow()), 0x70);
}

}  // namespace

// The layout on screens of several sizes: the bar, clock and status line
// span the width, windows open and zoom to the whole desktop, and the boxes
// sit where they sit on the 80 x 25 screen, moved by half the difference.
TEST(ScreenSizeTest, TheLayoutFollowsTheScreensSize) {
  struct Case {
    int columns, rows;
  } cases[] = {{80, 25}, {80, 24}, {120, 40}, {200, 60}, {60, 20}};
  for (const Case& size : cases) {
    SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
    ScratchDirectory scratch;
    scratch.write("a.txt", "alpha\r\n");
    ScreenSession session(size.columns, size.rows);
    const int w = laidOutColumns(size.columns), h = laidOutRows(size.rows);
    const int dx = (w - 80) / 2, dy = (h - 25) / 2;
    session.then([&] {
      EXPECT_EQ(screenWidth(), w);
      EXPECT_EQ(screenHeight(), h);
      expectFrameOfTheScreen(session.console, "at start");
      ASSERT_NE(windowRing.currentWindow, nullptr);
      EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{0, 1, w - 1, h - 2}));
      // The window's corners at the desktop's: the close box, the text,
      // the grip.
      expectScreen(session.console, ScreenArea{0, 0, 7, 2}, R"(
  │><│
╔═(≈)═══
║alpha
)");
      expectScreen(session.console, ScreenArea{w - 4, h - 4, w - 1, h - 2}, R"(
   ║
   █
══█┘
)");
      session.console.clock = 86400 * 365;
      command(cmDateTime);
      command(cmNew);
    });
    session.then([&] {
      EXPECT_EQ(windowRing.clock->column, w - kClockWidth);
      windowRing.clock->update();
      const std::string bar = session.console.rowText(menuRow());
      EXPECT_EQ(bar[w - kClockWidth - 1], ' ');
      EXPECT_NE(bar[w - kClockWidth], ' ') << bar;
      EXPECT_NE(bar[w - 1], ' ') << bar;
      EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{1, 2, w - 1, h - 2}));
      // The first window, inactive, in single lines behind the new one.
      expectScreen(session.console, ScreenArea{0, 1, 6, 3}, R"(
┌─(≈)──
│╔═(≈)═
│║
)");
      expectScreen(session.console, ScreenArea{0, h - 3, 3, h - 2}, R"(
│║
└╚═(
)");
      command(cmZoom);
    });
    session.then([&] {
      EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{0, 1, w - 1, h - 2}));
      command(cmZoom);
    });
    session.then([&] {
      EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{1, 2, w - 1, h - 2}));
      command(cmShellCommand);
    });
    session.then([&] {
      // 60 columns of input around the centre column.
      EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{dx + 7, dy + 10, dx + 71, dy + 13}));
      // Drawn inside the new window, whose blank text surrounds it.
      expectScreen(session.console, ScreenArea{dx + 6, dy + 9, dx + 72, dy + 14}, R"(

 ╔═(≈)═══════════════════════════════════════════════════════════╗
 ║ Shell Command:                                                ║
 ║                                                               ║
 ╚═══════════════════════════════════════════════════════════════╝

)");
      session.console.pushKey(kEsc);
    });
    session.then([&] { ASSERT_TRUE(askQuestion("Save the file?", {})); });
    session.then([&] {
      const Window* box = windowRing.currentWindow;
      // Where it is on the 80 x 25 screen, moved.
      EXPECT_EQ(box->y1 + box->y2, 21 + 2 * dy);
      EXPECT_EQ(box->x1 + box->x2, 77 + 2 * dx);
      expectScreen(session.console, ScreenArea{dx + 23, dy + 8, dx + 54, dy + 13}, R"(
╔═(≈)══════════════════════════╗
║                              ║
║ Save the file?               ║
║                              ║
║ [Yes]   [No]    [Cancel]     ║
╚══════════════════════════════╝
)");
      postOrDrop(evWindow, wvCloseNow, box->self);
    });
    session.run({scratch.path("a.txt")});
    closeOpenWindows();
  }
}

// A resize with two windows, the text changed and a dialog open, down and
// back up: at each size the windows and the dialog are where the layout puts
// them, the ring is as it was, and at the first size again the screen is the
// same to the cell. Below 80 x 24 the screen keeps the smallest layout.
TEST(ScreenSizeTest, AResizeKeepsTheWindowsTheirOrderAndTheText) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "one\r\ntwo\r\nthree\r\n");
  scratch.write("b.txt", "first\r\nsecond\r\n");
  ScreenSession session(200, 60);
  std::string before;
  Window* a = nullptr;
  Window* b = nullptr;
  Window* dialog = nullptr;
  session.then([&] {
    b = windowRing.currentWindow;
    a = windowRing.currentWindow->next;
    session.console.pushText("new ");
  });
  session.then([&] { command(cmShellCommand); });
  session.then([&] {
    dialog = windowRing.currentWindow;
    session.console.pushText("make");
  });
  session.then([&] { before = screenBytes(session.console); });
  session.resize(100, 30);
  // At 200 x 60 the screen is held against the one before the resizes,
  // and probed; at the other sizes it is held against a picture.
  auto expectLayout = [&](int w, int h, const char* when, const std::string& shown) {
    SCOPED_TRACE(when);
    EXPECT_EQ(screenWidth(), w);
    EXPECT_EQ(screenHeight(), h);
    expectFrameOfTheScreen(session.console, when);
    EXPECT_EQ(windowRing.currentWindow, dialog);
    EXPECT_EQ(dialog->next, b);
    EXPECT_EQ(b->next, a);
    // The first file's window fills the desktop, the second keeps its
    // stagger and the right and bottom edges.
    EXPECT_EQ(boundsOf(a), (Rect{0, 1, w - 1, h - 2}));
    EXPECT_EQ(boundsOf(b), (Rect{1, 2, w - 1, h - 2}));
    const int dx = (w - 80) / 2, dy = (h - 25) / 2;
    EXPECT_EQ(boundsOf(dialog), (Rect{dx + 7, dy + 10, dx + 71, dy + 13}));
    EXPECT_EQ(session.console.cursorColumn(), dx + 13);  // after the text typed
    EXPECT_EQ(session.console.cursorRow(), dy + 12);
    if (!shown.empty()) {
      expectScreen(session.console, scratch.shown(shown));
      return;
    }
    EXPECT_EQ(session.console.rowText(dy + 12).substr(dx + 9, 4), "make");
    EXPECT_EQ(session.console.rowText(3).substr(2, 9), "new first");
    EXPECT_EQ(session.console.characterAt(w - 1, h - 2), kGripCorner);
    EXPECT_EQ(session.console.characterAt(0, h - 2), 0xC0);  // the first window, inactive
  };
  session.then([&] {
    // The hints of a wider status line come in with the width.
    expectLayout(100, 30, "at 100 x 30", R"(
  │><│  File   Edit   Window
┌─(≈)─────────────────────────────/tmp/tiva-scratch-XXXXXX/a.txt──────────────────────────────▲────┐
│┌─(≈)─────────────────────────────/tmp/tiva-scratch-XXXXXX/b.txt─────────────────────────────▲────┐
││new first                                                                                        │
││second                                                                                           │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││               ╔═(≈)═══════════════════════════════════════════════════════════╗                 │
││               ║ Shell Command:                                                ║                 │
││               ║ make                                                          ║                 │
││               ╚═══════════════════════════════════════════════════════════════╝                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 │
││                                                                                                 █
└└────────────────────────────────────────────────────────────────────────────────────────────────█┘
Alt-X Exit F10 Menu F1 Help F3 Open
)");
  });
  session.resize(60, 20);
  session.then([&] {
    // The smallest layout, as on 80 x 24.
    expectLayout(80, 24, "at 60 x 20", R"(
  │><│  File   Edit   Window
┌─(≈)───────────────────/tmp/tiva-scratch-XXXXXX/a.txt────────────────────▲────┐
│┌─(≈)───────────────────/tmp/tiva-scratch-XXXXXX/b.txt───────────────────▲────┐
││new first                                                                    │
││second                                                                       │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││     ╔═(≈)═══════════════════════════════════════════════════════════╗       │
││     ║ Shell Command:                                                ║       │
││     ║ make                                                          ║       │
││     ╚═══════════════════════════════════════════════════════════════╝       │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             │
││                                                                             █
└└────────────────────────────────────────────────────────────────────────────█┘
Alt-X Exit F10 Menu
)");
  });
  session.resize(200, 60);
  session.then([&] {
    expectLayout(200, 60, "back at 200 x 60", "");
    EXPECT_EQ(screenBytes(session.console), before);
    // The dialog still takes keys where it now is.
    session.console.pushKeys({kEsc});
  });
  session.then([&] {
    auto* file = dynamic_cast<FileWindow*>(b);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(lineTexts(*file), (std::vector<std::string>{"new first", "second", ""}));
  });
  session.run({scratch.path("a.txt"), scratch.path("b.txt")});
  closeOpenWindows();
}

// With the menu pulled down and the clock on, a resize closes the box and
// opens it again over the windows at their new places; the clock moves to
// the new right end of the bar.
TEST(ScreenSizeTest, AResizeWithTheMenuOpenReopensItsBox) {
  ScreenSession session(120, 40);
  session.then([&] {
    session.console.clock = 86400 * 365;
    command(cmNew);
    command(cmDateTime);
  });
  session.keys({kF10, kDown});
  session.then([&] { ASSERT_NE(windowRing.currentMenuBox, nullptr); });
  session.resize(90, 30);
  session.then([&] {
    ASSERT_NE(windowRing.currentMenuBox, nullptr);
    EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{0, 1, 89, 28}));
    const MenuBox* box = windowRing.currentMenuBox;
    const uint8_t side = session.console.characterAt(box->x1, box->y1 + 1);
    EXPECT_TRUE(side == 0xBA || side == 0xB3) << int(side);
    EXPECT_EQ(windowRing.clock->column, 90 - kClockWidth);
    windowRing.clock->update();
    EXPECT_EQ(session.console.rowText(0)[89 - kClockWidth], ' ');
    EXPECT_NE(session.console.rowText(0)[90 - kClockWidth], ' ');
    session.console.pushKeys({kEsc, kEsc});
  });
  session.run();
  closeOpenWindows();
}

// A resize while a shell command runs takes effect once the application's
// screen is back: the user screen is never relaid out as if it were the
// application's.
TEST(ScreenSizeTest, AResizeDuringAShellCommandWaitsForTheApplicationsScreen) {
  ScratchDirectory scratch;
  scratch.write("a.txt", "alpha\r\n");
  ScreenSession session;
  session.console.duringCommand = [&] { session.console.resizeTerminal(100, 30); };
  session.then([&] { command(cmShellCommand); });
  session.then([&] { session.console.pushText("true"); });
  session.keys({kEnter});
  session.then([&] {
    ASSERT_EQ(session.console.commandsRun.size(), 1u);
    EXPECT_FALSE(session.console.onUserScreen);
    EXPECT_EQ(screenWidth(), 100);
    expectFrameOfTheScreen(session.console, "after the command");
    EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{0, 1, 99, 28}));
    expectScreen(session.console, ScreenArea{0, 0, 7, 2}, R"(
  │><│
╔═(≈)═══
║alpha
)");
    expectScreen(session.console, ScreenArea{96, 26, 99, 28}, R"(
   ║
   █
══█┘
)");
  });
  session.run({scratch.path("a.txt")});
  closeOpenWindows();
}

// A window away from the edges moves only as far as it must to stay inside;
// a zoomed window fills the new desktop, and unzoomed it takes its own
// rectangle, which followed the edges it touched.
TEST(ScreenSizeTest, WindowsStayInsideAndAZoomedWindowFillsTheNewDesktop) {
  ScreenSession session(120, 40);
  Window* small = nullptr;
  Window* zoomed = nullptr;
  session.then([&] { command(cmNew); });
  session.then([&] {
    small = windowRing.currentWindow;
    dynamic_cast<FileWindow*>(small)->moveResize(90, 10, 115, 20);
    command(cmNew);
  });
  session.then([&] {
    zoomed = windowRing.currentWindow;
    EXPECT_EQ(boundsOf(zoomed), (Rect{1, 2, 119, 38}));
    command(cmZoom);
  });
  session.resize(90, 30);
  session.then([&] {
    EXPECT_EQ(boundsOf(small), (Rect{64, 10, 89, 20}));
    EXPECT_EQ(boundsOf(zoomed), (Rect{0, 1, 89, 28}));
    EXPECT_EQ(session.console.characterAt(89, 28), kGripCorner);
    command(cmZoom);
  });
  session.then([&] { EXPECT_EQ(boundsOf(zoomed), (Rect{1, 2, 89, 28})); });
  session.run();
  closeOpenWindows();
}

// A resize while the error box waits for its key takes effect when the key
// has closed the box.
TEST(ScreenSizeTest, AResizeDuringTheErrorBoxTakesEffectAfterIt) {
  ScreenSession session;
  session.then([&] {
    command(cmNew);
    postOrDrop(evError, 0, "Something went wrong");
  });
  session.then([&] {
    EXPECT_NE(session.console.rowText(statusRow()).find("PRESS ANY KEY"), std::string::npos);
    session.console.resizeTerminal(120, 40);
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    EXPECT_EQ(screenWidth(), 120);
    expectFrameOfTheScreen(session.console, "after the box");
    EXPECT_EQ(boundsOf(windowRing.currentWindow), (Rect{0, 1, 119, 38}));
    for (int row = 1; row < 39; ++row) {
      EXPECT_EQ(session.console.rowText(row).find("Something"), std::string::npos) << "row " << row;
    }
  });
  session.run();
  closeOpenWindows();
}

// The file dialog moves with the screen's centre, its list and path field
// with it: the bar and typing show at the new places.
TEST(ScreenSizeTest, TheFileDialogMovesWithItsListAndField) {
  ScratchDirectory scratch;
  scratch.write("one.txt", "1\r\n");
  scratch.write("two.txt", "2\r\n");
  ScreenSession session(200, 60);
  session.then([&] { openFileDialog(" Open File ", scratch.path("*.txt").c_str(), {}); });
  session.resize(100, 30);
  session.then([&] {
    ASSERT_EQ(windowRing.currentWindow, windowRing.fileDialog);
    const int dx = 10, dy = 2;
    EXPECT_EQ(boundsOf(windowRing.fileDialog), (Rect{dx + 27, dy + 3, dx + 53, dy + 20}));
    EXPECT_EQ(windowRing.fileDialog->list.x1, dx + 28);
    EXPECT_EQ(windowRing.fileDialog->list.y1, dy + 7);
    EXPECT_EQ(windowRing.fileDialog->pathField.y1, dy + 5);
    // The box and its parts moved together, over the desktop's pattern.
    expectScreen(session.console, ScreenArea{dx + 26, dy + 2, dx + 54, dy + 21}, scratch.shown(R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒╔═(≈)═══ Open File ═══════╗▒
▒║Path                     ║▒
▒║/tmp/tiva-scratch-XXXXXX/║▒
▒║Files                    ║▒
▒║ one.txt               3 ║▒
▒║ two.txt               3 ║▒
▒║/.                       ║▒
▒║/..                      ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║/tmp...a-scratch-XXXXXX  ║▒
▒╚═════════════════════════╝▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
)"),
                 R"(
ppppppppppppppppppppppppppppp
pfflxlffffffffffffffffffffffp
pfttpttttttttttttttttttttttfp
pfiiiiiiiiiiiiiiiiiiiiiiiiifp
pfpttttttttttttttttttttttttfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pfnnnnnnnnnnnnnnnnnnnnnnnnnfp
pftttttttttttttttttttttttttfp
pfffffffffffffffffffffffffffp
ppppppppppppppppppppppppppppp
)",
                 {{'p', 0x71}, {'f', 0x34}, {'l', 0x1A}, {'x', 0x1C}, {'t', 0x30}, {'i', 0x70}, {'n', 0x1F}});
    session.console.pushKeys({kHome});
    session.console.pushText("x");
  });
  session.then([&] {
    EXPECT_EQ(session.console.rowText(2 + 5).substr(10 + 28, 1), "x");
    session.console.pushKey(kEsc);
  });
  session.run();
  closeOpenWindows();
}

// At 80 columns every hint is exactly its classic text; a wider screen adds
// after it the newcomer's keys it lacks, in its own style, and drops the
// ones that would not fit whole. Long work's share follows what is shown.
TEST(ScreenSizeTest, AWideStatusLineAddsTheKeysANewcomerLooksFor) {
  const std::string edit = "F10 Menu Alt-F3 Close Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More ^Z Undo";
  const std::string menu = "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu";
  struct Case {
    int columns;
    std::string editRow, menuRow;
  } cases[] = {
      {80, edit, menu},
      {200, edit + " F1 Help F2 Save F3 Open Alt-X Exit", menu + " F1 Help"},
      {100, edit + " F1 Help F2 Save", menu + " F1 Help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns");
    ScratchDirectory scratch;
    scratch.write("a.txt", "alpha\r\n");
    ScreenSession session(c.columns, 25);
    auto statusShown = [&] {
      std::string row = session.console.rowText(statusRow());
      return row.substr(0, row.find_last_not_of(' ') + 1);
    };
    session.then([&] {
      EXPECT_EQ(statusShown(), c.editRow);
      if (c.columns == 200) {
        // A key's name in the bar's red, its label in the line's own colour.
        const int f1 = static_cast<int>(edit.size()) + 1;
        EXPECT_EQ(session.console.attributeAt(f1, statusRow()), 0x74);
        EXPECT_EQ(session.console.attributeAt(f1 + 2, statusRow()), 0x70);
        showStatusProgress(42);
        EXPECT_EQ(statusShown(), c.editRow + " 42%");
      }
      session.console.pushKey(kAltF3);
    });
    // The last window closed, the menu comes up.
    session.then([&] { EXPECT_EQ(statusShown(), c.menuRow); });
    runKeepingBannerOff(session, {"a.txt"});
  }
}
