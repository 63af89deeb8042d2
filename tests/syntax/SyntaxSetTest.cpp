/*
 * Checks how a SyntaxSet reads rule text and files, picks a syntax for a file, reports failures,
 * and copes with later extensions, too many regions and exhausted memory. Tests load rules through
 * load() or from a scratch directory, find a syntax and, where painting matters, let colours()
 * prepare it, make a palette and paint one line as letters. Failures gather in the set in the
 * order they are found, and failuresOf() lists them without taking them. Errors that show only on
 * preparing are therefore listed only after colours() has run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "ScratchDirectory.h"
#include "syntax/SyntaxSet.h"

namespace {

std::vector<std::string> failuresOf(const SyntaxSet& set) {
  std::vector<std::string> out;
  for (int i = 0; i < set.failureCount(); ++i) out.push_back(set.failure(i));
  return out;
}

void load(SyntaxSet& set, const char* name, const std::string& text) {
  set.loadText(name, text.data(), text.size());
}

// The letters of a line coloured by the syntax: . where no rule paints,
// r where a red one does (with a black window).
std::string colours(SyntaxSet& set, Syntax& syntax, const std::string& line) {
  // Preparing must come before painting, as an unprepared syntax colours nothing. The palette is
  // made anew on every call because one made before an extension no longer fits.
  EXPECT_TRUE(set.prepare(syntax, false));
  SyntaxPalette palette;
  EXPECT_TRUE(syntax.paletteFor(0x07, palette));
  std::vector<uint8_t> attributes(line.size());
  // State 0 means no region is open at the line's start. The state after the line is dropped, so a
  // region cannot carry over to another call.
  syntax.highlightLine(palette, false, 0, line.data(), static_cast<int>(line.size()), attributes.data());
  std::string out;
  // Any attribute but the window's own or red on black becomes ?, so an unexpected colour shows up
  // as a mismatch.
  for (uint8_t a : attributes) out += a == 0x07 ? '.' : a == 0x04 ? 'r' : '?';
  return out;
}

TEST(SyntaxSetTest, ABadRuleIsNamedByFileAndLineAndTheRestKept) {
  SyntaxSet set;
  load(set, "t.nanorc",
       "color red \"x\"\n"
       "## A comment, then a syntax with a quoted name\n"
       "syntax \"t\" \"\\.t$\"\n"
       "color nocolour \"x\"\n"
       "color red x\n"
       "color red \"[abc\"\n"
       "color red start=\"a\"\n"
       "colour red \"x\"\n"
       "color red \"a\" \"(b\" \"c\"quoted\"\n"
       "color red \"\\3\"\n"
       "  linter gcc -fsyntax-only\n"
       "comment \"//\"\n"
       "magic \"C source\"\n"
       "tabgives \"    \"\n"
       "color red,\n"
       "color red \"\"\n"
       "icolor red \"select\"\n"
       "color bold,italic,red,blue \"Q\"\r\n"
       "color bold,red,blue,green \"q\"\n"
       "include parts/*.nanorc\n");
  Syntax* t = set.find("t");
  ASSERT_NE(t, nullptr);
  // Only a quote at the end of an expression's word closes it, so the third expression of the "(b"
  // rule is c"quoted: it paints eight characters and leaves the text's last quote plain. icolor
  // ignores case and paints SeLeCt. The x stays plain because its rules were refused, and the 3
  // because \3 refers to no group.
  EXPECT_EQ(colours(set, *t, "abc\"quoted\" SeLeCt x3"), "r.rrrrrrrr..rrrrrr...");
  EXPECT_EQ(failuresOf(set), (std::vector<std::string>{
                                 "t.nanorc:1: A color command requires a syntax command",
                                 "t.nanorc:4: Color \"nocolour\" not understood",
                                 "t.nanorc:5: Regex strings must begin and end with a \" character",
                                 "t.nanorc:6: Unmatched [ or [^",
                                 "t.nanorc:7: \"start=\" requires a corresponding \"end=\"",
                                 "t.nanorc:8: Command \"colour\" not understood",
                                 "t.nanorc:9: Unmatched ( or \\(",
                                 "t.nanorc:15: Missing regex string after color command",
                                 "t.nanorc:16: Empty regex string",
                                 "t.nanorc:19: Color \"green\" not understood",
                                 "t.nanorc:20: The file name after include must be quoted",
                                 // Found only when the syntax is first used.
                                 "t.nanorc:10: reference to non-existent subpattern",
                             }));
  // Each failure is taken once, oldest first.
  EXPECT_STREQ(set.takeFailure(), "t.nanorc:1: A color command requires a syntax command");
  // One failure is already taken, hence the start at 1. Taking does not lower failureCount(); if
  // it did, the loop would stop early and the null check after it would fail.
  for (int i = 1; i < set.failureCount(); ++i) EXPECT_NE(set.takeFailure(), nullptr);
  EXPECT_EQ(set.takeFailure(), nullptr);
  // A file of nothing but bad lines fills no memory: the first hundred
  // failures are kept.
  load(set, "bad.nanorc", std::string(100000, '\n') + std::string(100000, 'x'));
  std::string bad;
  for (int i = 0; i < 1000; ++i) bad += "nonsense " + std::to_string(i) + "\n";
  load(set, "bad.nanorc", bad);
  EXPECT_EQ(set.failureCount(), 100);
}

TEST(SyntaxSetTest, ChoosesByFileNameThenByHeaderFirstReadFirst) {
  SyntaxSet set;
  load(set, "a.nanorc",
       "syntax default\ncolor red \".\"\n"
       "syntax c \"\\.(c|h)$\" \"\\.cc$\"\n"
       "syntax python \"\\.py$\"\nheader \"^#!.*python\"\n"
       "syntax shell \"\\.sh$\"\nheader \"^#!.*sh\" \"^#!.*python\"\n"
       "syntax other-c \"\\.c$\"\n");
  // A name match beats a header match: x.cc is c despite its shell first line. Both python and
  // shell have a header for python, and python, read first, gets "tool". The syntax called default
  // is no fallback, so notes.txt gets none.
  const struct {
    const char* path;
    const char* firstLine;
    const char* syntax;  // null: none
  } cases[] = {
      {"/src/main.c", "", "c"},
      {"x.cc", "#!/bin/sh", "c"},
      {"tool", "#!/usr/bin/python3", "python"},
      {"run", "#!/bin/sh -e", "shell"},
      {"x.sh", "#!/usr/bin/python", "shell"},
      {"notes.txt", "hello", nullptr},
      {"x.c.txt", "", nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Syntax* chosen =
        set.choose(c.path, c.firstLine, c.firstLine ? static_cast<int>(std::strlen(c.firstLine)) : 0);
    // EXPECT_STREQ takes null on either side and holds two nulls equal, which is how "no syntax"
    // is compared.
    EXPECT_STREQ(chosen ? chosen->name().c_str() : nullptr, c.syntax) << c.path;
  }
  EXPECT_EQ(set.failureCount(), 0) << set.failure(0);
}

TEST(SyntaxSetTest, IncludesAndExtensionsAcrossFiles) {
  ScratchDirectory scratch;
  scratch.directory("user");
  scratch.directory("system");
  scratch.directory("system/parts");
  // The user's file extends a syntax read only after it.
  scratch.write("user/mine.nanorc",
                "extendsyntax t color red \"u\"\n"
                "extendsyntax zz color red \"u\"\n"
                "include \"/no/such/*.rc\"\n");
  scratch.write("system/all.nanorc", "include \"parts/*.rc\"\ninclude \"all.nanorc\"\n");
  scratch.write("system/parts/a.rc", "syntax t \"\\.t$\"\ncolor red \"t\"\n");
  scratch.write("system/parts/b.rc", "syntax b\ncolor red \"(\"\n");
  scratch.write("system/ignored.rc", "syntax ignored\n");
  SyntaxSet set;
  // The missing directory and the include pattern without matches leave no failure. ignored.rc
  // lies directly in a listed directory but is not read, since only an include brings in files
  // with that ending.
  set.loadDirectories({scratch.path("none"), scratch.path("user"), scratch.path("system")});
  Syntax* t = set.find("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(colours(set, *t, "tut"), "rrr");
  EXPECT_NE(set.find("b"), nullptr);
  EXPECT_EQ(set.find("ignored"), nullptr);
  // The zz failure comes last although the user's directory is listed first, because extensions
  // wait until all directories are read. That wait also lets t be extended before it is known.
  EXPECT_EQ(failuresOf(set), (std::vector<std::string>{
                                 scratch.path("system/parts/b.rc") + ":2: Unmatched ( or \\(",
                                 // all.nanorc includes itself: the loop is cut once it is deep.
                                 scratch.path("system/all.nanorc") + ":1: Includes nested too deeply",
                                 scratch.path("system/all.nanorc") + ":2: Includes nested too deeply",
                                 scratch.path("user/mine.nanorc") + ":2: No syntax \"zz\" to extend",
                             }));
  EXPECT_FALSE(set.loadFile(scratch.path("missing.nanorc").c_str()));
  EXPECT_EQ(set.failure(set.failureCount() - 1),
            scratch.path("missing.nanorc") + ": No such file or directory");
}

TEST(SyntaxSetTest, ASyntaxExtendedAfterItsFirstUseTakesTheNewRules) {
  SyntaxSet set;
  load(set, "a.nanorc", "syntax t\ncolor red start=\"<\" end=\">\"\n");
  Syntax& t = *set.find("t");
  EXPECT_EQ(colours(set, t, "<a>b"), "rrr.");
  SyntaxPalette old;
  ASSERT_TRUE(t.paletteFor(0x07, old));
  load(set, "b.nanorc", "extendsyntax t color red \"b\"\nextendsyntax t color red start=\"\\[\" end=\"]\"\n");
  // A palette made before does not fit the rules now: nothing is coloured.
  uint8_t attributes[4];
  // The > would close the open region, yet state 1 comes back unchanged. The array starts
  // uninitialised, so the next check also proves that all four bytes are written.
  EXPECT_EQ(t.highlightLine(old, false, 1, "a>[b", 4, attributes), SyntaxState{1});
  EXPECT_EQ(std::string(attributes, attributes + 4), std::string(4, '\x07'));
  // <a> is the first region, b the new single-line rule, and [c the new region, open to the line's
  // end. Only the two start/end rules count as regions.
  EXPECT_EQ(colours(set, t, "<a>b[c"), "rrrrrr");
  EXPECT_EQ(t.regionCount(), 2);
  EXPECT_EQ(set.failureCount(), 0) << set.failure(0);
}

TEST(SyntaxSetTest, MoreThan64RegionsLeavesTheRestOut) {
  std::string rules = "syntax many\n";
  for (int i = 0; i < 65; ++i) rules += "color red start=\"<" + std::to_string(i) + ">\" end=\"\\.\"\n";
  SyntaxSet set;
  load(set, "many.nanorc", rules);
  ASSERT_NE(set.find("many"), nullptr);
  EXPECT_EQ(set.find("many")->regionCount(), kSyntaxRegionMost);
  EXPECT_EQ(failuresOf(set),
            (std::vector<std::string>{
                "many.nanorc:66: More than 64 start/end rules in one syntax: this one is left out"}));
  // The last region kept is the 64th, in the state's top bit.
  Syntax& many = *set.find("many");
  ASSERT_TRUE(set.prepare(many, false));
  // The braces make the shift happen in SyntaxState's own width; an int could not be shifted by
  // 63.
  EXPECT_EQ(many.nextState(false, 0, "<63>", 4), SyntaxState{1} << 63);
  EXPECT_EQ(many.nextState(false, 0, "<64>", 4), SyntaxState{0});
}

TEST(SyntaxSetTest, RulesComeFromTheUsersTivasAndNanosPlaces) {
  // The expected order is user, installation, nano. An empty or relative configHome falls back to
  // home, and without a home the user's directory drops out. The installation's share directory
  // lies beside the executable's bin, so /bin/tiva gives /share; a null executable gives none.
  const struct {
    const char* configHome;
    const char* home;
    const char* executable;
    std::vector<std::string> directories;
  } cases[] = {
      {"/cfg",
       "/home/u",
       "/usr/local/bin/tiva",
       {"/cfg/tiva/syntax", "/usr/local/share/tiva/syntax", "/usr/share/nano"}},
      {nullptr,
       "/home/u",
       "/opt/tiva/bin/tiva",
       {"/home/u/.config/tiva/syntax", "/opt/tiva/share/tiva/syntax", "/usr/share/nano"}},
      // A relative configuration directory is not one.
      {"cfg", "/home/u", nullptr, {"/home/u/.config/tiva/syntax", "/usr/share/nano"}},
      {"", nullptr, "/bin/tiva", {"/share/tiva/syntax", "/usr/share/nano"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(syntaxDirectories(c.configHome, c.home, c.executable), c.directories) << c.executable;
  // A program of this build tree reads the source tree's own files.
  const char* sourceDir = std::getenv("TIVA_TEST_SOURCE_DIR");
  if (sourceDir == nullptr) GTEST_SKIP() << "TIVA_TEST_SOURCE_DIR is not set (ctest sets it)";
  std::string source = std::string(sourceDir) + "/syntax";
  char self[4096];
  // readlink writes no terminating zero, so one byte is held back for it.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  EXPECT_EQ(syntaxDirectories(nullptr, nullptr, self), (std::vector<std::string>{source, "/usr/share/nano"}));
}

TEST(SyntaxSetTest, RunningOutOfMemoryLosesNothingReadBeforeAndNeverCrashes) {
  const std::string rules =
      "syntax c \"\\.c$\"\nheader \"^//\"\n"
      "color red \"\\<int\\>\"\ncolor red start=\"/\\*\" end=\"\\*/\"\nextendsyntax c color red \"x\"\n"
      "syntax d\ncolor bad \"y\"\n";
  // Each round lets one more allocation succeed, with a fresh set, until a round meets no failure
  // and breaks out. The rules string is built before the loop so that its own memory is not part
  // of the count.
  for (long n = 0;; ++n) {
    SyntaxSet set;
    FailingAllocator::failAfter(n);
    load(set, "c.nanorc", rules);
    Syntax* c = set.choose("a.c", "", 0);
    bool prepared = c != nullptr && set.prepare(*c, true);
    SyntaxPalette palette;
    bool painted = prepared && c->paletteFor(0x07, palette);
    bool failed = FailingAllocator::failures() > 0;
    // Normal allocation must be back before the checks, which build strings and vectors
    // themselves.
    FailingAllocator::reset();
    if (painted) {
      uint8_t attributes[6];
      c->highlightLine(palette, true, 0, "int /*", 6, attributes);
    }
    if (!failed) {
      // If allocations were not counted, the very first round would pass without a failure and
      // nothing would have been tested.
      EXPECT_GT(n, 10) << "the allocations were not counted";
      EXPECT_TRUE(painted);
      EXPECT_EQ(failuresOf(set), (std::vector<std::string>{"c.nanorc:7: Color \"bad\" not understood"}));
      break;
    }
    // A palette that did not fit is the caller's to report; anything else
    // that ran out is named.
    if (prepared && !painted) continue;
    std::vector<std::string> failures = failuresOf(set);
    // This has to stop the test on an empty list, as back() on an empty vector is undefined.
    ASSERT_FALSE(failures.empty()) << n;
    EXPECT_EQ(failures.back(), "Not enough memory for the syntax rules") << n;
  }
}

}  // namespace
