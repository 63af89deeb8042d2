#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "windows/Window.h"

namespace {

// A window's text as written, its cursor and its block.
struct Shot {
  std::string bytes;
  int line, column;
  int beginLine, beginColumn, endLine, endColumn;
  bool operator==(const Shot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shot& s) {
  out << "bytes \"";
  for (char c : s.bytes) out << (c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c));
  return out << "\" cursor (" << s.line << ", " << s.column << ") block (" << s.beginLine << ", "
             << s.beginColumn << ")-(" << s.endLine << ", " << s.endColumn << ")";
}

Shot shot(EditWindow& w) {
  return {savedText(w),
          w.lineNumber,
          static_cast<int>(w.column),
          w.blockBegin ? w.lineNumberOf(w.blockBegin) : -1,
          static_cast<int>(w.beginColumn),
          w.blockEnd ? w.lineNumberOf(w.blockEnd) : -1,
          static_cast<int>(w.endColumn)};
}

// One step of a command: text typed, then keys; the next step waits until
// the program has taken them (a dialog opened, a question asked).
struct Step {
  std::string text;
  std::vector<uint16_t> keys;
};

uint16_t key(char c) { return printableKey(static_cast<uint8_t>(c)); }

// A CR LF text with one line ending in LF, and a last line ending in nothing.
constexpr char kText[] = "alpha beta\r\ngamma\ndelta\r\n  epsilon";

class UndoSessionTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    if (HasFatalFailure()) return;
    write("INC.TXT", "inc1\ninc2\n");
  }

  std::string read(const std::string& name) {
    std::ifstream in(dir.path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static EditWindow& window() { return *dynamic_cast<EditWindow*>(windowRing.currentWindow); }
  // The current edit window's shot; an empty one when no edit window is
  // current (a dialog left open).
  static Shot now() {
    auto* w = dynamic_cast<EditWindow*>(windowRing.currentWindow);
    if (w == nullptr) {
      ADD_FAILURE() << "no edit window is current";
      return {};
    }
    return shot(*w);
  }

  int run(ScreenSession& s, const std::vector<std::string>& arguments) {
    return runKeepingBannerOff(s, arguments);
  }
};

// Every kind of change, made, undone and redone: undo gives back the bytes
// (line ends too), the cursor and the block as they were before it, redo
// those after it, each in one step.
TEST_F(UndoSessionTest, EveryCommandIsUndoneAndRedoneInOneStep) {
  const std::vector<uint16_t> markFirstThree = {kCtrlB, key('b'), kRight, kRight, kRight, kCtrlB, key('e')};
  const std::vector<uint16_t> markTwoLines = {kCtrlB, key('b'), kDown, kDown, kCtrlB, key('e')};
  auto then = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* name;
    std::vector<uint16_t> setup;
    std::vector<Step> command;
    bool cursorKept;  // a search moves the cursor before the change
  } cases[] = {
      {"a typed run", {kRight}, {{"xyz", {}}}, true},
      {"a typed run in typeover", {kIns, kRight}, {{"xyz", {}}}, true},
      {"a run of Backspace", {kEnd}, {{"", {kBackspace, kBackspace, kBackspace}}}, true},
      {"a run of Del", {}, {{"", {kDel, kDel}}}, true},
      {"Enter", {kRight, kRight}, {{"", {kEnter}}}, true},
      {"Enter at the end of the text", {kCtrlEnd}, {{"", {kEnter}}}, true},
      {"a join by Del", {kEnd}, {{"", {kDel}}}, true},
      {"a join by Backspace", {kDown, kDown}, {{"", {kBackspace}}}, true},
      {"the final line end taken off", {kCtrlEnd, kEnter}, {{"", {kBackspace}}}, true},
      {"a deleted line", {kDown}, {{"", {kCtrlK}}}, true},
      {"the last line deleted", {kCtrlEnd}, {{"", {kCtrlK}}}, true},
      {"a restored line", {kDown, kCtrlK}, {{"", {kCtrlU}}}, true},
      {"a block copied", then(markFirstThree, {kDown}), {{"", {kCtrlB, key('c')}}}, true},
      {"a block moved", then(markFirstThree, {kDown, kEnd}), {{"", {kCtrlB, key('v')}}}, true},
      {"a block moved along its line",
       {kRight, kCtrlB, key('b'), kRight, kRight, kCtrlB, key('e'), kRight, kRight},
       {{"", {kCtrlB, key('v')}}},
       true},
      {"a block deleted", markTwoLines, {{"", {kCtrlB, key('d')}}}, true},
      {"a block indented", then(markTwoLines, {kDown}), {{"", {kCtrlB, key('i')}}}, true},
      {"a block unindented",
       {kDown, kDown, kDown, kCtrlB, key('b'), kEnd, kCtrlB, key('e')},
       {{"", {kCtrlB, key('u')}}},
       true},
      {"a block cut", markTwoLines, {{"", {kCtrlB, key('k')}}}, true},
      {"a paste", then(markFirstThree, {kCtrlB, key('t'), kDown, kDown}), {{"", {kCtrlB, key('g')}}}, true},
      {"an include", {kDown}, {{"", {kCtrlT, key('i')}}, {"INC.TXT", {kEnter}}}, true},
      {"a confirmed replacement",
       {},
       {{"", {kCtrlT, key('r')}}, {"a", {kTab}}, {"A", {kEnter}}, {"", {key('y')}}, {"", {key('c')}}},
       false},
      {"a replace-all",
       {},
       {{"", {kCtrlT, key('r')}}, {"a", {kTab}}, {"AA", {kTab, kDown, kDown, kDown, kDown, kSpace, kEnter}}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory here;
    ASSERT_EQ(chdir(here.root.c_str()), 0);
    std::ofstream(here.path("T.TXT"), std::ios::binary) << kText;
    std::ofstream(here.path("INC.TXT"), std::ios::binary) << "inc1\ninc2\n";
    ScreenSession s;
    Shot before, after;
    s.then([&] {
      for (uint16_t k : c.setup) s.console.pushKey(k);
    });
    s.then([&] { before = now(); });
    for (const Step& step : c.command) {
      s.then([&s, step] {
        s.console.pushText(step.text);
        for (uint16_t k : step.keys) s.console.pushKey(k);
      });
    }
    s.then([&] {
      after = now();
      EXPECT_NE(after.bytes, before.bytes) << "the command changed nothing";
      s.console.pushKey(kCtrlZ);
    });
    s.then([&] {
      Shot undone = now();
      if (!c.cursorKept) {
        undone.line = before.line;
        undone.column = before.column;
      }
      EXPECT_EQ(undone, before) << "after Ctrl-Z";
      s.console.pushKey(kCtrlY);
    });
    s.then([&] {
      EXPECT_EQ(now(), after) << "after Ctrl-Y";
      // A setup that changed the text is undone too.
      s.console.pushKeys({kCtrlZ, kCtrlZ, kCtrlZ, kAltX});
    });
    // Undone to the text as read, the window closes without a question.
    EXPECT_EQ(run(s, {"T.TXT"}), 0);
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    std::ifstream in(here.path("T.TXT"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kText);
    ASSERT_EQ(chdir(dir.root.c_str()), 0);
  }
}

// A typed run ends at a cursor move or at another command: each part is
// undone on its own, newest first.
TEST_F(UndoSessionTest, TypedRunsEndAtAMoveOrAnotherCommand) {
  write("RUN.TXT", "one\ntwo\n");
  ScreenSession s;
  std::vector<std::string> seen;
  auto look = [&] { seen.push_back(savedText(window())); };
  s.then([&] {
    s.console.pushText("ab");
    s.console.pushKeys({kRight});
    s.console.pushText("cd");
    s.console.pushKeys({kDown, kEnd});
    s.console.pushText("ef");
    s.console.pushKeys({kBackspace, kBackspace, kBackspace});
    s.console.pushText("gh");
  });
  for (int i = 0; i < 6; ++i) {
    s.then([&] {
      look();
      s.console.pushKey(kCtrlZ);
    });
  }
  s.then([&] {
    look();
    s.console.pushKeys({kAltX});
  });
  EXPECT_EQ(run(s, {"RUN.TXT"}), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"abocdne\ntwgh\n", "abocdne\ntw\n", "abocdne\ntwoef\n",
                                            "abocdne\ntwo\n", "abone\ntwo\n", "one\ntwo\n", "one\ntwo\n"}));
}

// A change after an undo drops what could have been redone; a save keeps
// the history, and undoing or redoing back to the saved text leaves the
// window unchanged (no question when it closes).
TEST_F(UndoSessionTest, TheSavePointAndTheRedoDroppedByANewChange) {
  write("SAVE.TXT", "text\n");
  ScreenSession s;
  s.then([&] { s.console.pushKeys({key('a'), kEnter, key('b'), kF2, kCtrlZ}); });
  s.then([&] {
    auto& w = dynamic_cast<FileWindow&>(window());
    EXPECT_EQ(savedText(w), "a\ntext\n");
    EXPECT_EQ(w.modified, 1) << "undone past the save";
    s.console.pushKey(kCtrlY);
  });
  s.then([&] {
    auto& w = dynamic_cast<FileWindow&>(window());
    EXPECT_EQ(w.modified, 0) << "redone to the save";
    s.console.pushKeys({kCtrlZ, kCtrlZ, key('c')});
  });
  s.then([&] {
    auto& w = dynamic_cast<FileWindow&>(window());
    EXPECT_EQ(savedText(w), "actext\n");
    s.console.pushKey(kCtrlY);
  });
  s.then([&] {
    auto& w = dynamic_cast<FileWindow&>(window());
    EXPECT_EQ(savedText(w), "actext\n") << "nothing is left to redo";
    EXPECT_EQ(w.modified, 1);
    // Back to the text as read: not the saved one, so Alt-X asks.
    s.console.pushKeys({kCtrlZ, kCtrlZ, kAltX});
  });
  s.then([&] {
    EXPECT_NE(windowRing.currentWindow, nullptr);
    s.console.pushKey(key('n'));
  });
  EXPECT_EQ(run(s, {"SAVE.TXT"}), 0);
  EXPECT_EQ(read("SAVE.TXT"), "a\nbtext\n");
}

// The clipboard keeps one history, with what a cut put there: undone in the
// clipboard window, the cut text leaves it; the window cut from keeps its
// own history.
TEST_F(UndoSessionTest, TheClipboardWindowUndoesWhatACutPutThere) {
  write("CUT.TXT", "keep\ncut me\n");
  ScreenSession s;
  s.then([&] {
    s.console.pushKeys({kDown, kCtrlB, key('b'), kEnd, kCtrlB, key('e'), kCtrlB, key('k')});
    s.console.pushKeys({kAltE, key('i')});
  });
  s.then([&] {
    EditWindow& board = window();
    ASSERT_EQ(&board, clipboardWindow());
    EXPECT_EQ(lineTexts(board), (std::vector<std::string>{"cut me"}));
    s.console.pushKey(kCtrlZ);
  });
  s.then([&] {
    EXPECT_EQ(lineTexts(window()), (std::vector<std::string>{""}));
    s.console.pushKeys({kCtrlY});
  });
  s.then([&] {
    EXPECT_EQ(lineTexts(window()), (std::vector<std::string>{"cut me"}));
    // Typed into the clipboard and undone.
    s.console.pushText("xy");
    s.console.pushKey(kCtrlZ);
  });
  s.then([&] {
    EXPECT_EQ(lineTexts(window()), (std::vector<std::string>{"cut me"}));
    s.console.pushKeys({kAltF3, kCtrlZ});
  });
  s.then([&] {
    EXPECT_EQ(savedText(window()), "keep\ncut me\n");
    s.console.pushKey(kAltX);
  });
  EXPECT_EQ(run(s, {"CUT.TXT"}), 0);
}

// Undo and Redo in the Edit menu do what Ctrl-Z and Ctrl-Y do.
TEST_F(UndoSessionTest, TheEditMenuUndoesAndRedoes) {
  write("MENU.TXT", "m\n");
  ScreenSession s;
  s.then([&] { s.console.pushKeys({key('x'), kAltE, key('u')}); });
  s.then([&] {
    EXPECT_EQ(savedText(window()), "m\n");
    s.console.pushKeys({kAltE, key('r')});
  });
  s.then([&] {
    EXPECT_EQ(savedText(window()), "xm\n");
    s.console.pushKeys({kAltX, key('n')});
  });
  EXPECT_EQ(run(s, {"MENU.TXT"}), 0);
}

// Undo brings back the first shown line with the cursor, where the view
// still shows the cursor from there; a view of another size keeps the
// cursor in sight.
TEST_F(UndoSessionTest, UndoBringsBackTheScrollPositionWithTheCursor) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  write("LONG.TXT", text);
  ScreenSession s;
  int top = -1;
  s.then([&] {
    for (int i = 0; i < 120; ++i) s.console.pushKey(kDown);
    // The cursor in the middle of the view, away from the row that a
    // scroll to it would give it.
    for (int i = 0; i < 10; ++i) s.console.pushKey(kUp);
  });
  s.then([&] {
    EditWindow& w = window();
    top = w.lineNumberOf(w.top);
    ASSERT_GT(top, 0);
    s.console.pushKeys({kCtrlK, kCtrlHome, kCtrlZ});
  });
  s.then([&] {
    EditWindow& w = window();
    EXPECT_EQ(w.lineNumber, 110);
    EXPECT_EQ(w.lineNumberOf(w.top), top);
    EXPECT_EQ(savedText(w), text);
    s.console.pushKeys({kAltX});
  });
  EXPECT_EQ(run(s, {"LONG.TXT"}), 0);
}

}  // namespace
