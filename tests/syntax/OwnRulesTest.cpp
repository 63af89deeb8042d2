/*
 * Checks the rule files in the source tree's syntax directory by colouring small samples and
 * comparing the result with strings that hold one letter per byte. The first test runs the sample
 * table: a syntax is chosen by file name, gives a palette for the window's attribute, is prepared
 * for an encoding and then colours line by line, with the state one line returns handed to the
 * next. letterOf turns attributes into letters, so a mismatch prints as two strings that can be
 * read side by side. The second test colours nothing and looks at which syntax a path and a first
 * line select.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "syntax/SyntaxSet.h"

namespace {

// Grey on blue, as an edit window is.
constexpr uint8_t kWindow = 0x17;

// The colours of TIVA's own rules in the edit window as letters:
//   .  the window's own      W  bright white    G  light green
//   Y  yellow                C  light cyan      c  green
//   M  light magenta         R  light red       T  black on cyan
//   _  red background
char letterOf(uint8_t attribute) {
  // The high hex digit is the background and the low one the foreground: 0x1E is yellow (14) on
  // blue (1). Apart from T and _, the letters listed here keep the window's blue, so a rule that
  // sets a background by mistake does not pass as one of them.
  switch (attribute) {
    case kWindow:
      return '.';
    case 0x1F:
      return 'W';
    case 0x1A:
      return 'G';
    case 0x1E:
      return 'Y';
    case 0x1B:
      return 'C';
    case 0x12:
      return 'c';
    case 0x1D:
      return 'M';
    case 0x1C:
      return 'R';
    case 0x30:
      return 'T';
    case 0x47:
      return '_';
    // No expected string in the samples holds a ?, so an attribute outside this list fails the
    // comparison. A rule that brings in a new colour needs a letter here first.
    default:
      return '?';
  }
}

// Without the variable the path is relative, so the tests then have to be started from the
// directory that holds syntax.
std::string sourceDir() {
  const char* dir = std::getenv("TIVA_TEST_SOURCE_DIR");
  return dir ? dir : ".";
}

// A sample of one type: the file name it is chosen by, and its lines, each
// followed by its colours.
struct Sample {
  // Passed whole to the choice of syntax, directories included, as in .git/COMMIT_EDITMSG.
  const char* path;
  std::vector<const char*> lines;  // each line, then its colours
};

// Lines of a sample build on each other, so their order matters: the second comment line of
// hello.c is all c only because the line before it opened the comment. A region opened in a sample
// must also be closed in it. Some letters stand for blanks or columns: the _ that ends the "done"
// line of hello.c is its trailing blank, and the 74-byte body line of COMMIT_EDITMSG has 72 dots
// and then __ for what lies past column 72.
const Sample kSamples[] = {
    {"src/hello.c",
     {
         "#include <stdio.h>",
         "MMMMMMMMYYYYYYYYYY",
         "",
         "",
         "#define TWICE(x) \\",
         "MMMMMMMMMMMMMMMMMM",
         "  ((x) * 2)",
         "MMMMMMMMMMM",
         "/* A comment",
         "cccccccccccc",
         "   over lines: \"not a string\" */",
         "cccccccccccccccccccccccccccccccc",
         "static const char* s = \"say \\\"hi\\\"\\n\"; // done ",
         "GGGGGG.GGGGG.GGGG......YYYYYYYYYYYYYY..ccccccc_",
         "int main(void) {",
         "GGG......GGGG...",
         "  if (x == 'q' || x == '\\'') return 0x1F; /* TODO */",
         "..WW.......YYY.........YYYY..WWWWWW.CCCC..cccTTTTccc",
         "  unsigned long n = 10'000ul;",
         "..GGGGGGGG.GGGG.....CCCCCCCC.",
         "  auto r = R\"(raw",
         "..GGGG.....YYYYYY",
         "still raw)\";",
         "YYYYYYYYYYY.",
         "}",
         ".",
     }},
    {"tool.py",
     {
         "#!/usr/bin/env python3",
         "cccccccccccccccccccccc",
         "@dataclass",
         "MMMMMMMMMM",
         "def f(self, x=None):",
         "WWW...GGGG....CCCC..",
         "    \"\"\"Docstring",
         "....YYYYYYYYYYYY",
         "    over lines.\"\"\"",
         "YYYYYYYYYYYYYYYYYY",
         "    s = f'#{x}' + \"it's\"  # note",
         "........YYYYYYY...YYYYYY.ccccccc",
         "    return len(s) + 0x1F",
         "....WWWWWW.GGG......CCCC",
     }},
    {"run.sh",
     {
         "#!/bin/sh",
         "ccccccccc",
         "if [ -n \"$HOME\" ]; then",
         "WW......YCCCCCY....WWWW",
         "  echo \"home: ${HOME}\" 'no $x'  # said",
         "..GGGG.YYYYYYYCCCCCCCY.YYYYYYY.ccccccc",
         "fi",
         "WW",
         "cat <<EOF",
         "....YYYYY",
         "text $x",
         "YYYYYYY",
         "EOF",
         "YYY",
     }},
    {"Makefile",
     {
         "CC := gcc",
         "CCCCC....",
         "all: main.o",
         "GGGG.......",
         "\t$(CC) -o $@ $^  # link",
         ".MMMMM....MM.MM.ccccccc",
         "ifeq ($(V),1)",
         "WWWW..MMMM...",
         "endif",
         "WWWWW",
     }},
    {"CMakeLists.txt",
     {
         "if(NOT TARGET x)",
         "WW.CCC.CCCCCC...",
         "  set(v \"${PROJECT_SOURCE_DIR}/a\" ON) # yes",
         "........YMMMMMMMMMMMMMMMMMMMMMYYY.CC.cccccc",
         "endif()",
         "WWWWW..",
         "set(text [[long",
         ".........YYYYYY",
         "text]])",
         "YYYYYY.",
     }},
    {"README.md",
     {
         "# Title",
         "WWWWWWW",
         "Some *emphasis*, **strong** and snake_case_word.",
         ".....CCCCCCCCCC..CCCCCCCCCC.....................",
         "- a [link](http://x) and `code`",
         "GG..MMMMMMMMMMMMMMMM.....YYYYYY",
         "> quoted",
         "cccccccc",
         "```",
         "YYY",
         "# not a heading",
         "YYYYYYYYYYYYYYY",
         "```",
         "YYY",
         "<!-- a",
         "cccccc",
         "comment -->",
         "ccccccccccc",
     }},
    {"data.json",
     {
         "{",
         ".",
         "  \"name\": \"x\\\"y\",",
         "..GGGGGGG.YYYYYY.",
         "  \"n\": -1.5e3, \"ok\": true, \"none\": null",
         "..GGGG.CCCCCC..GGGGG.WWWW..GGGGGGG.WWWW",
         "}",
         ".",
     }},
    {"fix.patch",
     {
         "diff --git a/x b/x",
         "WWWWWWWWWWWWWWWWWW",
         "--- a/x",
         "WWWWWWW",
         "+++ b/x",
         "WWWWWWW",
         "@@ -1,2 +1,2 @@ int main()",
         "CCCCCCCCCCCCCCC...........",
         " same",
         ".....",
         "-old",
         "RRRR",
         "+new",
         "GGGG",
         "\\ No newline at end of file",
         "ccccccccccccccccccccccccccc",
     }},
    {"config.yaml",
     {
         "%YAML 1.2",
         "MMMMMMMMM",
         "---",
         "WWW",
         "name: \"tiva\"  # the editor",
         "GGGGGGYYYYYY.ccccccccccccc",
         "- key: 'it''s'",
         "WWGGGGGYYYYYYY",
         "  count: 42",
         "GGGGGGGGCCC",
         "  on: true",
         "GGGGGCCCCC",
         "  ref: *base",
         "GGGGGGGMMMMM",
     }},
    {"Cargo.toml",
     {
         "[package]",
         "WWWWWWWWW",
         "name = \"tiva\" # quoted",
         "GGGGGG.YYYYYYccccccccc",
         "version = 1.5",
         "GGGGGGGGG.CCC",
         "when = 2026-01-05T10:00:00Z",
         "GGGGGG.CCCCCCCCCCCCCCCCCCCC",
         "text = \"\"\"",
         "GGGGGG.YYY",
         "two lines\"\"\"",
         "YYYYYYYYYYYY",
     }},
    {"setup.cfg",
     {
         "[metadata]",
         "WWWWWWWWWW",
         "name = tiva",
         "GGGGGG.....",
         "; a comment",
         "ccccccccccc",
         "# another",
         "ccccccccc",
     }},
    {".git/COMMIT_EDITMSG",
     {
         "Colour rules are read from nano's files",
         ".......................................",
         "Signed-off-by: A <a@b>",
         "GGGGGGGGGGGGGGG.......",
         "A body line that goes on and on past the seventy-second column of the text",
         "........................................................................__",
         "# Changes to be committed:",
         "cccccccccccccccccccccccccc",
         "#\tmodified:   README.md",
         "GGGGGGGGGGGcccccccccccc",
     }},
    {".git/rebase-merge/git-rebase-todo",
     {
         "pick 1a2b3c4 First change",
         "WWWWCCCCCCCC.............",
         "fixup -C 5d6e7f8 Second",
         "WWWWWCCCCCCCCCCC.......",
         "exec make test",
         "WWWW..........",
         "# Commands:",
         "ccccccccccc",
     }},
    {"index.html",
     {
         "<!DOCTYPE html>",
         "MMMMMMMMMMMMMMM",
         "<p class=\"x\" id='y'>A &amp; B</p>",
         "WWGGGGGGYYYYGGGYYYYW..CCCCC..WWWW",
         "<!-- a",
         "cccccc",
         "comment -->",
         "ccccccccccc",
     }},
    {"pom.xml",
     {
         "<?xml version=\"1.0\"?>",
         "MMMMMMMMMMMMMMMMMMMMM",
         "<a b=\"c\"><![CDATA[raw",
         "WWGGYYYYWYYYYYYYYYYYY",
         "text]]></a>",
         "YYYYYYYWWWW",
     }},
    {"app.ts",
     {
         "const n: number = 0x1F; // hex",
         "GGGGG....GGGGGG...CCCC..cccccc",
         "let s = `tmpl ${n}",
         "GGG.....YYYYYYYYYY",
         "more`;",
         "YYYYY.",
         "if (s === 'a\\'b') return null; /* c */",
         "WW........YYYYYY..WWWWWW.CCCC..ccccccc",
     }},
    {"main.rs",
     {
         "#[derive(Debug)]",
         "MMMMMMMMMMMMMMMM",
         "fn f<'a>(x: &'a str) -> Option<u32> {",
         "WW...GG......GG.GGG.....GGGGGG.GGG...",
         "    let c = 'q'; println!(\"s\\\"{}\", x);",
         "....WWW.....YYY..MMMMMMMM.YYYYYYY.....",
         "    let m = \"over",
         "....WWW.....YYYYY",
         "lines\"; // done",
         "YYYYYY..ccccccc",
         "}",
         ".",
     }},
    {"main.go",
     {
         "package main",
         "WWWWWWW.....",
         "func f(b []byte) (int, error) {",
         "WWWW.......GGGG...GGG..GGGGG...",
         "\tr := 'x'; s := `raw",
         "......YYY.......YYYY",
         "text` // c",
         "YYYYY.cccc",
         "\treturn len(b), nil",
         ".WWWWWW.GGG.....CCC",
         "}",
         ".",
     }},
    {"App.java",
     {
         "@Override",
         "MMMMMMMMM",
         "public static void main(String[] a) {",
         "GGGGGG.GGGGGG.GGGG......GGGGGG.......",
         "  long n = 10_000L; String t = \"\"\"",
         "..GGGG.....CCCCCCC..GGGGGG.....YYY",
         "    block\"\"\";",
         "YYYYYYYYYYYY.",
         "}",
         ".",
     }},
    {"q.sql",
     {
         "SELECT name, \"Col\" FROM t WHERE id = 42 AND s = 'it''s'; -- c",
         "WWWWWW.......MMMMM.WWWW...WWWWW......CC.WWW.....YYYYYYY..cccc",
         "create table x (id integer primary key);",
         "WWWWWW.WWWWW.......GGGGGGG.WWWWWWW.WWW..",
         "/* a",
         "cccc",
         "b */",
         "cccc",
     }},
};

// Colours one line and returns its letters. state is both input and output: it comes in as the
// line before left it and goes out as the next line needs it, so the lines of a text must be
// passed in order and once each.
std::string coloursOf(Syntax& syntax, const SyntaxPalette& palette, bool utf8, SyntaxState& state,
                      const std::string& line) {
  // One attribute per byte of the line. An empty line gives an empty vector and so an empty
  // string, which is what the blank line in hello.c expects, but it still goes through
  // highlightLine, since the state has to pass through it too.
  std::vector<uint8_t> attributes(line.size());
  state = syntax.highlightLine(palette, utf8, state, line.data(), static_cast<int>(line.size()),
                               attributes.data());
  std::string out;
  for (uint8_t a : attributes) out += letterOf(a);
  return out;
}

// Each sample is coloured twice, once per encoding, against the same expected strings. Colour
// mismatches are collected with EXPECT, so one run shows every wrong line it reaches, while a
// missing syntax, palette or preparation ends the test.
TEST(OwnRulesTest, EachSampleTakesItsColours) {
  SyntaxSet set;
  set.loadDirectories({sourceDir() + "/syntax"});
  // Reported before any colouring, so that a rule file that failed to load is named ahead of the
  // mismatches it causes.
  for (int i = 0; i < set.failureCount(); ++i) ADD_FAILURE() << set.failure(i);
  for (const Sample& sample : kSamples) {
    const std::vector<const char*>& lines = sample.lines;
    // No first line is given, so the name alone has to select the syntax, even for run.sh and
    // tool.py, whose samples begin with #! lines.
    Syntax* syntax = set.choose(sample.path, nullptr, 0);
    // An ASSERT, because the pointer is dereferenced just below.
    ASSERT_NE(syntax, nullptr) << sample.path;
    SyntaxPalette palette;
    // The palette is made for one window attribute. It has to be the kWindow that letterOf shows
    // as a dot, or uncoloured text would come out as another letter.
    ASSERT_TRUE(syntax->paletteFor(kWindow, palette));
    // ASCII samples take the same colours in a PC text and a UTF-8 one.
    for (bool utf8 : {false, true}) {
      // Done for each encoding before its first line is coloured, with the same flag that
      // coloursOf then passes on.
      ASSERT_TRUE(set.prepare(*syntax, utf8));
      // Starts anew for each encoding, so that a region left open in the first pass cannot colour
      // the second.
      SyntaxState state = 0;
      for (size_t i = 0; i + 1 < lines.size(); i += 2)
        EXPECT_EQ(coloursOf(*syntax, palette, utf8, state, lines[i]), lines[i + 1])
            << sample.path << ": " << lines[i];
      // State 0 is the one a text starts with. Anything else here means that a comment, string or
      // block did not find its end, even if the letters of the last line were right.
      EXPECT_EQ(state, SyntaxState{0}) << sample.path << " ends inside a region";
    }
  }
  // Looks again after the choosing and preparing above, so that failures recorded since the first
  // loop fail the test too.
  EXPECT_EQ(set.failureCount(), 0);
}

// Covers names with and without directories, names known by their ending or as a whole, and files
// whose first line is the clue, such as page with its doctype.
TEST(OwnRulesTest, FilesAreKnownByNameAndByTheirFirstLine) {
  SyntaxSet set;
  set.loadDirectories({sourceDir() + "/syntax"});
  const struct {
    const char* path;
    // An empty string stands for no useful first line; its length is then passed as 0.
    const char* firstLine;
    // The two null entries guard against matching too much: a leading # does not turn notes.txt
    // into markdown, and a name must not match when more follows it, as in CMakeLists.txt.orig.
    const char* syntax;  // null: none
  } cases[] = {
      {"/src/x.hpp", "", "c"},
      {"FOO.C", "", "c"},
      {"lib/CMakeLists.txt", "", "cmake"},
      {"Find.cmake", "", "cmake"},
      {"GNUmakefile", "", "makefile"},
      {"rules.mk", "", "makefile"},
      {"/home/u/.bashrc", "", "sh"},
      {"configure", "#!/bin/bash", "sh"},
      {"tool", "#!/usr/bin/env python3", "python"},
      {"x.pyi", "", "python"},
      {"0001-fix", "From 0123456789abcdef0123456789abcdef01234567 Mon Sep 17 00:00:00 2001", "diff"},
      {"changes", "diff --git a/x b/x", "diff"},
      {"doc/INDEX.md", "", "markdown"},
      {"package.json", "", "json"},
      {"ci/build.yml", "", "yaml"},
      {"x", "%YAML 1.2", "yaml"},
      {"/etc/systemd/system/a.service", "", "ini"},
      {"repo/.git/config", "", "ini"},
      {"COMMIT_EDITMSG", "", "gitcommit"},
      {"page.htm", "", "html"},
      {"page", "<!DOCTYPE html>", "html"},
      {"feed", "<?xml version=\"1.0\"?>", "xml"},
      {"a.tsx", "", "javascript"},
      {"go.mod", "", "go"},
      {"notes.txt", "# not markdown", nullptr},
      {"CMakeLists.txt.orig", "", nullptr},
  };
  for (const auto& c : cases) {
    Syntax* chosen = set.choose(c.path, c.firstLine, static_cast<int>(std::strlen(c.firstLine)));
    // EXPECT_STREQ takes two null pointers as equal and a null and a string as different, so one
    // check serves both the entries that expect a syntax and those that expect none.
    EXPECT_STREQ(chosen ? chosen->name().c_str() : nullptr, c.syntax) << c.path;
  }
}

}  // namespace
