#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "OpenWindows.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "editwin/FileWindow.h"
#include "platform/KeyWords.h"
#include "syntax/SyntaxSet.h"
#include "view/SyntaxColouring.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

std::string sourceDir() {
  const char* dir = std::getenv("TIVA_TEST_SOURCE_DIR");
  return dir ? dir : ".";
}

// The active edit window's own colour and the colours of TIVA's own rules
// over it.
constexpr Shade kPlain{'.', 0x03};
const Legend kColours = {kPlain,      {'C', 0x0B}, {'G', 0x0A}, {'W', 0x0F}, {'Y', 0x0E},
                         {'M', 0x0D}, {'R', 0x0C}, {'T', 0x30}, {'r', 0x74}, {'B', 0x70},
                         {'Z', 0x4E}, {'w', 0x43}, {'c', 0x02}};
// The text of a window on the whole desktop (its frame around it).
constexpr int kLeft = 1;
constexpr int kTop = 2;

// The program's files shown by a file window on the in-memory console,
// coloured by TIVA's own rule files.
template <class Base>
class SyntaxFixture : public Base, public ScratchDirectory {
 protected:
  void SetUp() override {
    Base::SetUp();
    windowRing.reset();
    statusLine.reset();
    setStatusText("base");
    rules.loadDirectories({sourceDir() + "/syntax"});
    ASSERT_EQ(rules.failureCount(), 0) << rules.failure(0);
    setSyntaxRules(&rules);
  }

  void TearDown() override {
    closeOpenWindows();
    EXPECT_EQ(windowRing.editWindowList, nullptr);
    setSyntaxRules(nullptr);
    windowRing.reset();
    Base::TearDown();
  }

  // A window showing a new file of that name and those lines.
  FileWindow* open(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    write(name, bytes);
    auto* w = new FileWindow;
    EXPECT_TRUE(w->loadFile(path(name).c_str()));
    settle();
    return w;
  }

  void settle() {
    for (int i = 0; i < 500 && pendingEvents() > 0; ++i) this->pass();
  }
  void key(uint16_t word) {
    postOrDrop(evKey, word, uintptr_t{0});
    settle();
  }
  void type(const std::string& text) {
    for (unsigned char c : text) key(printableKey(c));
  }
  // The rows of the text from the window's first, width cells each.
  ::testing::AssertionResult shows(int rows, int width, const std::string& characters,
                                   const std::string& shades) {
    return showsFrom(0, rows, width, characters, shades);
  }
  // The same from the text's row `from`.
  ::testing::AssertionResult showsFrom(int from, int rows, int width, const std::string& characters,
                                       const std::string& shades) {
    return screenIs(this->console, ScreenArea{kLeft, kTop + from, kLeft + width - 1, kTop + from + rows - 1},
                    characters, shades, kColours);
  }

  SyntaxSet rules;
};

using SyntaxColourTest = SyntaxFixture<ConsoleFixture>;
using MonochromeSyntaxColourTest = SyntaxFixture<MonochromeConsoleFixture>;

TEST_F(SyntaxColourTest, CTakesTheColoursOfItsRulesCellByCell) {
  open("colours.c", {
                        "#include <stdio.h>",
                        "#define TWICE(x) \\",
                        "  ((x) * 2)",
                        "/* A comment over",
                        "   int lines */ int n = 42;",
                        "// for if \"x\"",
                        "int main(void) {",
                        "  char* s = \"say \\\"hi\\\"\";",
                        "  return 'q' + s[0]; // done",
                        "}",
                    });
  EXPECT_TRUE(shows(10, 30,
                    R"(
#include <stdio.h>
#define TWICE(x) \
  ((x) * 2)
/* A comment over
   int lines */ int n = 42;
// for if "x"
int main(void) {
  char* s = "say \"hi\"";
  return 'q' + s[0]; // done
}
)",
                    R"(
MMMMMMMMYYYYYYYYYY............
MMMMMMMMMMMMMMMMMM............
MMMMMMMMMMM...................
ccccccccccccccccc.............
ccccccccccccccc.GGG.....CC....
ccccccccccccc.................
GGG......GGGG.................
..GGGG......YYYYYYYYYYYY......
..WWWWWW.YYY.....C...ccccccc..
..............................
)"));
}

// Each language's lines, as a window shows them, and their colours.
TEST_F(SyntaxColourTest, EachLanguageTakesItsColours) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* shades;
  } cases[] = {
      {"tool.py",
       {"def f(x):", "    s = \"\"\"two", "    if lines\"\"\" # not", "    return None  # done"},
       R"(
WWW.......................
........YYYYYY............
YYYYYYYYYYYYYYYcccccc.....
....WWWWWW.CCCC.ccccccc...
)"},
      {"run.sh",
       {"#!/bin/sh", "for f in *.c; do", "  echo \"$f\" 'x'  # it", "done"},
       R"(
ccccccccc.................
WWW...WW......WW..........
..GGGG.YCCY.YYY.ccccc.....
WWWW......................
)"},
      {"notes.md",
       {"# Title", "- an *item* and `code`", "```", "for x", "```"},
       R"(
WWWWWWW...................
GG...CCCCCC.....YYYYYY....
YYY.......................
YYYYY.....................
YYY.......................
)"},
      {"fix.diff",
       {"--- a/x.c", "+++ b/x.c", "@@ -1,2 +1,2 @@", "-old", "+new", " same"},
       R"(
WWWWWWWWW.................
WWWWWWWWW.................
CCCCCCCCCCCCCCC...........
RRRR......................
GGGG......................
..........................
)"},
  };
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    FileWindow* w = open(sample.name, sample.lines);
    std::string characters;
    for (const std::string& line : sample.lines) characters += line + "\n";
    EXPECT_TRUE(shows(static_cast<int>(sample.lines.size()), 26, characters, sample.shades));
    w->close();
    delete w;
  }
}

TEST_F(SyntaxColourTest, ATextFileAndAFileOfNoKnownTypeStayPlain) {
  for (const char* name : {"notes.txt", "data.xyz", "README"}) {
    SCOPED_TRACE(name);
    FileWindow* w = open(name, {"int main(void) {", "  return \"x\"; // if"});
    EXPECT_EQ(w->syntaxColouring.syntax(), nullptr);
    EXPECT_TRUE(shows(2, 22, "int main(void) {\n  return \"x\"; // if\n",
                      "......................\n......................\n"));
    w->close();
    delete w;
  }
}

// Lines of a C text: "int v;" each, but for those given.
std::vector<std::string> cLines(int count, std::initializer_list<std::pair<int, const char*>> others = {}) {
  std::vector<std::string> lines(static_cast<size_t>(count), "int v;");
  for (const auto& [at, text] : others) lines[static_cast<size_t>(at)] = text;
  return lines;
}

TEST_F(SyntaxColourTest, AnOpenedCommentColoursTheLinesBelowAndClosingItGivesThemBack) {
  FileWindow* w = open("edit.c", cLines(200, {{100, "*/ int w;"}}));
  const char* coloured = "GGG...\nGGG...\nGGG...\n";
  EXPECT_TRUE(shows(3, 6, "int v;\nint v;\nint v;\n", coloured));
  for (int i = 0; i < 10; ++i) key(kDown);
  // A / alone opens nothing: the line's end state is as before, and no
  // line below is looked at.
  int64_t before = w->syntaxColouring.scanned();
  type("/");
  EXPECT_EQ(w->syntaxColouring.scanned() - before, 0);
  // The comment runs to the */ 90 lines below: those lines, and no more,
  // are walked.
  before = w->syntaxColouring.scanned();
  type("*");
  EXPECT_EQ(w->syntaxColouring.scanned() - before, 90);
  EXPECT_TRUE(showsFrom(9, 4, 9, "int v;\n/*int v;\nint v;\nint v;\n",
                        "GGG......\ncccccccc.\ncccccc...\ncccccc...\n"));
  // Paged down to the */, the comment ends there.
  for (int i = 0; i < 4; ++i) key(kPgDn);
  EXPECT_TRUE(showsFrom(19, 2, 9, "int v;\n*/ int w;\n", "cccccc...\ncc.GGG...\n"));
  // Closed again, the lines take their colours back, and the walk ends
  // where the states agree again.
  key(kCtrlHome);
  for (int i = 0; i < 10; ++i) key(kDown);
  key(kRight);
  key(kRight);
  before = w->syntaxColouring.scanned();
  key(kBackspace);
  EXPECT_EQ(w->syntaxColouring.scanned() - before, 90);
  EXPECT_TRUE(showsFrom(9, 4, 9, "int v;\n/int v;\nint v;\nint v;\n",
                        "GGG......\n.GGG.....\nGGG......\nGGG......\n"));
}

TEST_F(SyntaxColourTest, AFarJumpFindsTheStatesOnTheWay) {
  FileWindow* w = open("far.c", cLines(3000));
  // Left open, the comment reaches further than an edit follows it.
  type("/*");
  key(kCtrlT);
  key(printableKey('b'));
  EXPECT_TRUE(showsFrom(18, 2, 6, "int v;\nint v;\n", "cccccc\ncccccc\n"));
  // Each line was walked once on the way down, and no line twice.
  int64_t walked = w->syntaxColouring.scanned();
  EXPECT_GE(walked, 2950);
  EXPECT_LE(walked, 3000 + 200);
  // Closed at the top, the lines at the bottom are coloured again.
  key(kCtrlT);
  key(printableKey('t'));
  key(kDel);
  key(kDel);
  key(kCtrlT);
  key(printableKey('b'));
  EXPECT_TRUE(showsFrom(18, 2, 6, "int v;\nint v;\n", "GGG...\nGGG...\n"));
}

TEST_F(SyntaxColourTest, EscLeavesAFarScreenUncolouredUntilItsStatesAreFound) {
  FileWindow* w = open("big.c", cLines(150000, {{0, "/* int v;"}, {149000, "*/ int v;"}}));
  // The clock runs fast, so that the jump shows its progress and reads the
  // Esc waiting.
  console.millisecondStep = 40;
  console.pushKey(kEsc);
  key(kCtrlT);
  key(printableKey('b'));
  console.millisecondStep = 0;
  EXPECT_TRUE(w->syntaxColouring.searching());
  EXPECT_TRUE(showsFrom(18, 2, 6, "int v;\nint v;\n", "......\n......\n"));
  // A key there starts no long work again: the screen stays uncoloured.
  key(kUp);
  key(kEnd);
  type("x");
  EXPECT_TRUE(w->syntaxColouring.searching());
  EXPECT_TRUE(showsFrom(18, 2, 7, "int v;\nint v;x\n", ".......\n.......\n"));
  // The program's idle passes go on with the search, and colour the screen
  // once it is done.
  for (int i = 0; i < 10 && w->syntaxColouring.searching(); ++i) pass();
  EXPECT_FALSE(w->syntaxColouring.searching());
  EXPECT_TRUE(showsFrom(18, 2, 7, "int v;\nint v;x\n", "GGG....\nGGG....\n"));
}

// A character beyond ASCII typed into an ASCII text makes it a UTF-8 one,
// whose states above the line are as they were.
TEST_F(SyntaxColourTest, AnAsciiTextThatBecomesUtf8KeepsItsStates) {
  FileWindow* w = open("ascii.c", cLines(3000));
  key(kCtrlT);
  key(printableKey('b'));
  key(kUp);
  key(kEnd);
  type("x");
  int64_t before = w->syntaxColouring.scanned();
  postOrDrop(evKey, 0, uintptr_t{0xE9});
  settle();
  EXPECT_EQ(w->charSet, CharSet::kUtf8);
  EXPECT_LT(w->syntaxColouring.scanned() - before, 200);
  EXPECT_TRUE(showsFrom(18, 2, 8, "int v;\nint v;xé\n", "GGG.....\nGGG.....\n"));
}

TEST_F(SyntaxColourTest, CtrlTHTurnsTheColourOffAndOnAndCtrlHIsNotIt) {
  FileWindow* w = open("toggle.c", {"int v;"});
  key(kCtrlT);
  key(kCtrlH);
  EXPECT_TRUE(w->syntaxColouring.enabled());
  key(kCtrlT);
  key(printableKey('h'));
  EXPECT_TRUE(shows(1, 6, "int v;\n", "......\n"));
  key(kCtrlT);
  key(printableKey('H'));
  EXPECT_TRUE(shows(1, 6, "int v;\n", "GGG...\n"));
}

// A marked block, a search match and the marked colour draw over the
// syntax's.
TEST_F(SyntaxColourTest, TheBlockTheMatchAndTheMarkedColourDrawOverIt) {
  FileWindow* w = open("over.c", {"int a; int b;", std::string("int \0 c;", 8)});
  w->setBegin(w->first, 4);
  w->setEnd(w->first, 9);
  w->redraw();
  EXPECT_TRUE(shows(2, 13, "int a; int b;\nint ■ c;\n", "GGG.BBBBBG...\nGGG.Z........\n"));
  w->hideBlock();
  w->highlight(w->first, 7, 9);
  EXPECT_TRUE(shows(1, 13, "int a; int b;\n", "GGG....rrr...\n"));
}

TEST_F(MonochromeSyntaxColourTest, AMonochromeScreenShowsNoSyntaxColour) {
  FileWindow* w = open("mono.c", {"int v; // x"});
  EXPECT_TRUE(screenIs(console, ScreenArea{kLeft, kTop, kLeft + 10, kTop}, "int v; // x\n", "...........\n",
                       {{'.', w->colour}}));
}

TEST_F(SyntaxColourTest, SaveAsChoosesTheSyntaxOfTheNewName) {
  FileWindow* w = open("plain.txt", {"int v;"});
  EXPECT_EQ(w->syntaxColouring.syntax(), nullptr);
  EXPECT_TRUE(w->saveAs(path("code.c").c_str()));
  settle();
  ASSERT_NE(w->syntaxColouring.syntax(), nullptr);
  EXPECT_EQ(w->syntaxColouring.syntax()->name(), "c");
  w->redraw();
  EXPECT_TRUE(shows(1, 6, "int v;\n", "GGG...\n"));
}

TEST_F(SyntaxColourTest, AFileWithoutASyntaxIsTriedByItsFirstLineAsItChanges) {
  FileWindow* w = open("script", {"", "if true; then echo; fi"});
  EXPECT_EQ(w->syntaxColouring.syntax(), nullptr);
  type("#!/bin/sh");
  ASSERT_NE(w->syntaxColouring.syntax(), nullptr);
  EXPECT_EQ(w->syntaxColouring.syntax()->name(), "sh");
  EXPECT_TRUE(showsFrom(1, 1, 22, "if true; then echo; fi\n", "WW.GGGG..WWWW.GGGG..WW\n"));
}

// A character of two cells takes one colour over both.
TEST_F(SyntaxColourTest, ACharacterTakesOneColourOverItsCells) {
  open("wide.c", {"s = \"\u4e16\u754c\"; int v;"});
  EXPECT_TRUE(shows(1, 19, "s = \"\u4e16\u754c\"; int v;\n", "....YYYYYY..GGG....\n"));
}

// A line over the limit is not read: it takes the colour of the region it
// begins in and passes that region on, closed or not.
TEST_F(SyntaxColourTest, ALongLineTakesTheRegionItBeginsIn) {
  std::string closing;
  while (closing.size() <= 10000) closing += "*/ int ";
  FileWindow* w = open("long.c", {"/* open", closing, "int v;", "*/ int v;"});
  EXPECT_TRUE(
      shows(4, 9, "/* open\n*/ int */\nint v;\n*/ int v;\n", "ccccccc..\nccccccccc\ncccccc...\ncc.GGG...\n"));
  // Shortened below the limit, the same line is read and closes the comment.
  w->goToLine(w->first->next, 0);
  w->replaceSpan(w->first->next, 7, static_cast<uint32_t>(closing.size() - 7), "", 0);
  w->redraw();
  EXPECT_TRUE(shows(3, 9, "/* open\n*/ int\nint v;\n", "ccccccc..\ncc.GGGw..\nGGG......\n"));
}

TEST_F(SyntaxColourTest, ARuleThatFailsIsNamedOnTheStatusLineOnce) {
  const char bad[] = "syntax bad \"\\.bad$\"\ncolor red \"x\"\ncolor blue \"a{2,1}\"\n";
  rules.loadText("bad.nanorc", bad, sizeof bad - 1);
  open("one.bad", {"x"});
  EXPECT_NE(console.rowText(bottomRow()).find("bad.nanorc:3: "), std::string::npos)
      << console.rowText(bottomRow());
  open("two.bad", {"x"});
  EXPECT_EQ(console.rowText(bottomRow()).find("bad.nanorc"), std::string::npos)
      << console.rowText(bottomRow());
}

}  // namespace
