/*
 * Checks a text view that marks a block between two ends, each a line and a column. The tests set
 * the ends with mark() or with the Ctrl-B keys at the cursor, then look at what hasBlock() says,
 * what copyBlock() puts into a second buffer, or which screen cells take the block's colour. The
 * end column is exclusive, and both columns count screen cells, not bytes, so tabs and wide
 * characters matter. The ends hold line pointers, so replacing, deleting or clearing lines must
 * move them to a line that still exists or drop them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewFixture.h"
#include "files/FileServices.h"
#include "platform/KeyWords.h"
#include "view/BlockView.h"

namespace {

class BlockViewTest : public ViewFixture {
 protected:
  // Numbers count from 0. The line is looked up anew for each use, because an edit can put another
  // object under the same number.
  Line* line(int n) { return view.lineWithNumber(n); }

  // Does not put the ends in order: several tests pass a begin after the end. Tests that read
  // colours after it call draw() themselves.
  void mark(int beginLine, int beginColumn, int endLine, int endColumn) {
    view.setBegin(line(beginLine), beginColumn);
    view.setEnd(line(endLine), endColumn);
  }

  // A buffer without lines gives an empty vector, which differs from a vector with one empty
  // string, the copy of an empty line.
  static std::vector<std::string> linesOf(LineBuffer& buffer) {
    std::vector<std::string> out;
    for (Line* l = buffer.first; l; l = l->next) out.emplace_back(l->text);
    return out;
  }

  // The three fields describe one position and must agree, so a test that moves the cursor by hand
  // sets them together.
  void cursorAt(int n, int column) {
    view.current = line(n);
    view.lineNumber = n;
    view.column = static_cast<int16_t>(column);
  }

  BlockView view;
};

using Lines = std::vector<std::string>;

// ---- which marks make a block ----------------------------------------------

TEST_F(BlockViewTest, HasBlockOnlyForEndsInOrder) {
  fillNumbered(view, 8);
  struct {
    int beginLine, beginColumn, endLine, endColumn;
    int hasBlock;
  } const cases[] = {
      {5, 3, 5, 3, 0},                                                      // empty
      {5, 3, 5, 4, 1}, {5, 4, 5, 3, 0},  {2, 9, 3, 0, 1}, {3, 0, 2, 9, 0},  // end above the begin
      {0, 0, 7, 0, 1}, {7, 5, 7, 40, 1},
  };
  for (const auto& c : cases) {
    mark(c.beginLine, c.beginColumn, c.endLine, c.endColumn);
    EXPECT_EQ(view.hasBlock(), c.hasBlock)
        << c.beginLine << ":" << c.beginColumn << " to " << c.endLine << ":" << c.endColumn;
  }
  // One missing end is enough: the end of the last case, 7:40, is still set.
  view.setBegin(nullptr, 0);
  EXPECT_FALSE(view.hasBlock());
}

// ---- copying ----------------------------------------------------------------

TEST_F(BlockViewTest, CopyBlockGivesOneLineForEveryLineTouched) {
  fill(view, {"abcdef", "abc", "xyz", "middle", "\tpq"});
  // The copy has a line for both ends' lines even where nothing is taken from them: 1:10 to 3:0
  // takes nothing of abc, all of xyz and nothing of middle, which gives "", "xyz", "". In the last
  // line the tab covers columns 0 to 7 and p stands at 8, so an end at 3 leaves the tab out and an
  // end at 9 takes the tab and p. A block on one line that starts beyond its text copies nothing
  // and returns 0.
  struct {
    const char* name;
    int beginLine, beginColumn, endLine, endColumn;
    int result;
    Lines copied;
  } const cases[] = {
      {"inside one line", 0, 2, 0, 4, 1, {"cd"}},
      {"one line to beyond its end", 0, 2, 0, 30, 1, {"cdef"}},
      {"one line starting beyond its end", 1, 5, 1, 9, 0, {}},
      {"from the end of a line into the next", 1, 3, 2, 1, 1, {"", "x"}},
      {"beyond the end to column 0 two lines on", 1, 10, 3, 0, 1, {"", "xyz", ""}},
      {"to beyond the end of the last line", 2, 1, 3, 50, 1, {"yz", "middle"}},
      {"columns inside a tab", 3, 2, 4, 3, 1, {"ddle", ""}},
      {"after a tab", 3, 6, 4, 9, 1, {"", "\tp"}},
  };
  for (const auto& c : cases) {
    LineBuffer destination;
    mark(c.beginLine, c.beginColumn, c.endLine, c.endColumn);
    EXPECT_EQ(view.copyBlock(destination), c.result) << c.name;
    EXPECT_EQ(linesOf(destination), c.copied) << c.name;
  }
}

// With room for one line, "ne" is appended and the append for "two" fails. What was copied by then
// stays in the destination, so after a false result a caller must not take it for the whole block.
TEST_F(BlockViewTest, CopyBlockStopsAtTheFirstFailedAppend) {
  fill(view, {"one", "two", "three"});
  mark(0, 1, 2, 2);
  LineBuffer destination;
  // Set after the view is filled, so that the one allowed line goes to the copy.
  setLineAllocationLimit(1);
  EXPECT_FALSE(view.copyBlock(destination));
  setLineAllocationLimit(-1);
  EXPECT_EQ(linesOf(destination), Lines{"ne"});
}

// ---- keys -------------------------------------------------------------------

TEST_F(BlockViewTest, TheCtrlBPrefixMarksAndHides) {
  fillNumbered(view, 6);
  struct {
    uint16_t key;
    const char* what;  // b begin, e end, h hide, - nothing
  } const cases[] = {
      {'B', "b"},
      {'b', "b"},
      {kCtrlB, "b"},
      {'E', "e"},
      {'e', "e"},
      {kCtrlE, "e"},
      {'H', "h"},
      {'h', "h"},
      {kCtrlH, "h"},
      {'x', "-"},
      {kBackspace, "-"},  // Ctrl-H's character code, but
                          // not its word
      {kDown, "-"},
  };
  // Marks and cursor are set anew, so a key starts from 0:1 to 4:2 with the cursor at 2:3. B then
  // moves the begin to 2:3 and leaves the end; E does the reverse.
  for (const auto& c : cases) {
    mark(0, 1, 4, 2);
    cursorAt(2, 3);
    view.handleKey(kCtrlB);
    EXPECT_EQ(view.prefixState, kBlockPrefix);
    EXPECT_TRUE(view.inBlockPrefix());
    view.handleKey(c.key);
    EXPECT_EQ(view.prefixState, kNoPrefix) << c.key;
    // kDown is among the keys, and the line must still be 2: the key after the prefix is used up
    // even when it marks nothing.
    EXPECT_EQ(view.lineNumber, 2) << c.key;
    std::string what = c.what;
    EXPECT_EQ(view.blockBegin, what == "h" ? nullptr : what == "b" ? line(2) : line(0)) << c.key;
    EXPECT_EQ(view.blockEnd, what == "h" ? nullptr : what == "e" ? line(2) : line(4)) << c.key;
    // Hiding clears the line pointers but leaves the columns at 1 and 2, so a null line, not a
    // column, tells that an end is not set.
    EXPECT_EQ(view.beginColumn, what == "b" ? 3 : 1) << c.key;
    EXPECT_EQ(view.endColumn, what == "e" ? 3 : 2) << c.key;
  }
}

// A waiting prefix takes the next key before that key's usual meaning applies. Ctrl-B after Ctrl-T
// therefore opens no block prefix, and Ctrl-T after Ctrl-B opens none of its own.
TEST_F(BlockViewTest, CtrlBAfterCtrlTGoesToTheEndInstead) {
  fillNumbered(view, 6);
  view.handleKey(kCtrlT);
  view.handleKey(kCtrlB);
  EXPECT_EQ(view.current, view.last);
  EXPECT_EQ(view.prefixState, kNoPrefix);
  view.handleKey(kCtrlB);
  view.handleKey(kCtrlT);  // ends the block prefix and does nothing else
  EXPECT_EQ(view.prefixState, kNoPrefix);
  EXPECT_EQ(view.current, view.last);
}

TEST_F(BlockViewTest, MarkingRedrawsOnlyOnceTheOtherEndIsSet) {
  fill(view, {"abcdef", "ghijkl"});
  view.draw();
  cursorAt(0, 2);
  view.handleKey(kCtrlB);
  view.handleKey('B');
  EXPECT_EQ(attributes(0, 1, 9, 1), "..........");
  cursorAt(1, 3);
  view.handleKey(kCtrlB);
  view.handleKey('E');
  // Handling the key has already repainted the view, so the colours below are read without a call
  // to draw().
  EXPECT_EQ(view.needsRedraw, 0);
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..BBBBBBBB\n"
            "BBB.......");
  view.handleKey(kCtrlB);
  view.handleKey('H');
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..........\n"
            "..........");
  EXPECT_TRUE(view.markBegin());
  // Without a current line there is no position to mark, and markEnd() reports that with false.
  view.current = nullptr;
  EXPECT_FALSE(view.markEnd());
}

// ---- the ends follow their lines --------------------------------------------

TEST_F(BlockViewTest, ReplacingALineKeepsTheEndsOnIt) {
  fill(view, {"abc", "def", "ghi"});
  mark(0, 1, 0, 2);
  // The replacement may be another object, so both ends must follow to the line returned. The
  // columns stay 1 and 2 although the text has shifted by one character.
  Line* replaced = view.replaceString(line(0), "xabc");
  EXPECT_EQ(view.blockBegin, replaced);
  EXPECT_EQ(view.blockEnd, replaced);
  EXPECT_EQ(view.beginColumn, 1);
  EXPECT_EQ(view.endColumn, 2);
  mark(1, 0, 2, 1);
  setLineAllocationLimit(0);
  EXPECT_EQ(view.replaceString(line(1), "long text"), nullptr);
  setLineAllocationLimit(-1);
  EXPECT_EQ(view.blockBegin, line(1));
}

TEST_F(BlockViewTest, DeletingAnEndLineMovesTheEndToANeighbour) {
  fill(view, {"abc", "def", "ghi", "jkl"});
  // A begin moves down to column 0 of the next line, an end moves up to just after the text of the
  // line above, so the rest of the block stays marked. Here the begin at 1:2 becomes 1:0, on the
  // line that takes over number 1.
  mark(1, 2, 2, 1);
  view.deleteLine(line(1));
  EXPECT_EQ(view.blockBegin, line(1));  // the line that was ghi
  EXPECT_STREQ(view.blockBegin->text, "ghi");
  EXPECT_EQ(view.beginColumn, 0);

  mark(0, 1, 2, 1);
  view.deleteLine(line(2));
  EXPECT_EQ(view.blockEnd, line(1));
  EXPECT_EQ(view.endColumn, 3);  // just after ghi

  mark(1, 0, 1, 3);
  view.deleteLine(line(1));  // a one-line block
  EXPECT_EQ(view.blockBegin, nullptr);
  EXPECT_EQ(view.blockEnd, nullptr);

  view.replaceString(line(0), "");
  view.appendString("mno");
  mark(0, 0, 1, 2);
  view.deleteLine(line(1));
  EXPECT_EQ(view.blockEnd, line(0));
  EXPECT_EQ(view.endColumn, 0);  // the line above is empty
}

// An end moves in its own direction only: a begin on the last line has nothing below it, an end on
// the first line nothing above. Both marks are dropped then, also the one whose line remains, so
// neither a half-set block nor a pointer to a deleted line is left.
TEST_F(BlockViewTest, DeletingAnEndWithoutANeighbourDropsTheBlock) {
  fill(view, {"abc", "def"});
  mark(1, 0, 0, 1);  // out of order, begin on the last line
  view.deleteLine(line(1));
  EXPECT_EQ(view.blockBegin, nullptr);
  EXPECT_EQ(view.blockEnd, nullptr);
  fill(view, {"ghi"});
  mark(1, 0, 0, 2);  // out of order, end on the first line
  view.deleteLine(line(0));
  EXPECT_EQ(view.blockBegin, nullptr);
  EXPECT_EQ(view.blockEnd, nullptr);
}

TEST_F(BlockViewTest, ClearAndLoadDropTheMarks) {
  fill(view, {"abc", "def"});
  mark(0, 0, 1, 1);
  view.clear();
  EXPECT_EQ(view.blockBegin, nullptr);
  EXPECT_EQ(view.blockEnd, nullptr);
  EXPECT_FALSE(view.hasBlock());
  fill(view, {"ghi", "jkl"});
  mark(0, 0, 1, 1);
  uint16_t mode = 0;
  FileTime time;
  // The load fails, yet the old text is given up all the same. The marks and top must be null
  // then, or they would point at lines the view no longer has.
  EXPECT_EQ(view.load("/nonexistent/file.txt", mode, time), ReadResult::kCannotOpen);
  EXPECT_EQ(view.blockBegin, nullptr);
  EXPECT_EQ(view.blockEnd, nullptr);
  EXPECT_EQ(view.top, nullptr);
}

// ---- the block's colours -----------------------------------------------------

struct PaintCase {
  const char* name;
  int beginLine, beginColumn, endLine, endColumn;
  // The number of the first visible line and the first visible text column: with left at 5, column
  // 7 shows in cell 2.
  int top, left;
  // Four rows of ten letters, B for a cell in the block's colour and a dot for one outside the
  // block.
  const char* colours;
};

TEST_F(BlockViewTest, TheBlockIsColouredWhereverItIsVisible) {
  // A window of 10 columns and 4 rows.
  fill(view, {"abcdef", "\tghij", "klmnopqrstuvwxyz", "", "last line", "after"});
  const PaintCase cases[] = {
      {"inside one line", 0, 2, 0, 4, 0, 0,
       "..BB......\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"over the line end, fills the rest of the row", 0, 3, 2, 4, 0, 0,
       "...BBBBBBB\n"
       "BBBBBBBBBB\n"
       "BBBB......\n"
       ".........."},
      {"the begin column inside a tab starts at the next character", 1, 3, 1, 11, 0, 0,
       "..........\n"
       "........BB\n"
       "..........\n"
       ".........."},
      {"ending at column 0 colours nothing of the end line", 2, 14, 3, 0, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"an empty end line is coloured up to the end column", 2, 14, 3, 2, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       "BB........"},
      {"begin above the window", 0, 1, 3, 5, 1, 0,
       "BBBBBBBBBB\n"
       "BBBBBBBBBB\n"
       "BBBBB.....\n"
       ".........."},
      {"end above the window", 0, 1, 1, 5, 2, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"begin below the window", 5, 0, 5, 3, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"scrolled right past the begin column of the top line", 0, 2, 2, 12, 0, 5,
       "BBBBBBBBBB\n"
       "BBBBBBBBBB\n"
       "BBBBBBB...\n"
       ".........."},
      {"scrolled right, begin and end in view", 2, 7, 2, 9, 0, 5,
       "..........\n"
       "..........\n"
       "..BB......\n"
       ".........."},
      {"begin beyond the visible columns: colour from the next row", 0, 20, 2, 2, 0, 0,
       "..........\n"
       "BBBBBBBBBB\n"
       "BB........\n"
       ".........."},
      {"end beyond the visible columns: the rest of the row", 1, 0, 2, 30, 0, 0,
       "..........\n"
       "BBBBBBBBBB\n"
       "BBBBBBBBBB\n"
       ".........."},
      {"begin and end on one line beyond the visible columns: nothing", 2, 12, 2, 14, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"the same past the end of a short line", 0, 12, 0, 14, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
      {"a block that is not one: end before begin", 2, 3, 1, 0, 0, 0,
       "..........\n"
       "..........\n"
       "..........\n"
       ".........."},
  };
  for (const PaintCase& c : cases) {
    mark(c.beginLine, c.beginColumn, c.endLine, c.endColumn);
    // The scroll position is set by hand, without moving the cursor. draw() must also take away
    // the colours of the case before, since several cases expect no coloured cell.
    view.top = line(c.top);
    view.leftColumn = c.left;
    view.draw();
    EXPECT_EQ(attributes(0, 1, 9, 4), c.colours) << c.name;
  }
}

// In a UTF-8 text an end that lies on the second cell of a wide character
// (an edit before it can put it there) stands for the character's start:
// the begin takes the character in, the end leaves it out, and what is
// coloured is what is copied.
TEST_F(BlockViewTest, AUtf8BlockCoversWholeCharacters) {
  // a 0, wide 1-2, b 3, wide 4-5, c 6; on the second line a letter with its
  // mark 0, wide 1-2.
  fill(view, {"a\xE6\x97\xA5"
              "b\xE6\x9C\xAC"
              "c",
              "e\xCC\x81\xE6\x97\xA5z"});
  view.charSet = CharSet::kUtf8;
  // Begin 2 goes back to 1 and end 5 back to 4, so 2 to 5 gives the same copy and the same
  // coloured cells, 1 to 3, as 1 to 4. The literals are split where a letter such as b or c
  // follows a hex escape, which would otherwise read it as one more digit.
  struct {
    const char* name;
    int beginLine, beginColumn, endLine, endColumn;
    Lines copied;
    const char* colours;
  } const cases[] = {
      {"both ends on second cells",
       0,
       2,
       0,
       5,
       {"\xE6\x97\xA5"
        "b"},
       ".BBB......\n.........."},
      {"both ends on first cells",
       0,
       1,
       0,
       4,
       {"\xE6\x97\xA5"
        "b"},
       ".BBB......\n.........."},
      {"over a line end onto a second cell",
       0,
       5,
       1,
       2,
       {"\xE6\x9C\xAC"
        "c",
        "e\xCC\x81"},
       "....BBBBBB\nB........."},
      {"a letter with its mark", 1, 0, 1, 1, {"e\xCC\x81"}, "..........\nB........."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark(c.beginLine, c.beginColumn, c.endLine, c.endColumn);
    LineBuffer destination;
    EXPECT_TRUE(view.copyBlock(destination));
    EXPECT_EQ(linesOf(destination), c.copied);
    view.draw();
    EXPECT_EQ(attributes(0, 1, 9, 2), c.colours);
  }
}

TEST_F(BlockViewTest, ScrollingKeepsTheColouringRight) {
  fillNumbered(view, 12);
  view.setBlockColour(kBlock);
  cursorAt(2, 1);
  view.markBegin();
  cursorAt(6, 1);
  view.markEnd();
  view.current = view.top;
  view.lineNumber = 0;
  view.column = 0;
  view.placeCursor();
  for (int i = 0; i < 5; ++i) view.handleKey(kDown);  // two lines scrolled
  EXPECT_EQ(view.top, line(2));
  EXPECT_EQ(cells(0, 1, 9, 4),
            "L2        \n"
            "L3        \n"
            "L4        \n"
            "L5        ");
  EXPECT_EQ(attributes(0, 1, 9, 4),
            ".BBBBBBBBB\n"
            "BBBBBBBBBB\n"
            "BBBBBBBBBB\n"
            "BBBBBBBBBB");
  view.handleKey(kDown);
  view.handleKey(kDown);
  EXPECT_EQ(attributes(0, 1, 9, 4),
            "BBBBBBBBBB\n"
            "BBBBBBBBBB\n"
            "B.........\n"
            "..........");
  view.handleKey(kPgDn);
  EXPECT_EQ(attributes(0, 1, 9, 4),
            "..........\n"
            "..........\n"
            "..........\n"
            "..........");
}

TEST_F(BlockViewTest, BlockColourIsTheOwnersChoice) {
  fill(view, {"abc"});
  EXPECT_EQ(view.blockColour, 0x70);
  view.setBlockColour(0x2F);
  mark(0, 0, 0, 2);
  view.draw();
  EXPECT_EQ(console.attributeAt(0, 1), 0x2F);
  // End column 2 is exclusive, so the letter c keeps the text's colour.
  EXPECT_EQ(console.attributeAt(2, 1), kText);
}

}  // namespace
