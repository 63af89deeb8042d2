/*
 * Checks a list of files and directories against a real directory tree built for each test. open()
 * places the list on the screen and reads a path, setPath() reads another relative to the
 * directory listed, and Enter on a line either changes the directory or hands the file's name to
 * fileChosen(). A read shows a hint and takes it back, and a failed one also queues an error
 * event, which the tests collect with events(). Line texts and drawn cells are checked apart,
 * because a long name is stored whole but drawn shortened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "core/Messages.h"
#include "platform/KeyWords.h"
#include "text/LineBuffer.h"
#include "view/DirList.h"
#include "windows/StatusLine.h"

namespace {

// A list that notes the names and the hints handed to it.
class RecordingList : public DirList {
 public:
  // The overrides do not call the base class; they note the call and report success.
  bool fileChosen(const char* name) override {
    chosen.push_back(name);
    return true;
  }
  bool showHint(const char* hint) override {
    hints.push_back(hint);
    return true;
  }
  // Goes into the same vector as the hints shown, so a test can check the order of showing and
  // hiding.
  void hideHint() override { hints.push_back("hidden"); }
  std::vector<std::string> chosen;
  std::vector<std::string> hints;
};

constexpr uint8_t kListColour = 0x1F;  // white on blue
constexpr uint8_t kBarColour = 0x71;   // blue on light grey

class DirListTest : public ConsoleFixture {
 protected:
  // The tree every test lists:
  //   a.c (7)  B.TXT (120)  "c d.txt" (1)  "Long file name.text" (3000)  .hidden
  //   SRC/ main.c (10) Util.C (20) readme (2) deep/      docs/      .git/
  void SetUp() override {
    ConsoleFixture::SetUp();
    // The names cover mixed case, a blank inside a name, a name too long for its column and names
    // with a leading dot. The last kind, .hidden and .git, must not turn up in a listing.
    tree.file("a.c", 7);
    tree.file("B.TXT", 120);
    tree.file("c d.txt", 1);
    tree.file("Long file name.text", 3000);
    tree.file(".hidden", 5);
    tree.directory("SRC");
    tree.file("SRC/main.c", 10);
    tree.file("SRC/Util.C", 20);
    tree.file("SRC/readme", 2);
    tree.directory("SRC/deep");
    tree.directory("docs");
    tree.directory(".git");
  }

  void TearDown() override {
    // Lifts the limit even when an ASSERT has left the test early; otherwise it could still hold
    // in the next test.
    setLineAllocationLimit(-1);
    ConsoleFixture::TearDown();
  }

  std::vector<std::string> lines() const { return lineTexts(list); }

  std::vector<std::string> events() {
    std::vector<std::string> out;
    Event e;
    // Fetching removes the events, so a call reports what has come since the call before it. An
    // empty result therefore also shows that the steps between raised no error.
    while (fetchEvent(e)) {
      // The parts are code, value and text. The parameter is read as a string for errors alone, as
      // another event need not carry one.
      out.push_back(std::to_string(e.code) + " " + std::to_string(e.value) + " " +
                    (e.code == evError ? paramAs<const char>(e.param) : "?"));
    }
    return out;
  }

  // One letter per cell of the list's columns: '.' list colour, 'b' bar.
  std::string barGrid(int firstRow, int lastRow) const {
    std::string out;
    for (int row = firstRow; row <= lastRow; ++row) {
      // These are the 25 columns the list covers in these tests. A cell in neither colour gives
      // '?', so it cannot pass for list or bar.
      for (int column = 28; column <= 52; ++column) {
        uint8_t a = console.attributeAt(column, row);
        out += a == kListColour ? '.' : a == kBarColour ? 'b' : '?';
      }
      out += '\n';
    }
    return out;
  }

  std::string at(const char* name) const { return tree.path(name); }

  ScratchDirectory tree;
  RecordingList list;
};

// A blank leads a file, a slash a directory; files come first, and both groups are sorted without
// regard to case. The name is padded to 12 characters and the size to 11, which with the first
// character makes 24. The long name is not cut here: its line has 1 + 19 + 11 = 31 characters.
const std::vector<std::string> kRootListing = {
    " a.c                   7",
    " B.TXT               120",
    " c d.txt               1",
    " Long file name.text       3000",
    "/.",
    "/..",
    "/docs",
    "/SRC",
};

TEST_F(DirListTest, ListsMatchingFilesByNameThenTheDirectories) {
  int depth = statusLine.depth;
  // Column 28 and row 7 are the top left cell, and 11 is the distance to the last row, so the list
  // takes rows 7 to 18.
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  EXPECT_EQ(lines(), kRootListing);
  EXPECT_EQ(list.directory, tree.root);
  EXPECT_STREQ(list.pattern, "*.*");
  EXPECT_EQ(statusLine.depth, depth);  // the reading hint is gone again
  EXPECT_EQ(list.hints, (std::vector<std::string>{kReadingDirectoryHint, "hidden"}));
  EXPECT_TRUE(events().empty());
  // In drawing, the long name becomes 8 + 3 + 7 = 18 characters, so its size ends in the same
  // column as the others.
  EXPECT_EQ(picture(console, 28, 7, 52, 16),
            " a.c                   7 \n"
            " B.TXT               120 \n"
            " c d.txt               1 \n"
            " Long fil...me.text 3000 \n"
            "/.                       \n"
            "/..                      \n"
            "/docs                    \n"
            "/SRC                     \n"
            "                         \n"
            "                         \n");
  // Inactive: the whole rectangle in the list colour, no bar.
  std::string plain;
  for (int row = 7; row <= 18; ++row) plain += ".........................\n";
  EXPECT_EQ(barGrid(7, 18), plain);
}

TEST_F(DirListTest, PatternsMatchWithoutCaseAndMatchingNothingLeavesTheDirectories) {
  ASSERT_TRUE(list.open(28, 7, 11, at("SRC/*.c").c_str()));
  EXPECT_EQ(lines(), (std::vector<std::string>{" main.c               10", " Util.C               20", "/.",
                                               "/..", "/deep"}));
  // Relative to SRC, which was listed before. Matching no file is a success without an error
  // event, and the pattern does not filter the directories.
  EXPECT_TRUE(list.setPath("*.zzz"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"/.", "/..", "/deep"}));
  EXPECT_TRUE(events().empty());
}

TEST_F(DirListTest, TypedPathsResolveAgainstTheListedDirectory) {
  const char* home = std::getenv("HOME");
  // Copied before setenv(), which may make the pointer from getenv() invalid. HOME then names the
  // tree, so that the case with ~ has a known result.
  std::string savedHome = home ? home : "";
  setenv("HOME", tree.root.c_str(), 1);
  struct Case {
    std::string typed, directory, pattern;
  };
  // What follows the last slash is the pattern, even a plain name: ~/SRC/Util.c lists SRC with the
  // pattern Util.c. A last part of . or .. names a directory instead, and an empty one gives *.*.
  // Steps up inside a path are resolved, so SRC/deep/../../docs/ is stored as docs.
  const std::vector<Case> cases = {
      {"*.c", tree.path("SRC"), "*.c"},
      {"deep/", tree.path("SRC/deep"), "*.*"},
      {"", tree.path("SRC"), "*.*"},
      {".", tree.path("SRC"), "*.*"},
      {"..", tree.root, "*.*"},
      {"../docs/x*", tree.path("docs"), "x*"},
      {tree.path("SRC/deep/../../docs/"), tree.path("docs"), "*.*"},
      {"~/SRC/Util.c", tree.path("SRC"), "Util.c"},
      {"/", "/", "*.*"},
  };
  for (const Case& c : cases) {
    // Opened anew because a typed path is relative to the directory listed, and the case before
    // may have changed it.
    ASSERT_TRUE(list.open(28, 7, 11, at("SRC/*.*").c_str()));
    EXPECT_TRUE(list.setPath(c.typed.c_str())) << c.typed;
    EXPECT_EQ(list.directory, c.directory) << c.typed;
    EXPECT_EQ(list.pattern, c.pattern) << c.typed;
  }
  // The last case listed the root, which has no . or .. entries.
  for (const std::string& line : lines()) EXPECT_TRUE(line != "/." && line != "/..") << line;
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(DirListTest, EnterChangesDirectoryKeepingAWildcardPattern) {
  ASSERT_TRUE(list.open(28, 7, 11, at("*.c").c_str()));
  ASSERT_TRUE(list.selectName("SRC"));
  list.handleKey(kEnter);
  EXPECT_EQ(list.directory, tree.path("SRC"));
  EXPECT_STREQ(list.pattern, "*.c");
  EXPECT_EQ(lines()[0], " main.c               10");
  ASSERT_TRUE(list.selectName(".."));
  list.handleKey(kEnter);
  EXPECT_EQ(list.directory, tree.root);
  EXPECT_EQ(lines()[0], " a.c                   7");
  // Enter on . reads the same directory again; like the other two steps it hands no name to
  // fileChosen().
  ASSERT_TRUE(list.selectName("."));
  list.handleKey(kEnter);
  EXPECT_EQ(list.directory, tree.root);
  EXPECT_TRUE(list.chosen.empty());
  EXPECT_TRUE(events().empty());
}

// A pattern without wildcards is not taken along: B.TXT would match nothing in SRC and leave its
// directories alone in the list, so the pattern becomes *.*.
TEST_F(DirListTest, EnterChangesDirectoryReplacingAPlainName) {
  ASSERT_TRUE(list.open(28, 7, 11, at("B.TXT").c_str()));
  EXPECT_EQ(lines(), (std::vector<std::string>{" B.TXT               120", "/.", "/..", "/docs", "/SRC"}));
  ASSERT_TRUE(list.selectName("SRC"));
  list.handleKey(kEnter);
  EXPECT_STREQ(list.pattern, "*.*");
  EXPECT_EQ(lines().size(), 6u);  // three files, three directories
}

TEST_F(DirListTest, EnterOnAFileHandsOverItsWholeName) {
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  // The name handed over has neither the leading blank nor the size. It must not end at its first
  // blank, as "c d.txt" shows, nor be the shortened form that is drawn for the long one.
  for (const char* name : {"a.c", "c d.txt", "Long file name.text"}) {
    ASSERT_TRUE(list.selectName(name)) << name;
    list.handleKey(kEnter);
    ASSERT_FALSE(list.chosen.empty());
    EXPECT_EQ(list.chosen.back(), name);
  }
  EXPECT_EQ(list.directory, tree.root);
}

TEST_F(DirListTest, SelectNameComparesNamesExactly) {
  // Needs a file system that tells upper from lower case; elsewhere this would be the same file as
  // SRC/main.c.
  tree.file("SRC/main.C", 3);
  ASSERT_TRUE(list.open(28, 7, 11, at("SRC/*.*").c_str()));
  // Patterns ignore case, but a selection does not, or main.c and main.C could not be told apart.
  EXPECT_FALSE(list.selectName("README"));
  EXPECT_TRUE(list.selectName("readme"));
  EXPECT_EQ(std::string(list.current->text), " readme                2");
  // The line found is also scrolled to the first row.
  EXPECT_EQ(list.top, list.current);
  EXPECT_TRUE(list.selectName("main.C"));
  EXPECT_EQ(std::string(list.current->text), " main.C                3");
  EXPECT_TRUE(list.selectName("main.c"));
  EXPECT_EQ(std::string(list.current->text), " main.c               10");
  Line* before = list.current;
  // A name that is not listed leaves the selection where it was.
  EXPECT_FALSE(list.selectName("missing.c"));
  EXPECT_EQ(list.current, before);
}

TEST_F(DirListTest, TheBarMovesOnlyUpAndDown) {
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  list.activate();
  EXPECT_EQ(barGrid(7, 9),
            "bbbbbbbbbbbbbbbbbbbbbbbbb\n"
            ".........................\n"
            ".........................\n");
  list.handleKey(kDown);
  std::string second =
      ".........................\n"
      "bbbbbbbbbbbbbbbbbbbbbbbbb\n"
      ".........................\n";
  EXPECT_EQ(barGrid(7, 9), second);
  // The keys run one after another without a reset, so each must leave the bar on the second row
  // and the cursor in the list's first column.
  for (uint16_t key : {kLeft, kRight, kHome, kEnd}) {
    list.handleKey(key);
    EXPECT_EQ(barGrid(7, 9), second) << key;
    EXPECT_EQ(console.cursorColumn(), 28) << key;
    EXPECT_EQ(console.cursorRow(), 8) << key;
  }
  list.deactivate();
  EXPECT_EQ(barGrid(7, 9),
            ".........................\n"
            ".........................\n"
            ".........................\n");
}

TEST_F(DirListTest, AScrollKeepsOneBar) {
  ASSERT_TRUE(list.open(28, 7, 2, at("*.*").c_str()));  // rows 7 to 9
  list.activate();
  for (int i = 0; i < 4; ++i) list.handleKey(kDown);
  EXPECT_EQ(picture(console, 28, 7, 52, 9),
            " c d.txt               1 \n"
            " Long fil...me.text 3000 \n"
            "/.                       \n");
  EXPECT_EQ(barGrid(7, 9),
            ".........................\n"
            ".........................\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbb\n");
  list.handleKey(kCtrlT);
  list.handleKey('T');
  EXPECT_EQ(barGrid(7, 9),
            "bbbbbbbbbbbbbbbbbbbbbbbbb\n"
            ".........................\n"
            ".........................\n");
  EXPECT_EQ(console.rowText(7).substr(28, 4), " a.c");
}

TEST_F(DirListTest, AMissingDirectoryOrAnOverlongPathCannotBeRead) {
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  // Drops the pair noted by open(), so that the check below sees the failed read alone.
  list.hints.clear();
  EXPECT_FALSE(list.setPath("nothere/*.*"));
  // A failed read leaves one empty line in place of the old listing, unlike running out of memory,
  // which leaves no line at all.
  EXPECT_EQ(lines(), std::vector<std::string>{""});
  // The hint is taken back on a failure too.
  EXPECT_EQ(list.hints, (std::vector<std::string>{kReadingDirectoryHint, "hidden"}));
  EXPECT_EQ(events(), std::vector<std::string>{"1 0 Specified path could not be read"});

  EXPECT_FALSE(list.setPath(at("a.c/*.*").c_str()));  // a file is no directory
  EXPECT_EQ(events(), std::vector<std::string>{"1 0 Specified path could not be read"});

  // An absolute path, so the result does not depend on the directory the failed calls have left
  // behind.
  ASSERT_TRUE(list.setPath((tree.root + "/").c_str()));
  std::string overlong = std::string(kPathSize, 'x');
  EXPECT_FALSE(list.setPath(overlong.c_str()));
  EXPECT_EQ(list.directory, tree.root);  // never cut short and used
  EXPECT_EQ(events(), std::vector<std::string>{"1 0 Specified path could not be read"});
  EXPECT_FALSE(list.open(28, 7, 11, at("docs/gone/*.*").c_str()));
  EXPECT_EQ(events(), std::vector<std::string>{"1 0 Specified path could not be read"});
}

TEST_F(DirListTest, AnUnreadableDirectoryCannotBeRead) {
  // Root may read a directory whatever its permissions, so the failure could not be brought about.
  if (ScratchDirectory::runningAsRoot()) GTEST_SKIP() << "permissions do not hold for root";
  tree.directory("locked");
  tree.permissions("locked", 0);
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  ASSERT_TRUE(list.selectName("locked"));
  list.handleKey(kEnter);
  EXPECT_EQ(lines(), std::vector<std::string>{""});
  EXPECT_EQ(events(), std::vector<std::string>{"1 0 Specified path could not be read"});
  // Going up from there lists the parent again.
  EXPECT_TRUE(list.setPath(".."));
  // The list had taken over the unreadable directory as its own, so .. leads from locked to the
  // tree's root. Had it stayed on the root, .. would have led above the tree.
  EXPECT_EQ(list.directory, tree.root);
}

TEST_F(DirListTest, RunningOutOfMemoryEmptiesTheList) {
  ASSERT_TRUE(list.open(28, 7, 11, at("*.*").c_str()));
  // Two lines can be made and the next one fails. Those two must go as well, as a partial listing
  // would look like a complete one.
  setLineAllocationLimit(2);
  EXPECT_FALSE(list.setPath("*.*"));
  setLineAllocationLimit(-1);
  EXPECT_FALSE(list.notEmpty());
  EXPECT_EQ(events(), std::vector<std::string>{std::string("1 0 ") + kNotEnoughMemory});
  EXPECT_FALSE(list.openSelected());
  EXPECT_TRUE(events().empty());  // nothing to open: no error either
  // The pattern alone is given, so getting the full listing back shows that the directory outlived
  // the failure.
  EXPECT_TRUE(list.setPath("*.*"));
  EXPECT_EQ(lines(), kRootListing);
}

}  // namespace

namespace {

// UTF-8 names are padded and shortened by cells, cut between characters,
// so that their sizes end where the others' do.
TEST_F(DirListTest, Utf8NamesLineUpByTheirCells) {
  tree.directory("u");
  tree.file(
      "u/\xC3\x9Cn\xC3\xAF"
      "c\xC3\xB6"
      "d\xC3\xA9 f\xC3\xAFl\xC3\xA9 n\xC3\xA4m\xC3\xA9.text",
      3000);
  tree.file(
      "u/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xAE"
      "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
      3000);
  tree.file("u/\xC3\xA9t\xC3\xA9.c", 7);
  ASSERT_TRUE(list.open(28, 7, 11, at("u/*.*").c_str()));
  // The row from the list's first column, without the blanks after it.
  auto shown = [&](int row) {
    // substr() counts bytes, which fits the list's first column as long as the 28 cells before it
    // hold one byte each.
    std::string text = console.rowShown(row).substr(28);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  EXPECT_EQ(shown(7),
            " \xC3\x9Cn\xC3\xAF"
            "c\xC3\xB6"
            "d\xC3\xA9 ...m\xC3\xA9.text 3000");
  EXPECT_EQ(shown(8), " \xC3\xA9t\xC3\xA9.c                 7");
  // Four wide characters fill the 8 cells before the dots. Of the 7 cells after them the ending
  // takes 2 + 4 = 6, because one more cell would split a wide character; the cell left over
  // becomes a second blank before the size, which still ends in line with the others.
  EXPECT_EQ(shown(9), " \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE...\xE3\x83\xAB.txt  3000");
}

}  // namespace
