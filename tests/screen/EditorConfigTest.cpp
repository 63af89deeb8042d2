#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "editwin/FileWindow.h"
#include "platform/KeyWords.h"

namespace {

// Sessions on files of a scratch tree whose .editorconfig is the root one,
// so that nothing above the tree counts.
class EditorConfigTest : public InScratchDirectory {
 protected:
  void rules(const std::string& sections) { dir.write(".editorconfig", "root = true\n" + sections); }
  int run(const std::vector<std::string>& arguments) { return runWithoutBanner(session, arguments); }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  MemoryConsole& screen() { return session.console; }
  FileWindow* window() { return dynamic_cast<FileWindow*>(windowRing.currentWindow); }
  // The window's interior row (0 for the first), without trailing blanks.
  std::string textRow(int line) {
    Window* w = windowRing.currentWindow;
    if (!w) return "<no window>";
    return trimmed(screen().rowText(w->y1 + 1 + line).substr(w->x1 + 1, w->x2 - w->x1 - 1));
  }
  bool shows(const std::string& text) {
    for (int y = 0; y < screenHeight(); ++y) {
      if (screen().rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }

  ScreenSession session;
};

TEST_F(EditorConfigTest, ATabWidthOfFourDrawsAndCountsATabAsFourCells) {
  rules("[*.c]\ntab_width = 4\n");
  write("t.c", "\tx\n\t\ty\n");
  write("T.TXT", "\tx\n");
  then([&] {
    EXPECT_EQ(textRow(0), "    x");
    EXPECT_EQ(textRow(1), "        y");
    screen().pushKeys({kEnd});
  });
  then([&] {
    EXPECT_EQ(window()->column, 5);
    EXPECT_TRUE(shows("(00001::005)"));
    screen().pushKeys({kF6});
  });
  // Another name, other rules: the tab stays eight cells there.
  then([&] {
    EXPECT_EQ(textRow(0), "        x");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"T.TXT", "t.c"}), 0);
}

// Tab types blanks to the next indent stop, Ctrl-B I and U shift a block by
// one indent, and F1 lists the settings the window follows.
TEST_F(EditorConfigTest, IndentStyleSpaceMakesTabTypeBlanksToTheNextStop) {
  rules("[*.py]\nindent_style = space\nindent_size = 4\n");
  write("s.py", "ab\ncd\n");
  then([&] { screen().pushKeys({kEnd, kTab, printableKey('x'), kTab, printableKey('y')}); });
  then([&] {
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"ab  x   y", "cd", ""}));
    screen().pushKeys({kCtrlHome, kCtrlB, printableKey('b'), kDown, kDown, kCtrlB, printableKey('e')});
  });
  then([&] { screen().pushKeys({kCtrlB, printableKey('i')}); });
  then([&] {
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"    ab  x   y", "    cd", ""}));
    screen().pushKeys({kCtrlB, printableKey('u'), kCtrlB, printableKey('u')});
  });
  then([&] {
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"ab  x   y", "cd", ""}));
    screen().pushKey(kF1);
  });
  then([&] {
    EXPECT_TRUE(shows("From .editorconfig:"));
    EXPECT_TRUE(shows("  indent_style = space"));
    EXPECT_TRUE(shows("  indent_size = 4"));
    EXPECT_TRUE(shows("  tab_width = 4")) << "the format's default: the indent size";
    screen().pushKeys({kEsc, kF2, kAltX});
  });
  EXPECT_EQ(run({"s.py"}), 0);
  EXPECT_EQ(dir.read("s.py"), "ab  x   y\ncd\n");
}

TEST_F(EditorConfigTest, EndOfLineCrLfGivesANewFileCrLfLineEnds) {
  rules("[*]\nend_of_line = crlf\n");
  write("OLD.TXT", "one\ntwo\n");
  then([&] {
    screen().pushText("a");
    screen().pushKey(kEnter);
    screen().pushText("b");
    screen().pushKeys({kF2, kF6});
  });
  // A file's own line ends stay.
  then([&] { screen().pushKeys({kEnter, kF2, kAltX}); });
  EXPECT_EQ(run({"OLD.TXT", "NEW.TXT"}), 0);
  EXPECT_EQ(dir.read("NEW.TXT"), "a\r\nb");
  EXPECT_EQ(dir.read("OLD.TXT"), "\none\ntwo\n");
}

// Trimmed, and ended with a line end, at the save and only where the rules
// say so; one Ctrl-Z takes both back, and the window is then changed.
TEST_F(EditorConfigTest, TrailingBlanksGoAtTheSaveOnlyWhereTheRulesAskForIt) {
  rules(
      "[W.TXT]\ntrim_trailing_whitespace = true\ninsert_final_newline = true\n"
      "[K.TXT]\ntrim_trailing_whitespace = false\ninsert_final_newline = false\n");
  const std::string text = "a  \nb\t \r\n \t\nlast ";
  write("W.TXT", text);
  write("K.TXT", text);
  write("N.TXT", text);
  then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"a  ", "b\t ", " \t", "last "}))
        << "nothing changes before the save";
    screen().pushKeys({printableKey('x'), kBackspace, kF2});
  });
  then([&] {
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"a", "b", "", "last", ""}));
    EXPECT_EQ(window()->modified, 0);
    screen().pushKey(kCtrlZ);
  });
  then([&] {
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"a  ", "b\t ", " \t", "last "}));
    EXPECT_EQ(window()->modified, 1);
    screen().pushKey(kCtrlY);
  });
  then([&] {
    EXPECT_EQ(window()->modified, 0);
    for (int i = 0; i < 2; ++i) screen().pushKeys({kF6, printableKey('x'), kBackspace, kF2});
  });
  then([&] { screen().pushKey(kAltX); });
  EXPECT_EQ(run({"K.TXT", "N.TXT", "W.TXT"}), 0);
  EXPECT_EQ(dir.read("W.TXT"), "a\nb\r\n\nlast\n");
  EXPECT_EQ(dir.read("K.TXT"), text);
  EXPECT_EQ(dir.read("N.TXT"), text);
}

TEST_F(EditorConfigTest, ABrokenFileIsIgnoredWithAMessageAndTheFileOpens) {
  rules("[*\nindent_style = space\n");
  write("B.TXT", "kept\n");
  then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(shows("Ignored a broken .editorconfig (line 2)"));
    EXPECT_EQ(textRow(0), "kept");
    screen().pushKeys({kTab, kF2, kAltX});
  });
  EXPECT_EQ(run({"B.TXT"}), 0);
  EXPECT_EQ(dir.read("B.TXT"), "\tkept\n");
}

// charset = utf-8 makes a text of plain ASCII a UTF-8 one; a PC text stays
// one.
TEST_F(EditorConfigTest, CharsetUtf8MakesAnAsciiTextUtf8) {
  rules("[*]\ncharset = utf-8\n");
  write("A.TXT", "plain\n");
  write("P.TXT", "box \xC4\xC4 \xB3\n");
  then([&] {
    EXPECT_EQ(window()->charSet, CharSet::kPc);
    screen().pushKey(kF6);
  });
  then([&] {
    EXPECT_EQ(window()->charSet, CharSet::kUtf8);
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"A.TXT", "P.TXT"}), 0);
}

// Without any .editorconfig every byte is written as it was read and a tab
// is eight cells. An .editorconfig above the scratch tree would count, so
// the test needs none to be there.
TEST_F(EditorConfigTest, WithoutAnyEditorConfigEveryByteStaysAsItWas) {
  for (const char* above : {"/tmp/.editorconfig", "/.editorconfig"}) {
    if (access(above, F_OK) == 0) GTEST_SKIP() << above << " exists and would count";
  }
  const std::string text = "\tx  \r\nlast \t";
  write("F.TXT", text);
  then([&] {
    EXPECT_EQ(textRow(0), "        x");
    EXPECT_EQ(window()->settingsHelp(), nullptr);
    screen().pushKeys({printableKey('x'), kBackspace, kF2, kCtrlN, kAltX});
  });
  EXPECT_EQ(run({"F.TXT"}), 0);
  EXPECT_EQ(dir.read("F.TXT"), text);
}

}  // namespace
