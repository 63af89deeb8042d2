/*
 * Checks how the cursor and the visible window of a TextView move in answer to keys and to direct
 * calls of its move methods. Most tests fill a view, then hand a table of cases to one shared loop
 * that sets a starting position, sends the keys and compares where the view ends up. Positions are
 * written straight into the view's fields, so a case can start from a state that no single key
 * would reach. The remaining tests call the moves themselves, look at the screen's cells, or
 * compare word moves on a very long line with word starts noted while the line was built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ViewFixture.h"
#include "platform/KeyWords.h"
#include "text/Line.h"
#include "view/TextView.h"

namespace {

// Where the cursor stands: line numbers of the cursor line and the top line,
// the cursor column and the left column.
struct Spot {
  // Line numbers count from 0, so in a text of ten lines the last is 9.
  int line;
  int top;
  // Counted in screen cells, not bytes: just after the text of "\tx" it is 9, as the tab fills
  // cells 0 to 7. It may lie beyond the end of the line.
  int column;
  // The column shown in the window's leftmost cell; above 0 the view is scrolled right.
  int left;
};

struct MoveCase {
  const char* name;
  // Sent in order with no check between them, so a prefix such as Ctrl-T and the key that
  // completes it make one case.
  std::vector<uint16_t> keys;
  Spot from;
  Spot to;
};

// googletest builds a new fixture object for each test, so a line limit, character set or scroll
// mode set on the view in one test does not reach the next.
class MovementTest : public ViewFixture {
 protected:
  // Sets the fields directly, without a move, so nothing scrolls or clamps the position on the
  // way. placeCursor comes last because the cursor's screen cell follows from the fields set
  // before it.
  void place(const Spot& spot) {
    view.current = view.lineWithNumber(spot.line);
    view.top = view.lineWithNumber(spot.top);
    view.lineNumber = spot.line;
    view.column = static_cast<int16_t>(spot.column);
    view.leftColumn = static_cast<int16_t>(spot.left);
    view.placeCursor();
  }

  // Checks the position and every invariant that ties the fields together.
  void expectAt(const Spot& spot, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(numberOf(view, view.current), spot.line);
    EXPECT_EQ(view.lineNumber, spot.line);
    EXPECT_EQ(numberOf(view, view.top), spot.top);
    EXPECT_EQ(view.column, spot.column);
    EXPECT_EQ(view.leftColumn, spot.left);
    EXPECT_EQ(view.cursorX, view.x1 + spot.column - spot.left);
    EXPECT_EQ(view.cursorY, view.y1 + spot.line - spot.top);
    EXPECT_EQ(console.cursorColumn(), view.cursorX);
    EXPECT_EQ(console.cursorRow(), view.cursorY);
    // A prefix has to be used up by the key after it, even one that does nothing with it;
    // otherwise the next case's first key would be taken as its second half.
    EXPECT_EQ(view.prefixState, kNoPrefix);
    // No drawing may be left pending once a key has been handled.
    EXPECT_EQ(view.needsRedraw, 0);
  }

  // The cases share one view and its text; only the position is set anew before each. The case's
  // name goes along so that a failure tells which row of the table it belongs to.
  void run(const MoveCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const MoveCase& c = cases[i];
      place(c.from);
      for (uint16_t key : c.keys) view.handleKey(key);
      expectAt(c.to, c.name);
    }
  }

  TextView view;
};

// A window of 10 columns and 4 rows: a page is 3 lines, w is 9.
TEST_F(MovementTest, LineAndPageKeys) {
  fillNumbered(view, 10);
  const MoveCase cases[] = {
      {"Up on the first line", {kUp}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"Down on the last line", {kDown}, {9, 6, 0, 0}, {9, 6, 0, 0}},
      {"Down inside the window", {kDown}, {0, 0, 1, 0}, {1, 0, 1, 0}},
      {"Up inside the window", {kUp}, {2, 0, 1, 0}, {1, 0, 1, 0}},
      {"Down on the bottom row scrolls a line", {kDown}, {3, 0, 0, 0}, {4, 1, 0, 0}},
      {"Up on the top row scrolls a line", {kUp}, {2, 2, 0, 0}, {1, 1, 0, 0}},
      {"PgDn from the start", {kPgDn}, {0, 0, 0, 0}, {3, 3, 0, 0}},
      {"PgDn keeps the cursor row", {kPgDn}, {2, 1, 0, 0}, {5, 4, 0, 0}},
      {"PgDn with one line left", {kPgDn}, {8, 6, 0, 0}, {9, 7, 0, 0}},
      {"PgDn on the last line", {kPgDn}, {9, 6, 0, 0}, {9, 6, 0, 0}},
      {"PgUp in the middle", {kPgUp}, {7, 5, 0, 0}, {4, 2, 0, 0}},
      {"PgUp near the start brings the cursor row up", {kPgUp}, {2, 1, 0, 0}, {0, 0, 0, 0}},
      {"PgUp with top at the start", {kPgUp}, {3, 0, 0, 0}, {0, 0, 0, 0}},
      {"PgUp on the first line", {kPgUp}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"Ctrl-T T", {kCtrlT, 'T'}, {7, 5, 5, 0}, {0, 0, 0, 0}},
      {"Ctrl-T t", {kCtrlT, 't'}, {7, 5, 5, 0}, {0, 0, 0, 0}},
      {"Ctrl-T Ctrl-T", {kCtrlT, kCtrlT}, {7, 5, 5, 0}, {0, 0, 0, 0}},
      {"Ctrl-T B keeps the column", {kCtrlT, 'B'}, {1, 0, 2, 0}, {9, 6, 2, 0}},
      {"Ctrl-T b", {kCtrlT, 'b'}, {1, 0, 2, 0}, {9, 6, 2, 0}},
      {"Ctrl-T Ctrl-B", {kCtrlT, kCtrlB}, {1, 0, 2, 0}, {9, 6, 2, 0}},
      {"Ctrl-T then another key", {kCtrlT, 'x'}, {4, 2, 1, 0}, {4, 2, 1, 0}},
      {"Ctrl-T then Down only ends the prefix", {kCtrlT, kDown}, {4, 2, 1, 0}, {4, 2, 1, 0}},
      {"an unbound key", {'x', kEnter, kCtrlB}, {4, 2, 1, 0}, {4, 2, 1, 0}},
  };
  run(cases, std::size(cases));
}

TEST_F(MovementTest, PagesAndTheTextEndsInATallWindow) {
  fillNumbered(view, 30, 0, 1, 9, 20);  // 20 rows: a page is 19 lines
  const MoveCase cases[] = {
      {"PgDn with 5 lines below the cursor", {kPgDn}, {24, 10, 0, 0}, {29, 15, 0, 0}},
      {"PgUp with 5 lines above top", {kPgUp}, {12, 5, 0, 0}, {0, 0, 0, 0}},
      {"Ctrl-T B puts the last line on the bottom row", {kCtrlT, 'B'}, {0, 0, 0, 0}, {29, 10, 0, 0}},
  };
  run(cases, std::size(cases));
  // A text shorter than its window cannot have its last line on the bottom row; top stays on the
  // first line, and the fifth line shows on row 1 + 4 = 5.
  TextView shortText;
  fillNumbered(shortText, 5, 0, 1, 9, 20);
  shortText.handleKey(kCtrlT);
  shortText.handleKey('B');
  EXPECT_EQ(shortText.top, shortText.first);
  EXPECT_EQ(shortText.current, shortText.last);
  EXPECT_EQ(shortText.cursorY, 5);
}

// The rightmost column depends on the line. Without tabs it is L - 1; each leading tab adds 7,
// since one character fills 8 cells, giving L + 6 for one tab and L + 13 for two. A vertical move
// to a line with less room cuts the column to that line's limit, and the window scrolls left only
// if the new column would fall outside it: with left column L + 2 it goes to L - 1, with L - 4 it
// stays.
TEST_F(MovementTest, ColumnKeys) {
  constexpr int L = kTestLineLimit;
  std::string full(L, 'a');
  view.lineLimit = L;
  fill(view, {"abc", "", "\tx", full.c_str(), "\tab", "\t\tq", "xyz"});
  const MoveCase cases[] = {
      {"Right", {kRight}, {0, 0, 0, 0}, {0, 0, 1, 0}},
      {"Right beyond the end of the line", {kRight}, {0, 0, 5, 0}, {0, 0, 6, 0}},
      {"Right at the right edge scrolls", {kRight}, {0, 0, 9, 0}, {0, 0, 10, 1}},
      {"Left at column 0", {kLeft}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"Left", {kLeft}, {0, 0, 4, 0}, {0, 0, 3, 0}},
      {"Left at the left edge scrolls", {kLeft}, {0, 0, 5, 5}, {0, 0, 4, 4}},
      {"Right at the column limit without tabs", {kRight}, {0, 0, L - 1, L - 10}, {0, 0, L - 1, L - 10}},
      {"Right just before the column limit", {kRight}, {0, 0, L - 2, L - 10}, {0, 0, L - 1, L - 10}},
      {"Right just before the limit with a tab", {kRight}, {2, 0, L + 5, L - 4}, {2, 0, L + 6, L - 3}},
      {"Right at the limit with a tab", {kRight}, {2, 0, L + 6, L - 3}, {2, 0, L + 6, L - 3}},
      {"Home", {kHome}, {0, 0, 5, 0}, {0, 0, 0, 0}},
      {"Home scrolled right", {kHome}, {0, 0, 15, 10}, {0, 0, 0, 0}},
      {"End", {kEnd}, {0, 0, 0, 0}, {0, 0, 3, 0}},
      {"End from beyond the end", {kEnd}, {0, 0, 7, 0}, {0, 0, 3, 0}},
      {"End on an empty line", {kEnd}, {1, 0, 5, 0}, {1, 0, 0, 0}},
      {"End on a full line stands on the last character", {kEnd}, {3, 0, 0, 0}, {3, 0, L - 1, L - 10}},
      {"End on a short line scrolled right", {kEnd}, {0, 0, 25, 20}, {0, 0, 3, 3}},
      {"End past the right edge", {kEnd}, {4, 2, 0, 0}, {4, 2, 10, 1}},
      {"Down from two tabs beyond the limit of the line below",
       {kDown},
       {5, 3, L + 11, L + 2},
       {6, 3, L - 1, L - 1}},
      {"Down from two tabs just beyond the limit below", {kDown}, {5, 3, L + 4, L - 4}, {6, 3, L - 1, L - 4}},
      {"Up from one tab to an empty line with less room", {kUp}, {2, 0, L + 4, L - 4}, {1, 0, L - 1, L - 4}},
      {"Down to a line with more room keeps the column", {kDown}, {1, 0, L - 1, L - 4}, {2, 0, L - 1, L - 4}},
  };
  run(cases, std::size(cases));
}

// In a UTF-8 text the cursor stands only where a character begins: never on
// the second cell of a wide one, nor between a letter and its marks, which
// take no cell. A move that would stop there goes on to the next start
// (Right) or back to the character's own (the others), and the vertical
// moves keep the column they came from for the next line.
TEST_F(MovementTest, MovesInAUtf8TextStopWhereACharacterBegins) {
  fill(view, {"abcdef", "a\xE6\x97\xA5\xE6\x9C\xACx", "abcdef", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
              "e\xCC\x81\xE6\x97\xA5", "abcdefgh\xE6\x97\xA5x", "\t\xE6\x97\xA5"});
  view.charSet = CharSet::kUtf8;
  // Line 1: a 0, wide 1-2 and 3-4, x 5. Line 3: wide 0-1, 2-3, 4-5. Line 4:
  // e with its mark 0, wide 1-2. Line 5: wide 8-9, x 10. Line 6: a tab 0-7,
  // wide 8-9.
  const MoveCase cases[] = {
      {"Right onto a wide character", {kRight}, {1, 0, 0, 0}, {1, 0, 1, 0}},
      {"Right over a wide character", {kRight}, {1, 0, 1, 0}, {1, 0, 3, 0}},
      {"Right over the last wide character", {kRight}, {1, 0, 3, 0}, {1, 0, 5, 0}},
      {"Left onto a wide character", {kLeft}, {1, 0, 5, 0}, {1, 0, 3, 0}},
      {"Left over a wide character", {kLeft}, {1, 0, 3, 0}, {1, 0, 1, 0}},
      {"Right over a letter and its mark", {kRight}, {4, 0, 0, 0}, {4, 0, 1, 0}},
      {"Left onto a letter and its mark", {kLeft}, {4, 0, 1, 0}, {4, 0, 0, 0}},
      {"Right at the right edge over a wide character", {kRight}, {5, 0, 8, 0}, {5, 0, 10, 1}},
      {"Right through a tab stops in it", {kRight}, {6, 3, 6, 0}, {6, 3, 7, 0}},
      {"Right from a tab onto a wide character", {kRight}, {6, 3, 7, 0}, {6, 3, 8, 0}},
      {"Down onto a second cell", {kDown}, {2, 0, 3, 0}, {3, 0, 2, 0}},
      {"Up onto a second cell", {kUp}, {5, 2, 2, 0}, {4, 2, 1, 0}},
      {"Down and Up keep the column by cells", {kDown, kUp}, {2, 0, 3, 0}, {2, 0, 3, 0}},
      {"Down over two lines keeps it", {kDown, kDown}, {2, 0, 1, 0}, {4, 1, 1, 0}},
      {"PgDn onto a second cell", {kPgDn}, {0, 0, 5, 0}, {3, 3, 4, 0}},
      {"PgUp onto a second cell", {kPgUp}, {4, 2, 2, 0}, {1, 0, 1, 0}},
      {"Ctrl-T B onto a second cell", {kCtrlT, 'B'}, {0, 0, 9, 0}, {6, 3, 8, 0}},
      {"a move between forgets the column", {kDown, kRight, kLeft, kDown}, {2, 0, 3, 0}, {4, 1, 1, 0}},
  };
  run(cases, std::size(cases));
}

// Ctrl-Left on a long line walks back from its column checkpoints, and
// lands where a walk from the line's start lands: at the start of the last
// word that begins before the cursor. The line's words and gaps run from a
// character to several times the checkpoints' spacing, so that words and
// gaps cross one checkpoint or many, and hold wide characters, letters with
// marks and characters of several bytes; the cursor is put at every
// character near the runs' ends and at a spread of others.
TEST_F(MovementTest, WordLeftOnALongLineLandsWhereAWalkFromItsStartLands) {
  struct Piece {
    const char* bytes;
    // Whether the piece belongs to a word; runs of words and gaps take only pieces of their own
    // kind.
    bool word;
    // The PC pass uses only these, where one byte is one character.
    bool ascii;
  };
  const Piece pieces[] = {
      {"a", true, true},
      {"Z", true, true},
      {"7", true, true},
      {"_", true, true},
      {"\xC3\xA9", true, false},
      {"e\xCC\x81", true, false},
      {"\xE4\xB8\xAD", true, false},
      {" ", false, true},
      {"\t", false, true},
      {".", false, true},
      {"\xE2\x80\x94", false, false},
      {"\xF0\x9F\x98\x80", false, false},
  };
  // The bytes of a run: 1 to 3 characters, a few dozen, or 5,000 to 20,000.
  const int runLengths[] = {1, 2, 3, 40, 5000, 1, 12000, 2, 20000, 7};
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "PC");
    // A fixed seed, and plain remainders rather than a library distribution, give the same line on
    // each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::string line;
    std::vector<int32_t> wordStarts;    // where each word begins
    std::vector<int32_t> characters;    // where each character begins
    std::vector<std::size_t> nearEnds;  // characters' numbers at the runs' ends
    for (int run = 0; line.size() < 200000; ++run) {
      // Even runs are words and odd ones gaps, so two words never touch and each word run has
      // exactly one start. The line begins with a word, at byte 0.
      bool word = run % 2 == 0;
      std::size_t target =
          line.size() + static_cast<std::size_t>(runLengths[random() % std::size(runLengths)]);
      if (word) wordStarts.push_back(static_cast<int32_t>(line.size()));
      nearEnds.push_back(characters.size());
      // Whole pieces are added, so a run may pass its target by a few bytes but never ends inside
      // a character.
      while (line.size() < target) {
        const Piece& piece = pieces[random() % std::size(pieces)];
        if (piece.word != word || (!utf8 && !piece.ascii)) continue;
        characters.push_back(static_cast<int32_t>(line.size()));
        line += piece.bytes;
      }
    }
    // The position just after the last character counts as a place for the cursor too.
    characters.push_back(static_cast<int32_t>(line.size()));
    TextView longView;
    fill(longView, {line.c_str()});
    longView.charSet = utf8 ? CharSet::kUtf8 : CharSet::kPc;
    std::vector<std::size_t> probes;
    for (std::size_t end : nearEnds) {
      // Two characters either side of a run's start, which is also the end of the run before. The
      // test against 2 keeps the unsigned subtraction from wrapping around at the start of the
      // line.
      for (std::size_t k = end > 2 ? end - 2 : 0; k <= end + 2 && k < characters.size(); ++k)
        probes.push_back(k);
    }
    for (std::size_t k = 1; k < characters.size(); k += 61) probes.push_back(k);
    probes.push_back(characters.size() - 1);
    for (std::size_t k : probes) {
      int32_t at = characters[k];
      if (at == 0) continue;
      // Finds the first word start at or after the cursor, so the one before it is strictly to the
      // left. With words at 0, 10 and 20, byte 11 leads to 10, but byte 10, itself a start, leads
      // to 0.
      auto after = std::lower_bound(wordStarts.begin(), wordStarts.end(), at);
      int32_t expected = after == wordStarts.begin() ? 0 : *(after - 1);
      ASSERT_TRUE(longView.goToIndex(at));
      longView.wordLeft();
      // An assertion that ends the test, so one wrong landing is not followed by a failure for
      // each later probe.
      ASSERT_EQ(longView.cursorIndex(), expected) << "from byte " << at;
    }
  }
}

// These moves go by characters where the Right key goes by cells: from column 3, inside the tab,
// charRight lands on 8. charLeft from there still steps one cell back, to 2, and only from the
// tab's end does it jump to 0.
TEST_F(MovementTest, CharacterMovesJumpOverTabs) {
  fill(view, {"\tx", "abcdefghijklmnopqrstuvwxyz"});
  struct {
    const char* name;
    bool (TextView::*move)();
    int fromColumn;
    bool result;
    int toColumn;
  } const cases[] = {
      {"charRight onto the tab", &TextView::charRight, 0, true, 8},
      {"charRight inside the tab", &TextView::charRight, 3, true, 8},
      {"charRight to just after the text", &TextView::charRight, 8, true, 9},
      {"charRight beyond the end", &TextView::charRight, 9, true, 10},
      {"charLeft beyond the end", &TextView::charLeft, 9, true, 8},
      {"charLeft onto the tab", &TextView::charLeft, 8, true, 0},
      {"charLeft inside the tab", &TextView::charLeft, 3, true, 2},
      {"charLeft at column 0", &TextView::charLeft, 0, false, 0},
  };
  for (const auto& c : cases) {
    place({0, 0, c.fromColumn, 0});
    EXPECT_EQ((view.*c.move)(), c.result) << c.name;
    EXPECT_EQ(view.column, c.toColumn) << c.name;
  }
  place({0, 0, 0, 0});
  EXPECT_FALSE(view.goToIndex(-1));
  EXPECT_FALSE(view.goToIndex(3));  // past the length
  EXPECT_TRUE(view.goToIndex(2));
  EXPECT_EQ(view.column, 9);
  // Index 20 is column 20 here, as the line has no tabs; the window scrolls just enough to show it
  // in its last cell, 20 - 9 = 11. Going back to index 2 puts that column in the first cell.
  place({1, 0, 0, 0});
  EXPECT_TRUE(view.goToIndex(20));
  EXPECT_EQ(view.leftColumn, 11);
  EXPECT_EQ(view.cursorX, 9);
  EXPECT_TRUE(view.goToIndex(2));
  EXPECT_EQ(view.leftColumn, 2);
  EXPECT_EQ(view.cursorX, 0);
}

TEST_F(MovementTest, HalfWindowScrollMode) {
  fillNumbered(view, 40, 0, 1, 9, 20);  // 20 rows: half a window is 9 lines
  view.toggleScrollMode();
  const MoveCase cases[] = {
      {"Down on the bottom row", {kDown}, {19, 0, 0, 0}, {20, 9, 0, 0}},
      {"Up on the top row", {kUp}, {20, 20, 0, 0}, {19, 11, 0, 0}},
      {"Up on the top row near the start", {kUp}, {3, 3, 0, 0}, {2, 0, 0, 0}},
      {"Down inside the window", {kDown}, {5, 0, 0, 0}, {6, 0, 0, 0}},
  };
  run(cases, std::size(cases));
  place({19, 0, 0, 0});
  view.handleKey(kDown);
  EXPECT_EQ(view.cursorY, 12);  // row y1 + 11
  // The second toggle brings back scrolling by one line, so the cursor stays on the bottom row.
  view.toggleScrollMode();
  place({19, 0, 0, 0});
  view.handleKey(kDown);
  EXPECT_EQ(numberOf(view, view.top), 1);
  EXPECT_EQ(view.cursorY, 20);
}

TEST_F(MovementTest, HalfWindowScrollKeepsTheCursorInATwoRowWindow) {
  fillNumbered(view, 5, 0, 1, 9, 2);
  view.toggleScrollMode();
  const MoveCase cases[] = {
      {"Down on the bottom row", {kDown}, {1, 0, 0, 0}, {2, 1, 0, 0}},
      {"Up on the top row", {kUp}, {2, 2, 0, 0}, {1, 1, 0, 0}},
  };
  run(cases, std::size(cases));
}

TEST_F(MovementTest, AMoveInsideTheWindowDrawsNothing) {
  fillNumbered(view, 10);
  // Drawn before the mark is set, so that the mark lies on a finished picture and any later
  // drawing of the first row would wipe it out.
  view.draw();
  screenState.screenBase[(1 * screenWidth() + 0) * 2] = '#';  // a mark in the first cell of the view
  view.handleKey(kDown);
  view.handleKey(kRight);
  EXPECT_EQ(console.characterAt(0, 1), '#');
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(MovementTest, AScrollingMoveRedrawsOnce) {
  fill(view, {"abcdefghijklmnop", "x"});
  view.draw();
  // Column 9 is the window's last cell, so Right must scroll by one column. That also pushes the
  // lone "x" of the second line out of sight, which leaves its row blank.
  place({0, 0, 9, 0});
  view.handleKey(kRight);
  EXPECT_EQ(cells(0, 1, 9, 2),
            "bcdefghijk\n"
            "          ");
  place({0, 0, 0, 0});
  for (int i = 0; i < 4; ++i) view.handleKey(kDown);  // only one line below
  view.handleKey(kEnd);
  EXPECT_EQ(view.column, 1);
}

TEST_F(MovementTest, MovesOnAnEmptyViewDoNothing) {
  // The view gets a window but no lines, so each move has to cope with null line pointers.
  view.setBounds(0, 1, 9, 4);
  for (uint16_t key : {kUp, kDown, kPgUp, kPgDn, kRight, kLeft, kEnd, kHome}) {
    view.handleKey(key);
  }
  view.handleKey(kCtrlT);
  view.handleKey('B');
  view.handleKey(kCtrlT);
  view.handleKey('T');
  EXPECT_EQ(view.current, nullptr);
  EXPECT_EQ(view.top, nullptr);
  EXPECT_EQ(view.lineNumber, 0);
  EXPECT_FALSE(view.lineUp());
  EXPECT_FALSE(view.pageDown());
}

TEST_F(MovementTest, GoToLineCentresTheLine) {
  fillNumbered(view, 50, 0, 1, 9, 10);  // 10 rows: the line goes 4 rows down
  view.goToLine(view.lineWithNumber(30), 25);
  // The call does not pass through handleKey, so the view is brought up to date here before
  // expectAt asks for no pending redraw.
  view.update();
  expectAt({30, 26, 25, 16}, "goToLine far down");
  view.goToLine(view.lineWithNumber(2), 3);
  view.update();
  expectAt({2, 0, 3, 3}, "goToLine near the start");
}

TEST_F(MovementTest, SyncCursorBringsTheCursorBackIntoTheWindow) {
  fillNumbered(view, 20);
  place({15, 2, 0, 0});
  view.syncCursor();
  EXPECT_EQ(numberOf(view, view.current), 5);
  EXPECT_EQ(view.lineNumber, 5);
  EXPECT_EQ(view.cursorY, 4);
  place({1, 2, 0, 0});
  view.syncCursor();
  EXPECT_EQ(view.lineNumber, 5);
}

}  // namespace
