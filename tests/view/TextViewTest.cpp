/*
 * Checks TextView's column arithmetic, drawing, highlighting, held drawing, and how top and the
 * cursor follow changes to the lines. Most drawing tests fill a view, which also sets its bounds
 * and colour and resets it, then read a rectangle of the console back as text or as attribute
 * letters. Rectangles include both corners, so x from 0 to 9 is ten cells. Text columns count from
 * 0, and a tab takes eight cells wherever it starts instead of running to a tab stop. Tests that
 * limit line allocations lift the limit again themselves, since it is not part of the view.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ViewFixture.h"
#include "files/FileServices.h"
#include "screen/Screen.h"
#include "view/TextView.h"

namespace {

class TextViewTest : public ViewFixture {
 protected:
  // Covers the whole screen with a pattern, so a test sees every cell that
  // draw writes.
  void scribble() {
    // Each cell is a character byte followed by its attribute byte. '#' and 0x4F differ from the
    // texts used here and from kText, so a cell that draw missed stands out in both readings.
    for (int i = 0; i < screenCells(); ++i) {
      screenState.screenBase[2 * i] = '#';
      screenState.screenBase[2 * i + 1] = 0x4F;
    }
  }

  // Built anew for each test along with the fixture. viewState lives outside it, which is why
  // ViewFixture resets that in TearDown.
  TextView view;
};

// ---- column arithmetic -----------------------------------------------------

struct ColumnCase {
  const char* text;
  int column;
  int indexAt;  // indexAtColumn(text, column)
};

// All eight cells of a tab lead back to the tab's index: in "a\tb" columns 1 to 8 give index 1 and
// column 9 gives 2. A negative column, or one past the last character, gives -1.
TEST_F(TextViewTest, IndexAtColumnCountsATabAsEightCells) {
  const ColumnCase cases[] = {
      {"\tx", 0, 0}, {"\tx", 7, 0},  {"\tx", 8, 1},  {"\tx", 9, -1}, {"", 0, -1},    {"", 5, -1},
      {"abc", 2, 2}, {"abc", 3, -1}, {"a\tb", 1, 1}, {"a\tb", 8, 1}, {"a\tb", 9, 2}, {"abc", -1, -1},
  };
  for (const ColumnCase& c : cases) {
    EXPECT_EQ(view.indexAtColumn(c.text, c.column), c.indexAt)
        << "text \"" << c.text << "\" column " << c.column;
  }
}

struct IndexCase {
  const char* text;
  int index;
  int start;  // columnOfIndex
  int end;    // endColumnOfIndex
};

// The index just past the last character is still valid and counts as one cell wide: in "\tx"
// index 2 starts and ends at column 9. One further, or below zero, gives -1. A tab's end lies
// seven columns after its start.
TEST_F(TextViewTest, ColumnsOfIndexesAndTextEnds) {
  const IndexCase cases[] = {
      {"\tx", 0, 0, 7},    {"\tx", 1, 8, 8}, {"\tx", 2, 9, 9}, {"\tx", 3, -1, -1},
      {"\tx", -1, -1, -1}, {"", 0, 0, 0},    {"a\t", 1, 1, 8}, {"a\t", 2, 9, 9},
  };
  for (const IndexCase& c : cases) {
    EXPECT_EQ(view.columnOfIndex(c.text, c.index), c.start) << "text \"" << c.text << "\" index " << c.index;
    EXPECT_EQ(view.endColumnOfIndex(c.text, c.index), c.end) << "text \"" << c.text << "\" index " << c.index;
  }
  // The result is the last occupied column, one less than the width: the tab fills 0 to 7 and x
  // sits at 8. An empty text occupies no column, hence -1.
  EXPECT_EQ(view.endColumnOfText("\tx"), 8);
  EXPECT_EQ(view.endColumnOfText("abc"), 2);
  EXPECT_EQ(view.endColumnOfText(""), -1);
}

// A long text is passed over many bytes at a time: every index and column
// agrees with counting the characters one by one, tabs in runs, at the
// edges of those steps and not, a zero byte among them, and a length that
// ends the text before its terminator.
TEST_F(TextViewTest, ColumnsOfALongTextWithTabsAgreeWithCountingOneByOne) {
  std::string text;
  for (int i = 0; i < 700; ++i) text += i % 7 == 0 || i % 64 == 63 || (i >= 128 && i < 192) ? '\t' : 'a';
  // Index 300 held an 'a' (300 % 7 is 6 and 300 % 64 is 44), so the zero byte counts as one
  // column. A search for the terminator would stop here, so the calls below have to pass the
  // length.
  text[300] = '\0';
  const int length = 650;
  int column = 0;
  for (int index = 0; index < length; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(view.columnOfIndex(text.c_str(), index, length), column);
    int width = text[static_cast<std::size_t>(index)] == '\t' ? 8 : 1;
    // Asks for the character's last cell, which for a tab is seven columns past its start. A width
    // wrong by one anywhere earlier would give a neighbour's index here.
    EXPECT_EQ(view.indexAtColumn(text.c_str(), column + width - 1, length), index);
    EXPECT_EQ(view.endColumnOfIndex(text.c_str(), index, length), column + width - 1);
    column += width;
  }
  // column now holds the total width. The end index maps to it, no character covers it, and the
  // last occupied column is one less.
  EXPECT_EQ(view.columnOfIndex(text.c_str(), length, length), column);
  EXPECT_EQ(view.indexAtColumn(text.c_str(), column, length), -1);
  EXPECT_EQ(view.endColumnOfText(text.c_str(), length), column - 1);
}

// Characters the line can still gain count as one cell each. "\tx" fills 9 cells and may grow by L
// - 2 characters to L + 7 cells, so its last column is L + 6. Every tab already in the line adds
// seven.
TEST_F(TextViewTest, MaxColumnLetsTheLineGrowToExactlyTheLimit) {
  constexpr int L = kTestLineLimit;
  struct {
    const char* text;
    int maxColumn;
  } const cases[] = {{"", L - 1}, {"abc", L - 1}, {"\tx", L + 6}, {"\t\t", L + 13}};
  for (const auto& c : cases) {
    // A new view for each case, because fill appends to whatever lines the view already holds.
    TextView v;
    v.lineLimit = L;
    fill(v, {c.text});
    EXPECT_EQ(v.maxColumn(), c.maxColumn) << "text \"" << c.text << "\"";
    EXPECT_FALSE(v.isLineFull());
  }
  TextView full;
  full.lineLimit = L;
  // Exactly L characters make the line full. Without tabs its last column is the same L - 1 that
  // an empty line could reach.
  fill(full, {std::string(L, 'a').c_str()});
  EXPECT_TRUE(full.isLineFull());
  EXPECT_EQ(full.maxColumn(), L - 1);
}

TEST_F(TextViewTest, ExpandCharGivesEightBlanksForATab) {
  EXPECT_STREQ(view.expandChar('\t'), "        ");
  EXPECT_STREQ(view.expandChar('x'), "x");
  EXPECT_STREQ(view.expandChar(1), "\x01");
}

// ---- drawing ----------------------------------------------------------------

TEST_F(TextViewTest, DrawExpandsTabsAndClearsTheRowsBelowTheText) {
  // Ten columns by four rows for three lines, so the last row has no text behind it and must still
  // be blanked.
  fill(view, {"\tx", "abcdefghijklmnop", "a\tb"}, 2, 1, 11, 4);
  scribble();
  EXPECT_TRUE(view.draw());
  // Reads one cell more on each side than the view covers. The '#' border has to survive, which
  // shows that draw stays inside its rectangle, and the long line is cut after j, its tenth
  // character.
  EXPECT_EQ(cells(1, 0, 12, 5),
            "############\n"
            "#        x #\n"
            "#abcdefghij#\n"
            "#a        b#\n"
            "#          #\n"
            "############");
  EXPECT_EQ(attributes(2, 1, 11, 4),
            "..........\n"
            "..........\n"
            "..........\n"
            "..........");
}

TEST_F(TextViewTest, DrawShowsTheColumnsFromLeftColumn) {
  fill(view, {"\tx", "abcdefghijklmnop", "a\tb", "short"}, 2, 1, 11, 4);
  // With text column 5 at the left edge, x from column 8 lands in cell 3 and b from column 9 in
  // cell 4. A tab cut by the edge shows just its remaining cells, and "short" ends at column 4, so
  // its row is blank.
  view.leftColumn = 5;
  view.draw();
  EXPECT_EQ(cells(2, 1, 11, 4),
            "   x      \n"
            "fghijklmno\n"
            "    b     \n"
            "          ");
  view.leftColumn = 10;
  view.draw();
  EXPECT_EQ(cells(2, 1, 11, 4),
            "          \n"
            "klmnop    \n"
            "          \n"
            "          ");
}

// A zero byte is drawn as a glyph in the marked colour; a line that ends
// in nothing before the next is drawn as any other.
TEST_F(TextViewTest, DrawMarksZeroBytes) {
  fill(view, {}, 0, 1, 9, 4);
  // fill without lines still sets bounds and colour, but its reset puts one empty line into the
  // view. That line has to go, or it would take the first row.
  view.clear();
  // The size 4 counts the closing zero byte. The zero at index 1 gets a glyph, while the closing
  // one is no part of the text and its cell stays blank.
  view.appendLine("a\0b", 4);
  Line* line = view.appendString("line");
  view.appendString("rest");
  setLineEnd(line, LineEnd::kNothing);
  view.top = view.current = view.first;
  view.draw();
  EXPECT_EQ(cells(0, 1, 9, 3),
            "a\xFE"
            "b       \n"
            "line      \n"
            "rest      ");
  EXPECT_EQ(attributes(0, 1, 9, 3),
            ".M........\n"
            "..........\n"
            "..........");
}

// In a UTF-8 text a zero byte shows as the symbol for NUL in the marked
// colour; a tab, a zero byte or a control keeps its own cells and glyph
// whatever follows it, and a mark after a control stands on its own.
TEST_F(TextViewTest, AUtf8TextDrawsZeroBytesAndControlsByThemselves) {
  fill(view, {}, 0, 1, 9, 4);
  view.clear();
  view.charSet = CharSet::kUtf8;
  view.appendLine("a\0\xC3\xA9", 5);
  view.appendString("\t\xC3\xA9");
  view.appendString("\x01\xCC\x81x");
  view.top = view.current = view.first;
  view.draw();
  // substr counts bytes, not cells: one for a, three for the NUL symbol, two for the accented
  // letter and seven blanks make 13 bytes for the view's ten cells.
  EXPECT_EQ(console.rowShown(1).substr(0, 13), "a\xE2\x90\x80\xC3\xA9       ");
  EXPECT_EQ(console.rowShown(2).substr(0, 11), "        \xC3\xA9 ");
  // The mark is shown on a dotted circle in its own cell instead of joining the control's glyph.
  // Glyph, circle with mark, x and seven blanks are ten cells in 16 bytes.
  EXPECT_EQ(console.rowShown(3).substr(0, 16), "\xE2\x98\xBA\xE2\x97\x8C\xCC\x81x       ");
  EXPECT_EQ(attributes(0, 1, 9, 3),
            ".M........\n"
            "..........\n"
            "..........");
}

// A long line draws its visible columns only, wherever the view is
// scrolled to.
TEST_F(TextViewTest, DrawShowsTheEndOfALineAtTheLimit) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += static_cast<char>('a' + i % 26);
  fill(view, {line.c_str(), "\tx"}, 0, 1, 9, 2);
  // Five characters are left from here, so the other half of the ten-cell row must be blank, as
  // must the whole row of the short line.
  view.leftColumn = 100000 - 5;
  view.draw();
  EXPECT_EQ(cells(0, 1, 9, 2), line.substr(100000 - 5) + "     \n          ");
  view.leftColumn = 4;
  view.draw();
  EXPECT_EQ(cells(0, 1, 9, 2), line.substr(4, 10) + "\n    x     ");
}

// A window full of long lines scrolled right keeps every line's column
// checkpoints from one draw to the next: the first draw makes them, and the
// draws after it, at other columns too, make none again.
TEST_F(TextViewTest, AWindowOfLongLinesScrolledRightKeepsTheirCheckpoints) {
  constexpr int kRows = 20;
  constexpr int kLength = 70000;
  std::vector<std::string> lines;
  for (int i = 0; i < kRows; ++i) {
    // Each tenth column's number, then dots.
    std::string line;
    // Ten characters and the terminator. at stays below 70000, so five digits are enough and each
    // block is exactly as long as the loop's step; the text at a column therefore names that
    // column.
    char block[11];
    for (int at = 0; at < kLength; at += 10) {
      std::snprintf(block, sizeof block, "%05d.....", at);
      line += block;
    }
    line[0] = static_cast<char>('A' + i);
    lines.push_back(line);
    view.appendString(line.c_str());
  }
  view.setBounds(0, 1, 9, kRows);
  view.setColour(kText);
  view.reset();
  view.charSet = CharSet::kUtf8;
  view.leftColumn = 60000;
  view.draw();
  // One build for each visible line. The same count after three more draws shows that the lines do
  // not push each other's checkpoints out.
  EXPECT_EQ(view.lineColumns().builds(), static_cast<uint64_t>(kRows));
  EXPECT_EQ(cells(0, 1, 9, 1), "60000.....");
  EXPECT_EQ(cells(0, kRows, 9, kRows), "60000.....");
  for (int64_t left : {60000, 30005, 69995}) {
    view.leftColumn = left;
    view.draw();
    std::string shown = lines[2].substr(static_cast<std::size_t>(left), 10);
    // At 69995 just five characters remain, so the expected text is padded with the blanks that
    // draw writes after a line's end.
    shown.resize(10, ' ');
    EXPECT_EQ(cells(0, 3, 9, 3), shown) << "scrolled to " << left;
  }
  EXPECT_EQ(view.lineColumns().builds(), static_cast<uint64_t>(kRows));
}

// The table of indexed lines grows to what is asked, up to its most.
TEST(LineColumnsTest, TheTableGrowsToTheRoomAskedForUpToItsMost) {
  // A request below the present room changes nothing, 30 is taken as it is, and 100000 is cut to
  // kMostLines.
  LineColumns columns;
  EXPECT_EQ(columns.room(), LineColumns::kFewestLines);
  columns.reserve(2);
  EXPECT_EQ(columns.room(), LineColumns::kFewestLines);
  columns.reserve(30);
  EXPECT_EQ(columns.room(), 30u);
  columns.reserve(100000);
  EXPECT_EQ(columns.room(), LineColumns::kMostLines);
}

TEST_F(TextViewTest, AnEmptyViewDrawsBlanksInItsColour) {
  // No line is appended and reset, which would add an empty one, is not called, so draw has no
  // line to work from and must still fill the rectangle.
  view.setBounds(0, 1, 9, 2);
  view.setColour(kText);
  scribble();
  view.draw();
  EXPECT_EQ(cells(0, 1, 9, 2), "          \n          ");
  EXPECT_EQ(attributes(0, 1, 9, 2), "..........\n..........");
}

TEST_F(TextViewTest, DrawLeavesTheMouseCursorAsItWas) {
  console.hasMouse = true;
  mouseReset();
  fill(view, {"a", "b"});
  // Taken just before the draw, so the test holds whatever state mouseReset leaves. Hiding the
  // cursor without showing it again would change the value.
  int visible = console.mouseVisible;
  view.draw();
  EXPECT_EQ(console.mouseVisible, visible);
}

TEST_F(TextViewTest, RedrawPlacesAndShowsTheCursor) {
  fill(view, {"abc", "def"}, 2, 3, 11, 6);
  // current and lineNumber describe the same line and are set together. Column 2 of the second
  // line, in a rectangle that starts at column 2 and row 3, puts the cursor at column 2 + 2 = 4
  // and row 3 + 1 = 4.
  view.current = view.first->next;
  view.lineNumber = 1;
  view.column = 2;
  setCursorShape(kCursorHidden);
  EXPECT_TRUE(view.redraw());
  EXPECT_EQ(console.cursorColumn(), 4);
  EXPECT_EQ(console.cursorRow(), 4);
  EXPECT_EQ(getCursorShape(), kCursorNormal);
  view.deactivate();
  EXPECT_EQ(getCursorShape(), kCursorHidden);
  view.activate();
  EXPECT_EQ(getCursorShape(), kCursorNormal);
}

TEST_F(TextViewTest, UpdateDrawsOnlyWhenInvalidated) {
  fill(view, {"abc"});
  scribble();
  // No redraw has been asked for since fill, so the scribble stays. After invalidate the same call
  // draws and puts needsRedraw back to 0.
  view.update();
  EXPECT_EQ(console.characterAt(0, 1), '#');
  view.invalidate();
  view.update();
  EXPECT_EQ(console.characterAt(0, 1), 'a');
  EXPECT_EQ(view.needsRedraw, 0);
}

// ---- highlight --------------------------------------------------------------

TEST_F(TextViewTest, HighlightColoursTheVisiblePartOfAMatch) {
  fill(view, {"0123456789abcdefghij", "second"}, 0, 1, 9, 3);
  view.highlight(view.first, 2, 4);
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..HHH.....\n"
            "..........");
  view.leftColumn = 3;
  // highlight draws the window itself: without a draw in between, the new leftColumn takes effect
  // and the earlier highlight is gone. Columns 3 to 12 are visible and all lie within 1 to 14, so
  // all ten cells are coloured.
  view.highlight(view.first, 1, 14);  // clipped on both sides
  EXPECT_EQ(attributes(0, 1, 9, 1), "HHHHHHHHHH");
  EXPECT_EQ(cells(0, 1, 9, 1), "3456789abc");
  view.leftColumn = 0;
  view.highlight(view.first->next, 0, 0);
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..........\n"
            "H.........");
}

TEST_F(TextViewTest, HighlightOutsideTheWindowChangesNothing) {
  fill(view, {"a", "b", "c", "d", "e"}, 0, 1, 9, 2);
  // The two rows now show b and c, which leaves a just above the window and d just below it.
  view.top = view.first->next;
  view.draw();
  std::string before = cells(0, 0, rightColumn(), bottomRow());
  std::string beforeAttributes = attributes(0, 0, rightColumn(), bottomRow());
  view.highlight(view.first, 0, 0);                    // above top
  view.highlight(view.first->next->next->next, 0, 0);  // below the window
  // Columns 5 to 14 become the visible ones, so 0 to 4 and 15 to 20 just miss them. A redraw at
  // this leftColumn would blank the one-letter lines, so the unchanged cells also show that a
  // highlight out of view draws nothing.
  view.leftColumn = 5;
  view.highlight(view.top, 0, 4);    // left of the visible columns
  view.highlight(view.top, 15, 20);  // right of them
  EXPECT_EQ(cells(0, 0, rightColumn(), bottomRow()), before);
  EXPECT_EQ(attributes(0, 0, rightColumn(), bottomRow()), beforeAttributes);
}

TEST_F(TextViewTest, HeldDrawingDrawsOnceOnReleaseWithTheLastHighlight) {
  fill(view, {"0123456789", "second"}, 0, 1, 9, 3);
  scribble();
  // From here until releaseDrawing, draw and highlight are just remembered. The release carries
  // them out on the lines as they are by then.
  view.holdDrawing();
  view.draw();
  view.highlight(view.first, 2, 4);
  EXPECT_EQ(cells(0, 1, 9, 1), "##########");  // nothing drawn while held
  view.first->text[0] = 'X';                   // the state at release is drawn
  view.releaseDrawing();
  EXPECT_EQ(cells(0, 1, 9, 2), "X123456789\nsecond    ");
  EXPECT_EQ(attributes(0, 1, 9, 2),
            "..HHH.....\n"
            "..........");

  // A draw after the highlight drops it; no draw asked for draws nothing.
  view.holdDrawing();
  view.highlight(view.first, 0, 0);
  view.draw();
  view.releaseDrawing();
  EXPECT_EQ(attributes(0, 1, 9, 1), "..........");
  scribble();
  view.holdDrawing();
  view.releaseDrawing();
  EXPECT_EQ(cells(0, 1, 9, 1), "##########");
}

// ---- buffer overrides -------------------------------------------------------

TEST_F(TextViewTest, TopFollowsInsertedReplacedAndDeletedLines) {
  Line* a = view.appendString("a");
  EXPECT_EQ(view.top, a);
  Line* b = view.appendString("b");
  EXPECT_EQ(view.top, a);
  Line* a2 = view.replaceString(a, "A");
  // top must be the line that replaceString returned. Replacing b, which is not the top line,
  // leaves top alone.
  EXPECT_EQ(view.top, a2);
  view.replaceString(b, "B");
  EXPECT_EQ(view.top, a2);
  view.deleteLine(a2);
  EXPECT_EQ(view.top, view.first);
  EXPECT_STREQ(view.top->text, "B");
  Line* c = view.appendString("c");
  view.top = c;
  view.deleteLine(c);  // the last line: top goes to the one before
  EXPECT_EQ(view.top, view.first);
  EXPECT_EQ(view.deleteLine(nullptr), 0);
  view.clear();
  EXPECT_EQ(view.top, nullptr);
}

TEST_F(TextViewTest, AFailedReplaceKeepsTop) {
  fill(view, {"a", "b"});
  Line* a = view.first;
  // With a limit of 0 the next line allocation fails, and -1 lifts the limit. The check in between
  // is an EXPECT, so even when it fails the limit is lifted before later tests run.
  setLineAllocationLimit(0);
  EXPECT_EQ(view.replaceString(a, "longer text"), nullptr);
  setLineAllocationLimit(-1);
  EXPECT_EQ(view.top, a);
  EXPECT_STREQ(view.top->text, "a");
}

TEST_F(TextViewTest, DeletingTheOnlyLineLeavesOneEmptyLineShownAtOnce) {
  fill(view, {"only"}, 0, 1, 9, 2);
  view.column = 3;
  view.draw();
  // Scribbled after the draw, so the blanks read at the end can come from nothing but deleteLine
  // drawing by itself. Column 3 would lie past the end of the new empty line, so the cursor has to
  // return to 0.
  scribble();
  EXPECT_EQ(view.deleteLine(view.first), 1);
  ASSERT_NE(view.first, nullptr);
  EXPECT_EQ(view.first, view.last);
  EXPECT_STREQ(view.first->text, "");
  EXPECT_EQ(view.current, view.first);
  EXPECT_EQ(view.top, view.first);
  EXPECT_EQ(view.lineNumber, 0);
  EXPECT_EQ(view.column, 0);
  EXPECT_EQ(cells(0, 1, 9, 2), "          \n          ");
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST_F(TextViewTest, ResetRefillsAnEmptyViewAndGoesToTheStart) {
  view.setBounds(0, 1, 9, 4);
  view.reset();
  ASSERT_NE(view.first, nullptr);
  EXPECT_STREQ(view.first->text, "");
  EXPECT_EQ(view.top, view.first);
  view.appendString("more");
  view.current = view.top = view.last;
  view.lineNumber = 1;
  view.column = view.leftColumn = 4;
  view.reset();
  EXPECT_EQ(view.current, view.first);
  EXPECT_EQ(view.top, view.first);
  EXPECT_EQ(view.lineNumber, 0);
  EXPECT_EQ(view.column, 0);
  EXPECT_EQ(view.leftColumn, 0);
  // Counting to null runs to the end of the buffer: the empty line and "more" make 2, so the
  // second reset neither added nor removed a line.
  EXPECT_EQ(view.distance(view.first, nullptr), 2);
}

TEST_F(TextViewTest, ALoadThatRunsOutOfMemoryLeavesTopAndCursorOnTheFirstLine) {
  // A writable array, because mkstemp puts the real name in place of the X's.
  char path[] = "/tmp/tiva-textview-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char bytes[] = "one\r\ntwo\r\nthree\r\n";
  ASSERT_EQ(write(fd, bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
  close(fd);
  // Gives top and current a line that the load replaces. Afterwards first reads "one", and both
  // have to point there even though the load failed.
  fill(view, {"old"});
  uint16_t mode = 0;
  FileTime time;
  // Two allocations are too few for the three lines, so the load fails part way with some of the
  // file already in the buffer.
  setLineAllocationLimit(2);
  ReadResult result = view.load(path, mode, time);
  setLineAllocationLimit(-1);
  unlink(path);
  EXPECT_EQ(result, ReadResult::kNoMemory);
  ASSERT_NE(view.first, nullptr);
  EXPECT_STREQ(view.first->text, "one");
  EXPECT_EQ(view.top, view.first);
  EXPECT_EQ(view.current, view.first);
}

TEST_F(TextViewTest, ScrollModeIsSharedByAllViews) {
  TextView other;
  EXPECT_FALSE(viewState.scrollMode);
  // toggleScrollMode returns the new state. The second view turns off what the first turned on, so
  // its call gives false.
  EXPECT_TRUE(view.toggleScrollMode());
  EXPECT_TRUE(viewState.scrollMode);
  EXPECT_FALSE(other.toggleScrollMode());
}

TEST_F(TextViewTest, SearchTextKeepsAtMost39Characters) {
  std::string longText(60, 'q');
  view.setSearchText(longText.c_str());
  // The 60 characters are cut to 39 and still terminated. A shorter text set afterwards leaves
  // nothing of the longer one behind.
  EXPECT_EQ(std::strlen(view.searchText), 39u);
  view.setSearchText("abc");
  EXPECT_STREQ(view.searchText, "abc");
  view.setSearchFlags(0x0B);
  EXPECT_EQ(view.searchFlags, 0x0B);
}

}  // namespace
