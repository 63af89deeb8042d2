#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "LineTexts.h"
#include "ViewFixture.h"
#include "view/TextView.h"

namespace {

class FindTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    // 20 columns, 4 rows: the found line goes one row below top.
    fill(view, {"alpha beta", "gamma Beta beta", "\tdelta", "BETA", "omega"}, 0, 1, 19, 4);
  }

  void cursorAt(int line, int column) {
    view.current = view.lineWithNumber(line);
    view.lineNumber = line;
    view.column = static_cast<int16_t>(column);
    view.placeCursor();
  }

  TextView view;
};

struct FindCase {
  const char* name;
  uint16_t flags;
  const char* text;
  int fromLine, fromColumn;  // the cursor before the search
  int line, start, end;      // the match found
  int column;                // the cursor after it
};

TEST_F(FindTest, FindsInBothDirectionsWithAndWithoutCaseAndWildcards) {
  const FindCase cases[] = {
      {"from the first line", 0, "beta", 3, 0, 0, 6, 10, 10},
      {"from the cursor", kSearchFromCursor, "beta", 0, 7, 1, 6, 10, 10},
      {"from the cursor standing on the match", kSearchFromCursor, "beta", 0, 6, 0, 6, 10, 10},
      {"from the cursor beyond the end of its line", kSearchFromCursor, "beta", 0, 12, 1, 6, 10, 10},
      {"case sensitive", kSearchFromCursor | kSearchCaseSensitive, "beta", 1, 0, 1, 11, 15, 15},
      {"case sensitive capitals", kSearchCaseSensitive, "BETA", 0, 0, 3, 0, 4, 4},
      {"upwards from the last line", kSearchUpwards, "beta", 0, 0, 3, 0, 4, 4},
      {"upwards from the cursor", kSearchFromCursor | kSearchUpwards, "alpha", 2, 0, 0, 0, 5, 5},
      {"upwards looks only before the cursor", kSearchFromCursor | kSearchUpwards, "beta", 1, 8, 0, 6, 10,
       10},
      {"upwards finds a match that ends at the cursor", kSearchFromCursor | kSearchUpwards, "gamma", 1, 5, 1,
       0, 5, 5},
      {"upwards from beyond the end takes the last match above", kSearchFromCursor | kSearchUpwards, "beta",
       2, 20, 1, 11, 15, 15},
      {"upwards never looks below the cursor", kSearchFromCursor | kSearchUpwards, "omega", 3, 4, -1, 0, 0,
       0},
      {"upwards a star stops at the cursor", kSearchFromCursor | kSearchUpwards | kSearchWildcards, "g*a", 1,
       8, 1, 0, 5, 5},
      {"wildcards", kSearchWildcards, "d?l*", 0, 0, 2, 1, 6, 13},
      {"wildcards, case sensitive", kSearchWildcards | kSearchCaseSensitive, "B?TA", 0, 0, 3, 0, 4, 4},
      {"a question mark without wildcards is a character", 0, "d?l", 0, 0, -1, 0, 0, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    cursorAt(c.fromLine, c.fromColumn);
    view.setSearchFlags(c.flags);
    view.setSearchText(c.text);
    int found = view.findAgain();
    if (c.line < 0) {
      EXPECT_EQ(found, 0);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(numberOf(view, view.current), c.line);
    EXPECT_EQ(view.lineNumber, c.line);
    EXPECT_EQ(view.matchStart, c.start);
    EXPECT_EQ(view.matchEnd, c.end);
    EXPECT_EQ(view.column, c.column);
  }
}

TEST_F(FindTest, FindNextGoesOnFromTheMatch) {
  view.setSearchText("beta");
  view.setSearchFlags(0);
  ASSERT_TRUE(view.findAgain());
  int expected[][2] = {{1, 6}, {1, 11}, {3, 0}};
  for (auto& match : expected) {
    ASSERT_TRUE(view.findNext());
    EXPECT_EQ(view.lineNumber, match[0]);
    EXPECT_EQ(view.matchStart, match[1]);
  }
  // No wrap-around: at the last match the search finds nothing and changes
  // nothing.
  EXPECT_FALSE(view.findNext());
  EXPECT_EQ(view.lineNumber, 3);
  EXPECT_EQ(view.matchStart, 0);
  // findAgain with the from-cursor bit off starts at the first line again.
  ASSERT_TRUE(view.findAgain());
  EXPECT_EQ(view.lineNumber, 0);
}

TEST_F(FindTest, FindNextUpwardsStepsToEachEarlierMatchAndEnds) {
  view.setSearchText("beta");
  view.setSearchFlags(kSearchUpwards);
  ASSERT_TRUE(view.findAgain());
  EXPECT_EQ(view.lineNumber, 3);
  int expected[][2] = {{1, 11}, {1, 6}, {0, 6}};
  for (auto& match : expected) {
    ASSERT_TRUE(view.findNext());
    EXPECT_EQ(view.lineNumber, match[0]);
    EXPECT_EQ(view.matchStart, match[1]);
  }
  EXPECT_FALSE(view.findNext());
  EXPECT_EQ(view.lineNumber, 0);
  EXPECT_EQ(view.matchStart, 6);
}

TEST_F(FindTest, ANotFoundSearchLeavesCursorScreenAndMatchAlone) {
  view.setSearchText("alpha");
  view.setSearchFlags(0);
  ASSERT_TRUE(view.findAgain());
  cursorAt(1, 3);
  view.draw();
  std::string shown = cells(0, 0, rightColumn(), bottomRow());
  std::string colours = attributes(0, 0, rightColumn(), bottomRow());
  for (const char* text : {"zeta", "alpha", ""}) {
    EXPECT_FALSE(view.find(1, 0, 0, 0, text)) << text;  // alpha lies behind the cursor
  }
  EXPECT_FALSE(view.find(0, 0, 1, 0, "ALPHA"));
  EXPECT_FALSE(view.find(1, 1, 0, 0, "omega"));  // upwards, omega lies below
  EXPECT_EQ(view.lineNumber, 1);
  EXPECT_EQ(view.column, 3);
  EXPECT_EQ(view.matchStart, 0);
  EXPECT_EQ(view.matchEnd, 5);
  EXPECT_EQ(view.needsRedraw, 0);
  EXPECT_EQ(cells(0, 0, rightColumn(), bottomRow()), shown);
  EXPECT_EQ(attributes(0, 0, rightColumn(), bottomRow()), colours);
}

TEST_F(FindTest, SearchingOnFromAMatchAtTheEndOfAFullLineMovesOn) {
  constexpr int L = kTestLineLimit;
  std::string full = std::string(L - 1, 'b') + "a";
  TextView v;
  v.lineLimit = L;
  fill(v, {full.c_str(), "xa"}, 0, 1, 19, 4);
  v.setSearchText("a");
  v.setSearchFlags(0);
  ASSERT_TRUE(v.findAgain());
  EXPECT_EQ(v.matchStart, L - 1);
  EXPECT_EQ(v.column, L - 1);  // the column limit of a full line
  ASSERT_TRUE(v.findNext());
  EXPECT_EQ(v.lineNumber, 1);
  EXPECT_EQ(v.matchStart, 1);
  // Standing on that last character without such a match, it is found.
  v.current = v.first;
  v.column = L - 1;
  ASSERT_TRUE(v.findNext());
  EXPECT_EQ(v.lineNumber, 0);
}

TEST_F(FindTest, BeyondTheEndOfTheLastLineOnlyAnUpwardSearchFinds) {
  cursorAt(4, 9);
  EXPECT_FALSE(view.find(1, 0, 0, 0, "omega"));
  EXPECT_TRUE(view.find(1, 1, 0, 0, "omega"));
  EXPECT_EQ(view.lineNumber, 4);
  EXPECT_EQ(view.matchStart, 0);
}

TEST_F(FindTest, TheMatchIsShownHighlightedInTheMiddleOfTheWindow) {
  ASSERT_TRUE(view.find(0, 0, 0, 0, "ETA"));
  EXPECT_EQ(cells(0, 1, 19, 4),
            "alpha beta          \n"
            "gamma Beta beta     \n"
            "        delta       \n"
            "BETA                ");
  EXPECT_EQ(attributes(0, 1, 19, 4),
            ".......HHH..........\n"
            "....................\n"
            "....................\n"
            "....................");
  EXPECT_EQ(view.needsRedraw, 0);
  EXPECT_EQ(console.cursorColumn(), 10);
  EXPECT_EQ(console.cursorRow(), 1);
  // A match on a later line scrolls it to the second row; a tab before the
  // match moves the highlight by eight cells.
  ASSERT_TRUE(view.find(0, 0, 0, 0, "elt"));
  EXPECT_EQ(cells(0, 1, 19, 2),
            "gamma Beta beta     \n"
            "        delta       ");
  EXPECT_EQ(attributes(0, 1, 19, 2),
            "....................\n"
            ".........HHH........");
  EXPECT_EQ(console.cursorColumn(), 12);
  EXPECT_EQ(console.cursorRow(), 2);
}

TEST_F(FindTest, AMatchOnATabIsHighlightedOverTheWholeTab) {
  TextView tabs;
  fill(tabs, {"a\tb\tc"}, 0, 1, 19, 2);
  ASSERT_TRUE(tabs.find(0, 0, 0, 1, "\tb"));
  EXPECT_EQ(attributes(0, 1, 19, 1), ".HHHHHHHHH..........");
  // The cursor stands on the last cell of the tab after the match, which is
  // still the character after it.
  EXPECT_EQ(tabs.cursorIndex(), 3);
}

TEST_F(FindTest, AMatchFarRightScrollsTheViewToIt) {
  std::string text = std::string(40, '.') + "needle";
  TextView wide;
  fill(wide, {"first", text.c_str()}, 0, 1, 9, 4);
  ASSERT_TRUE(wide.find(0, 0, 0, 0, "needle"));
  EXPECT_EQ(wide.column, 46);
  EXPECT_EQ(wide.leftColumn, 37);
  EXPECT_EQ(cells(0, 1, 9, 2),
            "          \n"
            "...needle ");
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..........\n"
            "...HHHHHH.");
}

}  // namespace

namespace {

// A search text holds kSearchTextLength characters whatever their bytes;
// a longer one is cut after a whole character, so the text looked for is
// never half a character (nor a letter without its mark).
TEST(SearchTextTest, ALongSearchTextIsCutAfterAWholeCharacter) {
  TextView view;
  for (const std::string c : {"x", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(c);
    std::string full;
    for (int i = 0; i < kSearchTextLength; ++i) full += c;
    view.setSearchText((full + c).c_str());
    EXPECT_EQ(std::string(view.searchText), full);
  }
  std::string almost(kSearchTextLength - 1, 'x');
  view.setSearchText((almost + "e\xCC\x81").c_str());
  EXPECT_EQ(std::string(view.searchText), almost);
}

}  // namespace

// A loaded text's lines lie side by side in the line pool, and a find passes
// over the stretches that cannot hold a match: what it finds there must be
// what a search of each line finds, in both directions, with edited lines
// among the loaded ones and what freed lines left in the pool between them.
class LoadedFindTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    std::string text;
    for (int i = 0; i < kLines; ++i) {
      if (i == 1500) {
        text += "the h\xC3\xB4tel-desk and a Needle-in-the-middle";
      } else if (i == 2100) {
        text += "stale-needle-x";
      } else if (i == 2200) {
        text += "stale-needle-y";
      } else if (i == kLines - 1) {
        text += std::string("tail\0 needle-at-the-end", 23);
      } else {
        text += "line " + std::to_string(i) + " of some filler text";
      }
      if (i < kLines - 1) text += '\n';
    }
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    uint16_t mode = 0;
    FileTime time;
    ASSERT_EQ(view.load(path, mode, time), ReadResult::kOk);
    view.setBounds(0, 1, 19, 4);
    view.setColour(kText);
    view.reset();
  }
  void TearDown() override {
    unlink(path);
    ViewFixture::TearDown();
  }

  static constexpr int kLines = 3000;
  char path[32] = "/tmp/tiva-findtest-XXXXXX";
  TextView view;
};

TEST_F(LoadedFindTest, FindsWhatEachLineHoldsAndNothingFreedLinesLeft) {
  // Line 2100 is replaced by a line of the general allocator among the
  // pooled ones, 2200 deleted, 700 replaced by one that holds a match: the
  // old texts stay in the pool's block. Then 50 lines come after line 1000.
  ASSERT_NE(view.replaceLine(view.lineWithNumber(2100), "fresh", 6), nullptr);
  ASSERT_EQ(view.deleteLine(view.lineWithNumber(2200)), 1);
  const char moved[] = "now stale-needle-z here";
  ASSERT_NE(view.replaceLine(view.lineWithNumber(700), moved, sizeof moved), nullptr);
  // A file read into the middle: its lines lie in the pool after the
  // others, so the links go up and back down again.
  char inserted[] = "/tmp/tiva-findtest-XXXXXX";
  int fd = mkstemp(inserted);
  ASSERT_GE(fd, 0);
  std::string more;
  for (int i = 0; i < 50; ++i) more += (i > 0 ? "\ninserted " : "inserted ") + std::to_string(i);
  ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  close(fd);
  uint16_t mode = 0;
  FileTime time;
  ReadResult read = view.readFile(inserted, mode, time, view.lineWithNumber(1000), view.lineWithNumber(1001));
  unlink(inserted);
  ASSERT_EQ(read, ReadResult::kOk);
  // From the top, or upwards from the end; the cursor is not checked.
  const FindCase cases[] = {
      {"plain", kSearchCaseSensitive, "Needle-in", 0, 0, 1550, 22, 31, 0},
      {"case-blind", 0, "NEEDLE-IN", 0, 0, 1550, 22, 31, 0},
      {"case-blind, a character outside ASCII", 0, "H\xC3\x94TEL-DESK", 0, 0, 1550, 4, 15, 0},
      {"wildcards", kSearchWildcards, "n?edle-*-middle", 0, 0, 1550, 22, 42, 0},
      {"regular expression", kSearchRegex, "ne+dle-i[n]-THE", 0, 0, 1550, 22, 35, 0},
      {"after a zero byte in the last line", kSearchCaseSensitive, "needle-at", 0, 0, 3048, 6, 15, 0},
      {"an inserted line", 0, "inserted 42", 0, 0, 1043, 0, 11, 0},
      {"upwards, an inserted line", kSearchUpwards, "inserted 7", 0, 0, 1008, 0, 10, 0},
      {"a replaced line", 0, "needle-z", 0, 0, 700, 10, 18, 0},
      {"upwards", kSearchUpwards, "needle-in", 0, 0, 1550, 22, 31, 0},
      {"upwards, regular expression", kSearchUpwards | kSearchRegex, "needle-z", 0, 0, 700, 10, 18, 0},
      {"not what a replaced line held", 0, "needle-x", 0, 0, -1, 0, 0, 0},
      {"not what a deleted line held", 0, "needle-y", 0, 0, -1, 0, 0, 0},
      {"upwards, not what a deleted line held", kSearchUpwards, "needle-y", 0, 0, -1, 0, 0, 0},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    view.setSearchFlags(c.flags);
    view.setSearchText(c.text);
    int found = view.findAgain();
    if (c.line < 0) {
      EXPECT_EQ(found, 0);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(view.lineNumber, c.line);
    EXPECT_EQ(view.matchStart, c.start);
    EXPECT_EQ(view.matchEnd, c.end);
  }
}
