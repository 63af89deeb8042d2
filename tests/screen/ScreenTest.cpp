/*
 * Draws on an in-memory console through the screen's free functions, then reads characters,
 * attributes, plane entries and cursor lines back to see what was written and what was left alone.
 * Those functions share global state (screenState, palette and the active console), so results
 * depend on the order of calls. The first two tests check the picture helpers themselves, down to
 * their failure messages. A test that installs its own console calls rebuildScreen to point the
 * shared state at it, and puts the fixture's console back before its own is destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ConsoleFixture.h"
#include "FailingAllocator.h"
#include "ScreenPicture.h"
#include "core/MousePoller.h"
#include "screen/Screen.h"

namespace {

using ScreenTest = ConsoleFixture;
using MonochromeScreenTest = MonochromeConsoleFixture;

std::string fill(int count, char c) { return std::string(count, c); }

// Writes a recognisable pattern: the cell (column, row) holds 'A' + row and
// attribute column.
void paintPattern(int x1, int y1, int x2, int y2) {
  // Both bounds are inclusive. On 25 rows the letters run from 'A' to 'Y', so after a copy or
  // scroll a cell's letter tells its source row and its attribute the source column.
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) {
      setTextAttr(static_cast<uint8_t>(column));
      putCharAt(column, row, static_cast<uint8_t>('A' + row));
    }
  }
}

// The snapshot comparison the screen tests rely on: it must fail on a single
// wrong character or attribute, and say which rows differ.
TEST_F(ScreenTest, SnapshotsFailOnOneWrongCellAndMarkItsRow) {
  setTextAttr(0x1E);
  // The text fills columns 2 and 3, so the compared area, columns 1 to 4, also holds an untouched
  // cell with attribute 7 on either side.
  writeString(2, 3, rightColumn(), "ab");
  const Legend legend = {{'.', 0x07}, {'t', 0x1E}};
  EXPECT_TRUE(screenMatches(console, 1, 3, 4, 4, R"(
 ab

)",
                            R"(
.tt.
....
)",
                            legend));
  EXPECT_TRUE(screenMatches(console, 1, 3, 4, 4, " ab \n    \n")) << "trailing blanks written out";

  ::testing::AssertionResult text = screenMatches(console, 1, 3, 4, 4, " ax\n");
  EXPECT_FALSE(text);
  // The expected picture is on the left, the screen on the right. Row 4 is marked as well because
  // the picture has no line for it; a blank row needs an empty line, as in the first comparison.
  EXPECT_THAT(text.message(), ::testing::HasSubstr("> 3\t ax      |  ab \n> 4\t"));

  // Writing a blank over a blank changes the attribute alone, so the text still matches and just
  // the colour picture fails. 0x70 is not in the legend and therefore shows as '?'.
  setTextAttr(0x70);
  putCharAt(1, 4, ' ');
  ::testing::AssertionResult colour =
      screenMatches(console, 1, 3, 4, 4, " ab \n    \n", ".tt.\n....\n", legend);
  EXPECT_FALSE(colour);
  EXPECT_THAT(colour.message(), ::testing::HasSubstr("  3\t.tt.     | .tt.\n> 4\t....     | ?...\n"));
  EXPECT_THAT(colour.message(), ::testing::HasSubstr("legend: .=0x7 t=0x1e ?=other"));
}

// The whole-screen picture in the characters the terminal shows: box lines
// as they are, a wide character for its two cells, and on a mismatch a mark
// under exactly the cells that differ.
TEST_F(ScreenTest, PicturesInTheRealCharactersMarkTheCellsThatDiffer) {
  setTextAttr(0x1E);
  const uint8_t box[] = {0xC9, 0xCD, 0xCD, 0xCD, 0xBB, 0};
  writeString(1, 3, rightColumn(), reinterpret_cast<const char*>(box));
  // é takes one cell, 日 two and x one, so three characters cover columns 1 to 4 and the attribute
  // picture has four t's.
  writeUtf8(1, 4, rightColumn(), "\xC3\xA9\xE6\x97\xA5x");
  const ScreenArea area{0, 3, 6, 4};
  const Legend legend = {{'.', 0x07}, {'t', 0x1E}};
  expectScreen(console, area, R"(
 ╔═══╗
 é日x
)",
               R"(
.ttttt.
.tttt..
)",
               legend);

  ::testing::AssertionResult wrong = screenIs(console, area, " ╔═╦═╗\n é日y\n");
  EXPECT_FALSE(wrong);
  // Marks are placed by cell, not by character: x is the fourth character of its row, counting the
  // leading blank, but its mark stands at column 4 because 日 takes columns 2 and 3.
  EXPECT_THAT(wrong.message(), ::testing::HasSubstr("3\t ╔═══╗ \n\t   ^   \n4\t é日x  \n\t    ^  \n"));

  setTextAttr(0x70);
  putCharAt(6, 4, ' ');
  ::testing::AssertionResult colour =
      screenIs(console, area, " ╔═══╗\n é日x\n", ".ttttt.\n.tttt..\n", legend);
  EXPECT_FALSE(colour);
  EXPECT_THAT(colour.message(), ::testing::HasSubstr("4\t.tttt.?\n\t      ^\n"));
}

TEST_F(ScreenTest, WriteStringClipsAtTheLastColumnAndNeverWraps) {
  struct Case {
    int column, lastColumn;
    const char* text;
    std::string expected;  // columns 0 to 11 of row 3
  };
  const Case cases[] = {
      {2, 5, "abcdefgh", "  abcd      "},  // stops exactly after the last column
      {2, 2, "abc", "  a         "},
      {2, 1, "abc", "            "},  // last column before the start writes nothing
      {2, 9, "ab", "  ab        "},   // the zero ends it first
      {0, 11, "", "            "},
  };
  for (const Case& c : cases) {
    // Clears what the previous case wrote, so that the expected blanks really test this case.
    clearRect(0, 0, rightColumn(), bottomRow(), 0, 7);
    setTextAttr(0x1E);
    // Parks the output position away from row 3. writeString takes its own coordinates and must
    // leave this position alone: (10 * 80 + 40) * 2 = 1680 past screenBase, at two bytes a cell.
    gotoXY(40, 10);
    writeString(c.column, 3, c.lastColumn, c.text);
    EXPECT_EQ(console.rowText(3).substr(0, 12), c.expected) << c.text << " to " << c.lastColumn;
    EXPECT_EQ(screenState.outPos, screenState.screenBase + (10 * screenWidth() + 40) * 2)
        << "screenState.outPos moved";
  }
  // Four of the eight characters fit, in columns 76 to 79; the next cell in memory is column 0 of
  // row 1, which must stay blank. Column 75 still has the 7 of the last clearRect, so the colour
  // starts exactly at 76.
  writeString(76, 0, rightColumn(), "abcdefgh");
  EXPECT_EQ(console.rowText(0).substr(76), "abcd");
  EXPECT_EQ(console.rowText(1).substr(0, 4), "    ");
  EXPECT_EQ(console.attributeAt(rightColumn(), 0), 0x1E);
  EXPECT_EQ(console.attributeAt(75, 0), 7);
}

TEST_F(ScreenTest, PutCharWrapsFromColumn79ToTheNextRow) {
  setTextAttr(0x4F);
  gotoXY(78, 2);
  // x and y land in columns 78 and 79, z in column 0 of row 3. Unlike writeString, putChar
  // advances the output position, which ends at cell 3 * 80 + 1 = 241.
  for (char c : std::string("xyz")) putChar(static_cast<uint8_t>(c));
  EXPECT_EQ(console.rowText(2).substr(78), "xy");
  EXPECT_EQ(console.characterAt(0, 3), 'z');
  EXPECT_EQ(console.attributeAt(0, 3), 0x4F);
  EXPECT_EQ(screenState.outPos, screenState.screenBase + (3 * screenWidth() + 1) * 2);
  putCharAt(5, bottomRow(), '!');
  EXPECT_EQ(console.characterAt(5, bottomRow()), '!');
}

TEST_F(ScreenTest, PutCharBeyondTheLastCellWritesNothing) {
  gotoXY(rightColumn(), bottomRow());
  putChar('a');
  // Writing 'a' left the output position just past the last cell. The screen neither scrolls nor
  // wraps to the top, so 'a' stays in the corner.
  putChar('b');  // past the screen: dropped
  EXPECT_EQ(console.characterAt(rightColumn(), bottomRow()), 'a');
  EXPECT_EQ(console.videoMode(), kColourTextMode);  // the console's own state is untouched
}

TEST_F(ScreenTest, PrintAtFormatsAtOutPosUpToColumn79) {
  setTextAttr(0x70);
  gotoXY(70, 4);
  printAt("Line %d Col %d", 12, 345);
  EXPECT_EQ(console.rowText(4).substr(70), "Line 12 Co");
  EXPECT_EQ(console.rowText(5).substr(0, 4), "    ");
  EXPECT_EQ(screenState.outPos, screenState.screenBase + (4 * screenWidth() + 70) * 2);
  gotoXY(0, 6);
  printAt("%s", fill(300, 'q').c_str());  // longer than the buffer: cut, not overrun
  EXPECT_EQ(console.rowText(6), fill(screenWidth(), 'q'));
}

TEST_F(ScreenTest, FillAttrChangesOnlyAttributes) {
  setTextAttr(7);
  writeString(0, 8, rightColumn(), "hello world");
  // The arguments are the row, the first and last column, both included, and the attribute; the
  // row comes first here, unlike in the calls that take a column and a row.
  fillAttr(8, 2, 6, 0x71);
  EXPECT_EQ(console.rowText(8).substr(0, 11), "hello world");
  for (int column = 0; column < 11; ++column) {
    EXPECT_EQ(console.attributeAt(column, 8), column >= 2 && column <= 6 ? 0x71 : 7) << column;
  }
}

TEST_F(ScreenTest, ClearRectClearsOrScrollsInsideTheRectangle) {
  paintPattern(0, 0, 9, 5);
  // A line count of 0 blanks the whole rectangle, whose bounds are inclusive: columns 2 to 5 of
  // rows 1 to 4.
  clearRect(2, 1, 5, 4, 0, 0x1F);
  EXPECT_EQ(console.rowText(1).substr(0, 10), "BB    BBBB");
  EXPECT_EQ(console.rowText(4).substr(0, 10), "EE    EEEE");
  EXPECT_EQ(console.attributeAt(2, 1), 0x1F);
  EXPECT_EQ(console.rowText(5).substr(0, 10), "FFFFFFFFFF");

  paintPattern(0, 0, 9, 5);
  // A count of 2 scrolls up by two rows: rows 3 and 4 (D and E) move to rows 1 and 2, and the
  // freed rows 3 and 4 are blanked with 0x30. Columns outside 2 to 5 keep their letters.
  clearRect(2, 1, 5, 4, 2, 0x30);
  EXPECT_EQ(console.rowText(0).substr(0, 10), "AAAAAAAAAA");
  EXPECT_EQ(console.rowText(1).substr(0, 10), "BBDDDDBBBB");
  EXPECT_EQ(console.rowText(2).substr(0, 10), "CCEEEECCCC");
  EXPECT_EQ(console.rowText(3).substr(0, 10), "DD    DDDD");
  EXPECT_EQ(console.rowText(4).substr(0, 10), "EE    EEEE");
  EXPECT_EQ(console.attributeAt(3, 1), 3);  // moved with its character
  EXPECT_EQ(console.attributeAt(3, 4), 0x30);
}

TEST_F(ScreenTest, SaveAreaHasTheHeaderThenTheCellsRowByRow) {
  paintPattern(0, 0, rightColumn(), bottomRow());
  // Four columns by three rows at six bytes a cell, plus the four-byte header, make 76. The
  // character and attribute pairs checked below take the first 24 bytes after the header; an area
  // also carries the plane entries.
  EXPECT_EQ(saveAreaSize(3, 2, 6, 4), 4 * 3 * 6 + 4);
  uint8_t* area = allocSaveArea(3, 2, 6, 4);
  ASSERT_NE(area, nullptr);
  saveRect(3, 2, 6, 4, area);
  // Width and height less one, 16 bits each, low byte first.
  EXPECT_EQ(area[0], 3);
  EXPECT_EQ(area[1], 0);
  EXPECT_EQ(area[2], 2);
  EXPECT_EQ(area[3], 0);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      // The stride is the area's own width, 4, not the screen's. The cell at (row, column) came
      // from screen cell (3 + column, 2 + row), which the pattern lets the test confirm.
      const uint8_t* cell = area + kSaveAreaHeader + (row * 4 + column) * 2;
      EXPECT_EQ(cell[0], 'A' + 2 + row);
      EXPECT_EQ(cell[1], 3 + column);
    }
  }
  clearRect(0, 0, rightColumn(), bottomRow(), 0, 7);
  // Only the top left corner is passed; the size comes from the header. An area can therefore be
  // put back somewhere other than where it was saved.
  restoreRect(10, 20, area);
  EXPECT_EQ(console.rowText(20).substr(9, 6), " CCCC ");
  EXPECT_EQ(console.rowText(22).substr(9, 6), " EEEE ");
  EXPECT_EQ(console.attributeAt(10, 21), 3);
  EXPECT_EQ(console.rowText(23).substr(9, 6), "      ");
  freeSaveArea(area);
}

// Unicode characters live in the second plane: a PC byte written over one
// clears it, an attribute change keeps it, and save areas carry it.
TEST_F(ScreenTest, PlaneEntriesFollowWritesAndSaveAreas) {
  gotoXY(2, 1);
  // The wide character takes columns 2 and 3 as a head and a tail and advances the output position
  // by two, so é goes to column 4.
  putUnicode(0x65E5, 2);  // 日
  putUnicode(0xE9, 1);
  EXPECT_EQ(planeAt(2, 1), 0x65E5 | kWideHead);
  EXPECT_EQ(planeAt(3, 1), kWideTail);
  EXPECT_EQ(planeAt(4, 1), 0xE9u);
  EXPECT_EQ(console.characterAt(4, 1), 0x82);  // its PC glyph below
  fillAttr(1, 0, 10, 0x1F);
  EXPECT_EQ(planeAt(4, 1), 0xE9u);
  uint8_t* area = allocSaveArea(0, 0, 9, 2);
  ASSERT_NE(area, nullptr);
  saveRect(0, 0, 9, 2, area);
  putCharAt(4, 1, 'e');
  // Overwrites both halves of the wide character, and each cell's plane entry must go.
  writeString(2, 1, 3, "ab");
  EXPECT_EQ(planeAt(2, 1), 0u);
  EXPECT_EQ(planeAt(3, 1), 0u);
  EXPECT_EQ(planeAt(4, 1), 0u);
  swapRect(0, 0, area);
  EXPECT_EQ(planeAt(2, 1), 0x65E5 | kWideHead);
  EXPECT_EQ(planeAt(4, 1), 0xE9u);
  clearRect(0, 0, 9, 2, 0, 7);
  EXPECT_EQ(planeAt(4, 1), 0u);
  restoreRect(0, 10, area);  // the area holds the swapped-out cells now
  EXPECT_EQ(planeAt(4, 11), 0u);
  EXPECT_EQ(console.characterAt(4, 11), 'e');
  // A wide character cut by the right edge shows its PC byte alone.
  gotoXY(rightColumn(), 5);
  // Only one of the two cells fits in the row. No head may be left without its tail, and no tail
  // may spill into column 0 of the next row.
  putUnicode(0x65E5, 2);
  EXPECT_EQ(planeAt(rightColumn(), 5), 0u);
  EXPECT_EQ(planeAt(0, 6), 0u);
  freeSaveArea(area);
}

TEST_F(ScreenTest, SwapRectExchangesAndTwiceRestoresBoth) {
  paintPattern(0, 0, rightColumn(), bottomRow());
  uint8_t* area = allocSaveArea(0, 0, rightColumn(), 2);
  ASSERT_NE(area, nullptr);
  // The area holds rows 0 to 2; swap it with rows 10 to 12 (full width, so
  // the scratch row is used to its end).
  saveRect(0, 0, rightColumn(), 2, area);
  // Rows 10 to 12 hold K, L and M before the swap, which is why the area's first cell becomes 'K'
  // afterwards.
  std::string before[3] = {console.rowText(10), console.rowText(11), console.rowText(12)};
  swapRect(0, 10, area);
  EXPECT_EQ(console.rowText(10), fill(screenWidth(), 'A'));
  EXPECT_EQ(console.rowText(12), fill(screenWidth(), 'C'));
  EXPECT_EQ(area[kSaveAreaHeader], 'K');  // the area now holds what the screen showed
  EXPECT_EQ(area[0], rightColumn());
  swapRect(0, 10, area);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(console.rowText(10 + i), before[i]);
  EXPECT_EQ(area[kSaveAreaHeader], 'A');
  EXPECT_EQ(area[kSaveAreaHeader + 1], 0);
  // Offset 79 * 2 + 1 is the attribute of the first saved row's last cell, so the full width came
  // back, not just its start.
  EXPECT_EQ(area[kSaveAreaHeader + rightColumn() * 2 + 1], 79);
  freeSaveArea(area);
}

TEST_F(ScreenTest, RectanglesReachingOffTheScreenTouchOnlyScreenCells) {
  paintPattern(0, 0, rightColumn(), bottomRow());
  // Four columns and two rows on the screen at its bottom-right corner, as
  // many beyond it.
  const int left = rightColumn() - 3, top = bottomRow() - 1;
  // The area spans columns 76 to 83 and rows 23 to 26, of which columns 76 to 79 and rows 23 and
  // 24 exist. Row 23 is painted with 'X'.
  uint8_t* area = allocSaveArea(left, top, left + 7, top + 3);
  ASSERT_NE(area, nullptr);
  saveRect(left, top, left + 7, top + 3, area);
  EXPECT_EQ(area[kSaveAreaHeader], 'X');          // (left, top)
  EXPECT_EQ(area[kSaveAreaHeader + 4 * 2], ' ');  // one column off the screen: saved blank
  restoreRect(0, 0, area);
  EXPECT_EQ(console.rowText(0).substr(0, 8), "XXXX    ");
  // At (78, 24) just the first two cells of the area's first row are on the screen, so two X's
  // appear and the rest must touch nothing.
  swapRect(rightColumn() - 1, bottomRow(), area);
  EXPECT_EQ(console.rowText(bottomRow()).substr(rightColumn() - 1), "XX");
  freeSaveArea(area);
}

TEST_F(ScreenTest, AllocSaveAreaReportsExhaustionAsNull) {
  FailingAllocator::failNext();
  uint8_t* area = allocSaveArea(0, 0, rightColumn(), bottomRow());
  // Ends the forced failure before the checks, so that no later allocation is affected.
  FailingAllocator::reset();
  EXPECT_EQ(area, nullptr);
  freeSaveArea(nullptr);
}

// Counts hides, so a test sees that an operation hid the mouse cursor and
// showed it again.
class TracingConsole : public MemoryConsole {
 public:
  void mouseHide() override {
    // The base class must still do the hiding, or mouseVisible would no longer balance.
    MemoryConsole::mouseHide();
    ++hides;
  }
  int hides = 0;
};

TEST_F(ScreenTest, EveryScreenAccessHidesTheMouseAroundIt) {
  TracingConsole tracing;
  setActiveConsole(&tracing);
  rebuildScreen();
  uint8_t* area = allocSaveArea(0, 0, 3, 3);
  ASSERT_NE(area, nullptr);
  {
    MousePoller poller;  // resets the driver and shows the cursor once
    ASSERT_EQ(tracing.mouseVisible, 1);
    // The lambdas capture nothing, so that they convert to plain function pointers; the area is
    // passed in instead. Order matters: saveRect fills the area before restoreRect and swapRect
    // use it.
    const std::pair<const char*, void (*)(uint8_t*)> operations[] = {
        {"putChar", [](uint8_t*) { putCharAt(1, 1, 'x'); }},
        {"writeString", [](uint8_t*) { writeString(0, 0, 5, "abc"); }},
        {"printAt", [](uint8_t*) { printAt("%d", 5); }},
        {"fillAttr", [](uint8_t*) { fillAttr(0, 0, 5, 0x70); }},
        {"clearRect", [](uint8_t*) { clearRect(0, 0, 5, 5, 0, 7); }},
        {"saveRect", [](uint8_t* a) { saveRect(0, 0, 3, 3, a); }},
        {"restoreRect", [](uint8_t* a) { restoreRect(1, 1, a); }},
        {"swapRect", [](uint8_t* a) { swapRect(2, 2, a); }},
    };
    for (const auto& [name, operation] : operations) {
      int hidesBefore = tracing.hides;
      operation(area);
      // An operation may hide the cursor more than once, so the count need only grow. That
      // mouseVisible is 1 again shows each hide was matched by a show.
      EXPECT_GT(tracing.hides, hidesBefore) << name;
      EXPECT_EQ(tracing.mouseVisible, 1) << name;
    }
  }
  // Leaving the block destroyed the poller, which takes the cursor off the screen again.
  EXPECT_EQ(tracing.mouseVisible, 0);
  freeSaveArea(area);
  setActiveConsole(&console);
}

struct ShapeCase {
  int shape;
  uint8_t start, end;
};

// The array reference fixes the number of cases at three while letting callers pass a braced list.
// Both callers put the normal shape last, so the return from another shape is tested as well as
// the initial state.
void checkShapes(MemoryConsole& console, const ShapeCase (&cases)[3]) {
  EXPECT_EQ(getCursorShape(), kCursorNormal);
  for (const ShapeCase& c : cases) {
    setCursorShape(c.shape);
    EXPECT_EQ(getCursorShape(), c.shape);
    EXPECT_EQ(console.cursorStartLine(), c.start) << "shape " << c.shape;
    EXPECT_EQ(console.cursorEndLine(), c.end) << "shape " << c.shape;
  }
}

TEST_F(ScreenTest, CursorShapesOnColour) {
  checkShapes(console, {{kCursorHidden, 0xFF, 0}, {kCursorBlock, 0, 7}, {kCursorNormal, 6, 7}});
}

TEST_F(MonochromeScreenTest, CursorShapesOnMonochrome) {
  checkShapes(console, {{kCursorHidden, 0xFF, 0}, {kCursorBlock, 0, 12}, {kCursorNormal, 11, 12}});
}

TEST_F(ScreenTest, OtherCursorShapeIsOnlyRemembered) {
  setCursorShape(kCursorBlock);
  setCursorShape(3);
  EXPECT_EQ(getCursorShape(), 3);
  EXPECT_EQ(console.cursorStartLine(), 0);
  EXPECT_EQ(console.cursorEndLine(), 7);
}

TEST_F(ScreenTest, CursorPositionGoesToTheConsole) {
  setCursor(12, 7);
  int column = -1, row = -1;
  getCursor(column, row);
  EXPECT_EQ(column, 12);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(console.cursorColumn(), 12);
}

void expectPalette(const uint8_t (&expected)[14]) {
  const Palette& p = palette;
  // The expected tables are matched by position, so they must follow this order of the fields.
  const uint8_t actual[14] = {p.black,      p.blue,     p.green,     p.cyan,     p.red,
                              p.magenta,    p.brown,    p.lightGray, p.darkGray, p.lightBlue,
                              p.lightGreen, p.lightRed, p.yellow,    p.white};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(actual[i], expected[i]) << "palette entry " << i;
}

// 11 and 13 are absent because Palette has no entry for them; position 11 is lightRed with value
// 12.
constexpr uint8_t kColourValues[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15};
constexpr uint8_t kMonochromeValues[14] = {0, 0, 8, 7, 8, 7, 0, 7, 8, 15, 15, 15, 15, 15};

TEST_F(MonochromeScreenTest, MonochromeDisplayRemapsThePalette) {
  EXPECT_EQ(screenState.colourScreen, 0);
  EXPECT_EQ(screenState.cursorStart, 11);
  EXPECT_EQ(screenState.cursorEnd, 12);
  EXPECT_EQ(console.videoMode(), kMonochromeTextMode);
  expectPalette(kMonochromeValues);
  // attr takes the background first: red maps to 8 and yellow to 15 here, giving 0x8F. In the same
  // way lightGray 7 over blue 0 gives 0x70.
  EXPECT_EQ(attr(palette.red, palette.yellow), 0x8F);  // the error box blinks
  EXPECT_EQ(attr(palette.lightGray, palette.blue), 0x70);
  // A colour screen built afterwards gets the colour values back.
  MemoryConsole colour(true);
  setActiveConsole(&colour);
  rebuildScreen();
  EXPECT_EQ(screenState.colourScreen, 1);
  expectPalette(kColourValues);
  setActiveConsole(&console);
}

TEST_F(ScreenTest, ColourDisplayInTextMode3Page0IsLeftAsItIs) {
  writeString(0, 0, rightColumn(), "user screen");
  setCursorShape(kCursorBlock);
  screenState.textAttr = 0x1F;
  // Keeps the cells, since mode and page already suit, but resets the drawing state: the output
  // position, the text attribute set just above and the block cursor.
  rebuildScreen();
  EXPECT_EQ(screenState.colourScreen, 1);
  EXPECT_EQ(screenState.screenBase, console.screenMemory());
  EXPECT_EQ(screenState.outPos, screenState.screenBase);
  EXPECT_EQ(screenState.textAttr, 7);
  EXPECT_EQ(getCursorShape(), kCursorNormal);
  EXPECT_EQ(console.cursorStartLine(), 6);
  EXPECT_EQ(console.rowText(0).substr(0, 11), "user screen");
  expectPalette(kColourValues);
}

TEST_F(ScreenTest, StartingInAnotherModeOrPageSelectsTheTextModes) {
  struct Case {
    int mode, page;
    int expectedMode;
    int colour;
  };
  const Case cases[] = {
      {0, 0, kColourTextMode, 1},                                       // 40-column text
      {1, 0, kColourTextMode, 1},     {4, 0, kColourTextMode, 1},       // colour graphics
      {3, 1, kColourTextMode, 1},     {2, 0, 2, 1},                     // 80-column text below mode 3 stays
      {7, 0, kMonochromeTextMode, 0}, {15, 0, kMonochromeTextMode, 0},  // above 7: monochrome
  };
  // Each case sets both mode and page, so none depends on the one before. Mode 3 on page 1 is the
  // case where the mode already suits and the page alone has to change to 0.
  for (const Case& c : cases) {
    console.setVideoMode(c.mode);
    console.setActivePage(c.page);
    rebuildScreen();
    EXPECT_EQ(console.videoMode(), c.expectedMode) << "mode " << c.mode << " page " << c.page;
    EXPECT_EQ(console.activePage(), 0) << "mode " << c.mode << " page " << c.page;
    EXPECT_EQ(screenState.colourScreen, c.colour) << "mode " << c.mode;
    expectPalette(c.colour ? kColourValues : kMonochromeValues);
    EXPECT_EQ(console.cursorEndLine(), c.colour ? 7 : 12);
  }
}

}  // namespace
