/*
 * Tests the byte stream that Renderer produces from a buffer of character and attribute pairs.
 * Some tests compare the exact bytes or their number; others feed the bytes to TerminalModel and
 * compare its grid with the cells that were rendered. The renderer sends differences against what
 * it sent before, so a model must be fed each output of its renderer in order, starting with a
 * full repaint. The tests clear the output string, or take a new one, before a render whose bytes
 * they judge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage437.h"
#include "platform/Renderer.h"

namespace {

// A minimal terminal with auto-wrap off: enough of CUP, CHA, CUU, CUD, CUF,
// CUB, CR, LF, ED, ECH, ICH, DCH, IL, DL, DECSTBM, SGR, DECSC, DECRC, DECTCEM
// and DECSCUSR to
// replay the renderer's output and compare the result with the cells it was
// given. Cells that ECH, ICH, DCH, IL and DL blank take the pen's colours, as
// on a terminal with background colour erase.
struct TerminalModel {
  // The defaults are the state after SGR 0. A glyph is held as the whole UTF-8 sequence, so cells
  // compare as strings whatever the length of the encoding.
  struct Cell {
    std::string glyph = " ";
    int foreground = -1;  // terminal colour number, -1 the default
    int background = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
  };
  // Rows are kLayoutColumns apart here even when the model is set to fewer columns; the narrower
  // width limits the cursor and the edits inside a row, not the indexing.
  std::vector<Cell> grid = std::vector<Cell>(kLayoutColumns * kLayoutRows);
  int column = 0, row = 0;
  Cell pen;
  bool cursorVisible = true;
  int cursorStyle = 0;
  int columns = kLayoutColumns, rows = kLayoutRows;
  int savedColumn = 0, savedRow = 0;
  int regionTop = 0, regionBottom = kLayoutRows - 1;
  Cell savedPen;

  // Keeps the pen's colours and flags and replaces just the glyph, so an erased cell compares
  // equal to a space written with the same pen.
  Cell blank() const {
    Cell cell = pen;
    cell.glyph = " ";
    return cell;
  }

  // Parameters apply from left to right, so a leading 0 resets the pen before the rest is added:
  // 0;97;44 leaves foreground 15 and background 4. A code that is not listed fails the test
  // instead of being ignored.
  void sgr(const std::vector<int>& parameters) {
    for (int p : parameters) {
      if (p == 0)
        pen = Cell{};
      else if (p == 1)
        pen.bold = true;
      else if (p == 4)
        pen.underline = true;
      else if (p == 5)
        pen.blink = true;
      else if (p == 25)
        pen.blink = false;
      else if (p == 7)
        pen.reverse = true;
      else if (p >= 30 && p <= 37)
        pen.foreground = p - 30;
      else if (p >= 90 && p <= 97)
        pen.foreground = p - 90 + 8;
      else if (p >= 40 && p <= 47)
        pen.background = p - 40;
      else
        ADD_FAILURE() << "unexpected SGR parameter " << p;
    }
  }

  // Replays a whole output; cursor, pen and grid carry over to the next call, but a sequence cut
  // off at the end of the bytes is not continued. A failed ASSERT returns from this method alone,
  // leaving the remaining bytes unread while the calling test goes on.
  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char c = bytes[i];
      if (c == '\r') {
        column = 0;
        ++i;
        continue;
      }
      if (c == '\n') {
        // The model has no scrolling by line feed, so one on the last row is an error. The column
        // stays as it is: LF here is a plain move down.
        ASSERT_LT(row, rows - 1) << "a line feed that would scroll";
        ++row;
        ++i;
        continue;
      }
      // ESC 7 and ESC 8 must be taken before the general escape branch, which insists on a [ after
      // ESC. Both position and pen are saved, so a restore also brings back the rendition.
      if (c == 0x1B && i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
        if (bytes[i + 1] == '7') {
          savedColumn = column, savedRow = row, savedPen = pen;
        } else {
          column = savedColumn, row = savedRow, pen = savedPen;
        }
        i += 2;
        continue;
      }
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
        size_t j = i + 2;
        bool isPrivate = j < bytes.size() && bytes[j] == '?';
        if (isPrivate) ++j;
        std::vector<int> parameters;
        // -1 means that no digit has been read for this parameter yet. It lets an empty parameter
        // be stored as 0, so ;5 is read as 0 and 5.
        int value = -1;
        std::string intermediate;
        while (j < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';' || bytes[j] == ' ')) {
          if (bytes[j] == ';') {
            parameters.push_back(value < 0 ? 0 : value);
            value = -1;
          } else if (bytes[j] == ' ') {
            intermediate += ' ';
          } else {
            // Builds the number digit by digit: for 13, the first digit gives 1 and the second 1 *
            // 10 + 3.
            value = (value < 0 ? 0 : value * 10) + (bytes[j] - '0');
          }
          ++j;
        }
        // The last parameter has no semicolon after it and is stored here, even when it is empty.
        // The list therefore has at least one entry, which the uses of parameters[0] below depend
        // on.
        parameters.push_back(value < 0 ? 0 : value);
        ASSERT_LT(j, bytes.size());
        char final = bytes[j];
        if (final == 'H') {
          // Positions are counted from 1 on the wire and from 0 in the model, and a missing or
          // zero value means 1. So 13;41 gives row 12, column 40, and a bare H gives the top left
          // corner.
          row = std::min((parameters.size() > 0 && parameters[0] > 0 ? parameters[0] : 1) - 1, rows - 1);
          column =
              std::min((parameters.size() > 1 && parameters[1] > 0 ? parameters[1] : 1) - 1, columns - 1);
        } else if (final == 'G' || final == 'A' || final == 'B' || final == 'C' || final == 'D') {
          // A missing or zero count stands for 1, and the moves stop at the edges of the terminal
          // instead of wrapping to another row.
          int n = parameters[0] > 0 ? parameters[0] : 1;
          if (final == 'G') column = std::min(n - 1, columns - 1);
          if (final == 'A') row = std::max(row - n, 0);
          if (final == 'B') row = std::min(row + n, rows - 1);
          if (final == 'C') column = std::min(column + n, columns - 1);
          if (final == 'D') column = std::max(column - n, 0);
        } else if (final == 'X') {
          // ECH blanks cells from the cursor on without shifting the others or moving the cursor,
          // and stops at the end of the row.
          int n = parameters[0] > 0 ? parameters[0] : 1;
          for (int k = column; k < std::min(column + n, columns); ++k)
            grid[row * kLayoutColumns + k] = blank();
        } else if (final == '@' || final == 'P') {
          // The count is cut to the cells left in the row, so that the shifts and the blanking
          // below stay inside it.
          int n = std::min(parameters[0] > 0 ? parameters[0] : 1, columns - column);
          Cell* line = &grid[row * kLayoutColumns];
          if (final == '@') {
            // Runs from the right end, so each cell is read before it is overwritten; what is
            // pushed past the last column is lost.
            for (int k = columns - 1; k >= column + n; --k) line[k] = line[k - n];
            for (int k = column; k < column + n; ++k) line[k] = blank();
          } else {
            // The opposite direction of ICH, for the same reason: the source lies to the right.
            // The cells freed at the end of the row become blanks.
            for (int k = column; k + n < columns; ++k) line[k] = line[k + n];
            for (int k = columns - n; k < columns; ++k) line[k] = blank();
          }
        } else if (final == 'r') {
          // Both margins must be given to set a region; a bare r restores the whole height. Either
          // way the cursor goes to the top left corner, so output that relies on its earlier
          // position has to move or restore it afterwards.
          regionTop = parameters.size() > 1 && parameters[0] > 0 ? parameters[0] - 1 : 0;
          regionBottom = parameters.size() > 1 && parameters[1] > 0 ? parameters[1] - 1 : rows - 1;
          ASSERT_LT(regionTop, regionBottom);
          row = 0, column = 0;
        } else if (final == 'L' || final == 'M') {
          // Inserting and deleting lines is accepted only with the cursor inside the region, so a
          // renderer that has set the wrong margins fails here.
          ASSERT_GE(row, regionTop);
          ASSERT_LE(row, regionBottom);
          // No more lines can move than lie between the cursor and the bottom margin. With the
          // cursor on row 5 and the margin at row 7, a count of 9 becomes 3.
          int n = std::min(parameters[0] > 0 ? parameters[0] : 1, regionBottom - row + 1);
          for (int step = 0; step < n; ++step) {
            if (final == 'M') {
              // Rows below the cursor move up, nearest first, so that none is overwritten before
              // it is copied; the blank row appears at the bottom margin, and rows under it stay
              // put.
              for (int r = row; r < regionBottom; ++r)
                std::copy(&grid[(r + 1) * kLayoutColumns], &grid[(r + 1) * kLayoutColumns] + kLayoutColumns,
                          &grid[r * kLayoutColumns]);
              for (int k = 0; k < kLayoutColumns; ++k) grid[regionBottom * kLayoutColumns + k] = blank();
            } else {
              // Copies from the bottom margin upwards, because each row's destination is the
              // source of the copy before it.
              for (int r = regionBottom; r > row; --r)
                std::copy(&grid[(r - 1) * kLayoutColumns], &grid[(r - 1) * kLayoutColumns] + kLayoutColumns,
                          &grid[r * kLayoutColumns]);
              for (int k = 0; k < kLayoutColumns; ++k) grid[row * kLayoutColumns + k] = blank();
            }
          }
          column = 0;
        } else if (final == 'J') {
          ASSERT_EQ(parameters[0], 2);
          // Cleared cells get the default colours, numbered -1, which no PC attribute maps to. A
          // cell that a full repaint clears but neither writes nor erases in its own colours is
          // therefore caught by expectColourScreen.
          for (auto& cell : grid) cell = Cell{};
        } else if (final == 'm') {
          sgr(parameters);
        } else if (final == 'h' && isPrivate && parameters[0] == 25) {
          cursorVisible = true;
        } else if (final == 'l' && isPrivate && parameters[0] == 25) {
          cursorVisible = false;
        } else if (final == 'q' && intermediate == " ") {
          cursorStyle = parameters[0];
        } else {
          ADD_FAILURE() << "unexpected sequence ending in " << final;
        }
        i = j + 1;
        continue;
      }
      // The lead byte gives the length of the UTF-8 sequence: 0xE2 gives 3 bytes, which together
      // form one cell.
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      // Any control byte that was not handled above ends the replay, so PC characters below 0x20
      // must arrive as their UTF-8 glyphs.
      ASSERT_GE(c, 0x20) << "control byte in output";
      Cell cell = pen;
      cell.glyph = bytes.substr(i, length);
      grid[row * kLayoutColumns + column] = cell;
      // With auto-wrap off the cursor stays on the last column, and another character would
      // overwrite that cell. Output that counts on wrapping to the next row thus shows up as a
      // mismatch. Each character advances one column, so wide characters cannot be replayed here.
      if (column < columns - 1) ++column;
      i += length;
    }
  }
};

// The expected glyph comes from cp437ToUtf8 itself, so the replay tests check placement and
// colours; fixed byte sequences are compared in GlyphsAreSentAsUtf8.
std::string glyphOf(uint8_t character) {
  char bytes[4] = {};
  int length = cp437ToUtf8(character, bytes);
  return std::string(bytes, length);
}

// PC attributes hold blue in bit 0 and red in bit 2, terminal colours the other way round. Bits 0
// and 2 change places and bit 1 stays: 1 becomes 4, 3 becomes 6, and 7 stays 7.
int ansi(int pc) { return (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

// Checks that the model shows the cells as a colour terminal should.
void expectColourScreen(const TerminalModel& model, const uint8_t* cells) {
  // Stops at the first wrong cell, but returns from this helper only, so the calling test runs on.
  for (int i = 0; i < kLayoutColumns * kLayoutRows; ++i) {
    const auto& cell = model.grid[i];
    uint8_t character = cells[i * 2];
    uint8_t attribute = cells[i * 2 + 1];
    int foreground = attribute & 0x0F;
    ASSERT_EQ(cell.glyph, glyphOf(character)) << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
    // Bit 3 is added after the swap to select the bright half. For attribute 0x1E the foreground
    // 14 gives ansi(6) + 8 = 11, which SGR 93 sets. Blanks are compared too, so erasing must use
    // the right foreground.
    ASSERT_EQ(cell.foreground, ansi(foreground & 7) + (foreground & 8))
        << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
    // Three bits remain for the background because bit 7 is the blink flag checked below: 0x9E has
    // background 1, like 0x1E, and blinks.
    ASSERT_EQ(cell.background, ansi(attribute >> 4 & 7))
        << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
    ASSERT_EQ(cell.blink, (attribute & 0x80) != 0)
        << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
  }
}

// The buffer that render reads: row after row, two bytes a cell, the character before its
// attribute. It starts as spaces in 0x07, and put does not check its position.
struct ScreenCells {
  uint8_t cells[kLayoutColumns * kLayoutRows * 2];
  ScreenCells() {
    for (int i = 0; i < kLayoutColumns * kLayoutRows; ++i) {
      cells[i * 2] = ' ';
      cells[i * 2 + 1] = 0x07;
    }
  }
  void put(int column, int row, uint8_t character, uint8_t attribute) {
    cells[(row * kLayoutColumns + column) * 2] = character;
    cells[(row * kLayoutColumns + column) * 2 + 1] = attribute;
  }
};

// A hidden cursor adds no move or shape sequence once the first render is done, so tests that
// compare exact bytes use it to see the cell output alone.
const HardwareCursor kHidden{0, 0, CursorShape::hidden};

// The first render paints even a blank screen, since nothing has been sent before. The cursor is
// remembered as well as the cells, so repeating the same visible cursor also sends nothing.
TEST(RendererTest, NothingChangedSendsNothing) {
  Renderer renderer(true);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  EXPECT_FALSE(out.empty());
  out.clear();
  renderer.render(screen.cells, kHidden, out);
  EXPECT_EQ(out, "");
  renderer.render(screen.cells, HardwareCursor{5, 5, CursorShape::underline}, out);
  out.clear();
  renderer.render(screen.cells, HardwareCursor{5, 5, CursorShape::underline}, out);
  EXPECT_EQ(out, "");
}

TEST(RendererTest, OneChangedCellSendsAFewBytes) {
  Renderer renderer(true);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  screen.put(40, 12, 'x', 0x1F);
  renderer.render(screen.cells, kHidden, out);
  EXPECT_LT(out.size(), 20u);
  // Column 40, row 12 becomes 13;41. From 0x07 to 0x1F both colours change: foreground 15 is SGR
  // 97 and background 1 is 44. Blink does not change, so no reset is sent.
  EXPECT_EQ(out, "\x1b[13;41H\x1b[97;44mx");
}

// A screen of another size repaints the terminal whole, up to its last cell,
// and what lies beyond a smaller terminal is not sent.
TEST(RendererTest, AScreenOfAnotherSizeIsRepaintedToItsLastCell) {
  Renderer renderer(true);
  ScreenCells small;
  std::string out;
  renderer.render(small.cells, kHidden, out);
  std::vector<uint8_t> cells(120 * 30 * 2, 0);
  for (std::size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  // The bottom right cell of the 120 by 30 screen; the Y below is the bottom right cell of the 100
  // by 28 terminal set later. Each marker shows that painting reaches the very corner.
  cells[(29 * 120 + 119) * 2] = 'Z';
  cells[(27 * 120 + 99) * 2] = 'Y';
  // The screen size describes the buffer passed to render, the terminal size how much of it can be
  // shown. The new buffer must not be rendered before its size is set.
  renderer.setScreenSize(120, 30);
  renderer.setTerminalSize(120, 30);
  out.clear();
  renderer.render(cells.data(), kHidden, out);
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix:
  // a reset of the rendition, then a clear of the screen.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u) << testing::PrintToString(out);
  auto rowsDown = [](const std::string& bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
      ++count;
    return count;
  };
  // Thirty rows need 29 steps down. On the last one, a move of 119 columns forward from column 0
  // leads straight to the Z.
  EXPECT_EQ(rowsDown(out), 29) << testing::PrintToString(out);
  EXPECT_NE(out.find("\x1b[119CZ"), std::string::npos) << testing::PrintToString(out);
  out.clear();
  renderer.render(cells.data(), kHidden, out);
  EXPECT_EQ(out, "");
  renderer.setTerminalSize(100, 28);
  out.clear();
  renderer.render(cells.data(), kHidden, out);
  EXPECT_EQ(rowsDown(out), 27) << testing::PrintToString(out);
  EXPECT_NE(out.find("\x1b[99CY"), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find('Z'), std::string::npos) << testing::PrintToString(out);
}

TEST(RendererTest, GlyphsAreSentAsUtf8) {
  struct Case {
    uint8_t character;
    std::string bytes;
  } cases[] = {
      {0x00, " "},
      {'A', "A"},
      {0x01, "\xE2\x98\xBA"},
      {0xB1, "\xE2\x96\x92"},
      {0xC9, "\xE2\x95\x94"},
      {0xFF, "\xC2\xA0"},
      {0x7F, "\xE2\x8C\x82"},
      {0x82, "\xC3\xA9"},
  };
  // A new renderer for each case keeps the expected bytes the same: one move to column 3, row 2
  // and the glyph, with no rendition since the attribute stays 0x07. The 0x00 case is sent
  // although it looks like the space it replaces: cells are compared by byte, not by glyph.
  for (const auto& c : cases) {
    Renderer renderer(true);
    ScreenCells screen;
    std::string out;
    renderer.render(screen.cells, kHidden, out);
    out.clear();
    screen.put(3, 2, c.character, 0x07);
    renderer.render(screen.cells, kHidden, out);
    EXPECT_EQ(out, "\x1b[3;4H" + c.bytes) << "character 0x" << std::hex << int(c.character);
  }
}

// renditionOf gives the full rendition from a reset, not a difference. In colour, 0xC9 has blink
// (5), foreground 9, which becomes 12 (94), and background 4, which becomes 1 (41). In monochrome,
// bit 3 gives bold, a background of 7 with foreground 0 or 8 reverse, and foreground 1 or 9 on
// background 0 underline.
TEST(RendererTest, AttributeRenditions) {
  struct Case {
    bool colour;
    uint8_t attribute;
    const char* rendition;
  } cases[] = {
      // Colour: red and blue bits swapped, 8-15 bright, bit 7 blink.
      {true, 0x07, "0;37;40"},
      {true, 0x1F, "0;97;44"},
      {true, 0x71, "0;34;47"},
      {true, 0x74, "0;31;47"},
      {true, 0x4E, "0;93;41"},
      {true, 0x3B, "0;96;46"},
      {true, 0x8F, "0;5;97;40"},
      {true, 0xC9, "0;5;94;41"},
      // Monochrome.
      {false, 0x07, "0"},
      {false, 0x0F, "0;1"},
      {false, 0x70, "0;7"},
      {false, 0x78, "0;1;7"},
      {false, 0x01, "0;4"},
      {false, 0x09, "0;1;4"},
      {false, 0x8F, "0;1;5"},
      {false, 0xF0, "0;5;7"},
      {false, 0x31, "0"},  // foreground 1 on another background is not underlined
      {false, 0x00, "0"},
  };
  for (const auto& c : cases) {
    Renderer renderer(c.colour);
    EXPECT_EQ(renderer.renditionOf(c.attribute), c.rendition)
        << (c.colour ? "colour" : "monochrome") << " 0x" << std::hex << int(c.attribute);
  }
}

// On a monochrome terminal both attributes have no visible foreground, so the characters must not
// be sent at all. The search covers the escape sequences too, so the marker letters must not be
// final bytes that the renderer uses.
TEST(RendererTest, MonochromeInvisibleCellsAreBlank) {
  Renderer renderer(false);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  screen.put(0, 1, 'S', 0x00);
  screen.put(1, 1, 'T', 0x88);
  renderer.render(screen.cells, kHidden, out);
  EXPECT_EQ(out.find('S'), std::string::npos);
  EXPECT_EQ(out.find('T'), std::string::npos);
}

TEST(RendererTest, RenditionChangesOnlyWhereTheAttributeChanges) {
  Renderer renderer(true);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  for (int column = 0; column < 5; ++column) screen.put(column, 0, 'a', 0x1F);
  // 0x1E differs from 0x1F in the foreground alone, so 93 is enough; 0x9E then adds only the blink
  // bit, so 5 is enough.
  screen.put(5, 0, 'b', 0x1E);
  screen.put(6, 0, 'c', 0x9E);
  renderer.render(screen.cells, kHidden, out);
  // One move, the full rendition once, then only the parts that differ.
  EXPECT_EQ(out, "\x1b[H\x1b[97;44maaaaa\x1b[93mb\x1b[5mc");
}

TEST(RendererTest, CursorMovesOnlyBetweenSeparatedCells) {
  Renderer renderer(true);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  screen.put(10, 3, 'a', 0x07);
  screen.put(11, 3, 'b', 0x07);
  screen.put(14, 3, 'c', 0x07);             // two unchanged blanks between: written again
  screen.put(60, 3, 'd', 0x07);             // far: a move, the shortest (forward in the row)
  screen.put(rightColumn(), 4, 'e', 0x07);  // the row below: LF and an absolute column
  screen.put(0, 5, 'f', 0x07);              // after the last column: a move even though it follows
  renderer.render(screen.cells, kHidden, out);
  // After the c the cursor is on column 15, and 45 forward gives 60. After the d, a line feed
  // keeps the column, so the absolute column 80 has to follow. The two blanks cost two bytes where
  // a move of two would cost four.
  EXPECT_EQ(out, "\x1b[4;11Hab  c\x1b[45Cd\n\x1b[80Ge\x1b[6Hf");
}

TEST(RendererTest, HardwareCursorAtTheEnd) {
  Renderer renderer(true);
  ScreenCells screen;
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  renderer.render(screen.cells, HardwareCursor{4, 2, CursorShape::underline}, out);
  // The cursor is placed and shaped before it is shown. The later steps send only what differs: a
  // new shape alone, or the hiding alone.
  EXPECT_EQ(out, "\x1b[3;5H\x1b[3 q\x1b[?25h");
  out.clear();
  renderer.render(screen.cells, HardwareCursor{4, 2, CursorShape::block}, out);
  EXPECT_EQ(out, "\x1b[1 q");
  out.clear();
  screen.put(0, 0, 'z', 0x07);
  // The expected string is split after each \x1b because a hexadecimal escape takes in every hex
  // digit that follows: written together, the 7 and the 8 would become part of the escape.
  renderer.render(screen.cells, HardwareCursor{4, 2, CursorShape::block}, out);
  // Drawing moves the terminal's cursor: saved where it stands, restored.
  EXPECT_EQ(out,
            "\x1b"
            "7\x1b[Hz\x1b"
            "8");
  out.clear();
  renderer.render(screen.cells, kHidden, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

// The arguments are the first and last scan line of the cursor. Two lines at the bottom give an
// underline for either character height, a start at 0 gives a block, and a start with bit 0x20
// set, as in 0xFF, hides it.
TEST(RendererTest, CursorShapeFromScanLines) {
  EXPECT_EQ(cursorShapeOf(6, 7), CursorShape::underline);
  EXPECT_EQ(cursorShapeOf(11, 12), CursorShape::underline);
  EXPECT_EQ(cursorShapeOf(0, 7), CursorShape::block);
  EXPECT_EQ(cursorShapeOf(0, 12), CursorShape::block);
  EXPECT_EQ(cursorShapeOf(0xFF, 0), CursorShape::hidden);
  EXPECT_EQ(cursorShapeOf(0x20, 7), CursorShape::hidden);
}

TEST(RendererTest, FullRepaintAfterInvalidate) {
  Renderer renderer(true);
  ScreenCells screen;
  screen.put(0, 0, 0xC9, 0x1F);
  std::string out;
  renderer.render(screen.cells, kHidden, out);
  out.clear();
  renderer.invalidate();
  renderer.render(screen.cells, kHidden, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  // This model sees only the second output, so the repaint after invalidate must be complete in
  // itself. The model starts with its cursor visible, so the hiding must be sent again too.
  TerminalModel model;
  model.feed(out);
  expectColourScreen(model, screen.cells);
  EXPECT_FALSE(model.cursorVisible);
}

TEST(RendererTest, SmallerTerminalGetsOnlyWhatFits) {
  Renderer renderer(true);
  renderer.setTerminalSize(40, 10);
  ScreenCells screen;
  // The last cell that fits, then its neighbours just past the right and the bottom edge. The
  // letters are searched for in the whole output; a capital X could not serve, as it ends ECH.
  screen.put(39, 9, 'k', 0x07);
  screen.put(40, 9, 'x', 0x07);
  screen.put(0, 10, 'Y', 0x07);
  std::string out;
  renderer.render(screen.cells, HardwareCursor{50, 20, CursorShape::underline}, out);
  EXPECT_NE(out.find('k'), std::string::npos);
  EXPECT_EQ(out.find('x'), std::string::npos);
  EXPECT_EQ(out.find('Y'), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);  // the cursor is off the terminal
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

// Random frames of edits: after every render the replayed terminal shows
// exactly the cells.
TEST(RendererTest, ReplayedOutputMatchesTheCells) {
  Renderer renderer(true);
  ScreenCells screen;
  TerminalModel model;
  // The fixed seed makes a failing frame come back on the next run.
  std::mt19937 random(7);
  // Includes three characters that look blank, 0x00, 0xFF and the space, and line and graphic
  // characters whose UTF-8 form is longer than a byte.
  const uint8_t characters[] = {' ', 'a', 'Z', 0x01, 0x03, 0x7F, 0xB1, 0xC4, 0xC9, 0xFF, 0x00};
  const uint8_t attributes[] = {0x07, 0x1F, 0x71, 0x4E, 0x8F, 0x30, 0x1E};
  for (int frame = 0; frame < 200; ++frame) {
    int edits = random() % 40;
    for (int e = 0; e < edits; ++e) {
      int column = random() % kLayoutColumns, row = random() % kLayoutRows;
      int run = 1 + random() % 6;
      for (int i = 0; i < run && column + i < kLayoutColumns; ++i)
        screen.put(column + i, row, characters[random() % sizeof characters],
                   attributes[random() % sizeof attributes]);
    }
    // The model keeps its old contents here, so the repaint has to replace them, not merely fill
    // an empty terminal.
    if (frame == 100) renderer.invalidate();
    HardwareCursor cursor{static_cast<int>(random() % kLayoutColumns),
                          static_cast<int>(random() % kLayoutRows),
                          frame % 3 == 0 ? CursorShape::hidden : CursorShape::underline};
    std::string out;
    renderer.render(screen.cells, cursor, out);
    model.feed(out);
    expectColourScreen(model, screen.cells);
    ASSERT_EQ(model.cursorVisible, cursor.shape != CursorShape::hidden);
    // The position is checked only for a visible cursor; a hidden one may be left wherever drawing
    // ended.
    if (model.cursorVisible) {
      ASSERT_EQ(model.column, cursor.column);
      ASSERT_EQ(model.row, cursor.row);
    }
  }
}

// A framed window as the editor shows it: frame cells in one colour, text in
// another, a position text in the bottom frame.
struct FramedText {
  ScreenCells screen;
  // Rewrites the whole row: text[0] goes to column 1, a short text is padded with blanks, and a
  // long one is cut at the frame. The frame in the last column matters for shifts, since ICH and
  // DCH move it along with the text and it must then be drawn again.
  void frameRow(int row, const std::string& text) {
    screen.put(0, row, 0xBA, 0x1F);
    for (int column = 1; column < rightColumn(); ++column) {
      size_t at = static_cast<size_t>(column - 1);
      screen.put(column, row, at < text.size() ? static_cast<uint8_t>(text[at]) : ' ', 0x1E);
    }
    screen.put(rightColumn(), row, 0xBA, 0x1F);
  }
  // Writes over the old text without clearing it, so the end of a longer one stays in the cells
  // and is expected on the terminal as well.
  void position(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
      screen.put(10 + static_cast<int>(i), desktopBottom(), text[i], 0x1F);
  }
};

// Typing, deleting and shortening a line: the model shows the cells after
// each step, and each step costs only a few bytes.
TEST(RendererTest, EditsInsideARowSendFewBytes) {
  const std::string line = "the quick brown fox jumps over the lazy dog, and then some more words";
  struct Step {
    std::string text;
    int cursor;
    std::string expectedSequence;  // must appear in the output
    size_t mostBytes;
  };
  // The bounds are what the shortest forms give, with a little room.
  const Step steps[] = {
      {"x" + line, 2, "\x1b[@", 36},                        // typed in front: ICH
      {"xy" + line, 3, "\x1b[@", 32},                       // and again
      {"y" + line, 1, "\x1b[P", 36},                        // deleted in front: DCH
      {"short", 6, "X", 30},                                // the rest erased: ECH
      {"short" + std::string(8, ' ') + "tail", 6, "", 14},  // a gap, then more
  };
  Renderer renderer(true);
  FramedText window;
  for (int row = 1; row < desktopBottom(); ++row)
    window.frameRow(row, row == 2 ? line : "other text " + std::to_string(row));
  window.position("1:1");
  TerminalModel model;
  std::string out;
  // Puts the starting screen on the terminal; its size is not limited, unlike that of the steps.
  renderer.render(window.screen.cells, HardwareCursor{1, 2, CursorShape::underline}, out);
  model.feed(out);
  int step = 0;
  for (const Step& s : steps) {
    window.frameRow(2, s.text);
    window.position("1:" + std::to_string(s.cursor));
    out.clear();
    HardwareCursor cursor{s.cursor, 2, CursorShape::underline};
    renderer.render(window.screen.cells, cursor, out);
    model.feed(out);
    SCOPED_TRACE("step " + std::to_string(step++));
    expectColourScreen(model, window.screen.cells);
    EXPECT_EQ(model.column, cursor.column);
    EXPECT_EQ(model.row, cursor.row);
    EXPECT_NE(out.find(s.expectedSequence), std::string::npos);
    EXPECT_LE(out.size(), s.mostBytes) << testing::PrintToString(out);
  }
}

// A window's text scrolled by a line, down and up: the rows move on the
// terminal, and only the new line and the position are sent.
TEST(RendererTest, ScrolledTextMovesTheRows) {
  Renderer renderer(true);
  FramedText window;
  std::vector<std::string> lines;
  const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"};
  for (int i = 0; i < 40; ++i) {
    std::string text;
    // The word depends on both line and place, so neighbouring lines differ and writing them all
    // anew would exceed the limits below. Nine words of at most seven letters and a space make 72
    // characters, so nothing is cut at the frame.
    for (int w = 0; w < 9; ++w) text += std::string(words[(i * 5 + w * 3 + i * w) % 7]) + " ";
    lines.push_back(text);
  }
  auto show = [&](int topLine) {
    for (int row = 1; row < desktopBottom(); ++row)
      window.frameRow(row, lines[static_cast<size_t>(topLine + row - 1)]);
    window.position(std::to_string(topLine));
  };
  TerminalModel model;
  std::string out;
  show(0);
  renderer.render(window.screen.cells, HardwareCursor{1, 22, CursorShape::underline}, out);
  model.feed(out);
  // One line down twice, one line up, then three lines down at once. The last step brings in three
  // new lines instead of one, hence its larger limit.
  for (int topLine : {1, 2, 1, 4}) {
    show(topLine);
    out.clear();
    renderer.render(window.screen.cells, HardwareCursor{1, 22, CursorShape::underline}, out);
    model.feed(out);
    SCOPED_TRACE("top line " + std::to_string(topLine));
    expectColourScreen(model, window.screen.cells);
    EXPECT_EQ(model.row, 22);
    EXPECT_EQ(model.column, 1);
    EXPECT_LE(out.size(), topLine == 4 ? 300u : 120u) << testing::PrintToString(out);
  }
}

// A page of other lines (PgDn): each row's new text is written over the old
// one, never shifted with ICH or DCH, which would move the right frame too
// and cost it again. Blanks that line up in both pages bring back nothing.
TEST(RendererTest, ANewPageIsWrittenOverTheOldWithoutShifts) {
  const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
  std::mt19937 random(7);
  auto lineOf = [&](int) {
    std::string text;
    // From 10 to 69 characters; the loop overshoots by part of a word, and the cut brings the text
    // to exactly this length.
    size_t length = 10 + random() % 60;
    while (text.size() < length) text += std::string(words[random() % 9]) + " ";
    return text.substr(0, length);
  };
  Renderer renderer(true);
  FramedText window;
  TerminalModel model;
  std::string out;
  for (int page = 0; page < 4; ++page) {
    size_t textBytes = 0;
    for (int row = 1; row < desktopBottom(); ++row) {
      std::string text = lineOf(row);
      textBytes += text.size();
      window.frameRow(row, text);
    }
    out.clear();
    renderer.render(window.screen.cells, HardwareCursor{1, 1, CursorShape::underline}, out);
    model.feed(out);
    // The first page goes to an empty terminal; the checks concern a page that replaces another.
    if (page == 0) continue;
    SCOPED_TRACE("page " + std::to_string(page));
    expectColourScreen(model, window.screen.cells);
    for (char final : {'@', 'P'}) {
      for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        // Finds the byte after the first number of each sequence. ICH and DCH have a single count,
        // so that byte is their final; in longer sequences it is a semicolon or a question mark
        // and does not match.
        size_t end = out.find_first_not_of("0123456789", at + 2);
        EXPECT_FALSE(end != std::string::npos && out[end] == final) << testing::PrintToString(out);
      }
    }
    // The text, a move and an erase a row, and a few renditions.
    EXPECT_LE(out.size(), textBytes + 16 * (desktopBottom() - 1)) << testing::PrintToString(out);
  }
}

// Random edits of the kind an editor makes (characters inserted and deleted
// inside framed rows, lines replaced by shorter ones, the cursor anywhere):
// after every render the replayed terminal shows exactly the cells.
TEST(RendererTest, ReplayedRowEditsMatchTheCells) {
  for (int width : {kLayoutColumns, 60}) {
    Renderer renderer(true);
    renderer.setTerminalSize(width, kLayoutRows);
    FramedText window;
    TerminalModel model;
    // The model must be as narrow as the terminal the renderer was told of, because ICH and DCH
    // push cells out and pull blanks in at the terminal's own right edge. The cell buffer keeps
    // its full width.
    model.columns = width;
    std::mt19937 random(11);
    std::vector<std::string> rows(kLayoutRows);
    // The tab and \x01 are PC characters with glyphs here, not controls: the model fails if either
    // byte arrives as it is.
    const char* words[] = {"alpha ", "be ", "c ", "delta ", "\t", "  ", "\x01", "\xb1"};
    for (int frame = 0; frame < 300; ++frame) {
      int edits = 1 + random() % 4;
      for (int e = 0; e < edits; ++e) {
        int row = 1 + random() % (desktopBottom() - 1);
        // Refers into the vector, so it must not be used after rows are erased or inserted; the
        // scrolling branch ends with continue for that reason.
        std::string& text = rows[row];
        int at = text.empty() ? 0 : static_cast<int>(random() % text.size());
        if (random() % 10 == 0) {
          // The window's text scrolls by a few lines, up or down.
          int by = 1 + static_cast<int>(random() % 3);
          // Takes lines out at the top and puts as many in at the bottom, so the rows from
          // desktopBottom() on keep their index. With by = 2, the old row 3 becomes row 1 and the
          // new lines fill the last two text rows.
          if (random() % 2) {
            rows.erase(rows.begin() + 1, rows.begin() + 1 + by);
            rows.insert(rows.begin() + desktopBottom() - by, static_cast<size_t>(by),
                        "new " + std::to_string(frame));
          } else {
            // The reverse: the last text rows go, and new ones push the rest down from row 1.
            rows.erase(rows.begin() + desktopBottom() - by, rows.begin() + desktopBottom());
            rows.insert(rows.begin() + 1, static_cast<size_t>(by), "new " + std::to_string(frame));
          }
          for (int r = 1; r < desktopBottom(); ++r) window.frameRow(r, rows[r]);
          continue;
        }
        switch (random() % 4) {
          case 0:
            text.insert(static_cast<size_t>(at), words[random() % 8]);
            break;
          case 1:
            text.erase(static_cast<size_t>(at), 1 + random() % 8);
            break;
          case 2:
            // The + 1 allows the full length to be kept and avoids a division by zero for an empty
            // text.
            text.resize(random() % (text.size() + 1));
            break;
          default:
            text = std::string(words[random() % 8]) + text;
            break;
        }
        // Longer than the frame can show, so hidden text can come into view when characters before
        // it are deleted.
        if (text.size() > 100) text.resize(100);
        window.frameRow(row, text);
      }
      window.position(std::to_string(frame));
      HardwareCursor cursor{static_cast<int>(random() % width), static_cast<int>(random() % kLayoutRows),
                            frame % 5 == 0 ? CursorShape::hidden : CursorShape::underline};
      std::string out;
      renderer.render(window.screen.cells, cursor, out);
      model.feed(out);
      SCOPED_TRACE("width " + std::to_string(width) + " frame " + std::to_string(frame));
      for (int i = 0; i < kLayoutColumns * kLayoutRows; ++i) {
        // Cells beyond the terminal's width are never shown, so the model's contents there say
        // nothing.
        if (i % kLayoutColumns >= width) continue;
        uint8_t character = window.screen.cells[i * 2];
        uint8_t attribute = window.screen.cells[i * 2 + 1];
        ASSERT_EQ(model.grid[i].glyph, glyphOf(character))
            << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
        // The foreground of a blank cannot be seen, so the renderer is free to leave it different;
        // the background must match in any case.
        if (glyphOf(character) != " ") {
          ASSERT_EQ(model.grid[i].foreground, ansi(attribute & 7) + (attribute & 8))
              << "cell " << i % kLayoutColumns;
        }
        ASSERT_EQ(model.grid[i].background, ansi(attribute >> 4 & 7))
            << "cell " << i % kLayoutColumns << "," << i / kLayoutColumns;
      }
      if (cursor.shape != CursorShape::hidden) {
        ASSERT_EQ(model.column, cursor.column);
        ASSERT_EQ(model.row, cursor.row);
      }
    }
  }
}

}  // namespace

namespace {

// The second plane: a Unicode character is sent in place of its cell's PC
// byte with an absolute move after it; a wide one covers its second cell; an
// entry gone (a PC byte written there) shows the byte again.
TEST(RendererTest, PlaneCharactersAreSentWithAMoveAfterEach) {
  Renderer renderer(true);
  ScreenCells screen;
  // One entry for each cell, in the same order as the cells; 0 means that the PC byte is shown.
  std::vector<uint32_t> plane(kLayoutColumns * kLayoutRows, 0);
  std::string out;
  renderer.render(screen.cells, kHidden, out, plane.data());
  out.clear();
  auto at = [&](int column, int row) -> uint32_t& { return plane[row * kLayoutColumns + column]; };
  screen.put(3, 2, '?', 0x07);
  // A wide character takes two entries, the code with kWideHead and then kWideTail. The PC byte
  // put in the first cell is what is shown if the pair is broken.
  at(3, 2) = 0x65E5 | kWideHead;  // 日
  at(4, 2) = kWideTail;
  screen.put(5, 2, 'x', 0x07);
  renderer.render(screen.cells, kHidden, out, plane.data());
  // Both cells are erased before the wide character is sent, and an absolute move leads to the x,
  // so its place does not depend on how far the terminal advanced.
  EXPECT_EQ(out, "\x1b[3;4H\x1b[2X\xE6\x97\xA5\x1b[3;6Hx");
  out.clear();
  renderer.render(screen.cells, kHidden, out, plane.data());
  EXPECT_EQ(out, "");
  // Only the second cell overwritten: the first shows its PC byte.
  at(4, 2) = 0;
  screen.put(4, 2, 'y', 0x07);
  renderer.render(screen.cells, kHidden, out, plane.data());
  EXPECT_EQ(out, "\x1b[3D?y");  // from after the x
  out.clear();
  // An attribute change redraws the character in the new rendition.
  at(3, 2) = 0xE9;
  screen.put(3, 2, 0x82, 0x1F);
  renderer.render(screen.cells, kHidden, out, plane.data());
  // The cursor stood on column 5 after the y, so two back gives column 3. A narrow character needs
  // no erase before it.
  EXPECT_EQ(out, "\x1b[2D\x1b[97;44m\xC3\xA9");
  out.clear();
  // The plane cleared: the PC byte is sent, the same glyph here.
  at(3, 2) = 0;
  renderer.render(screen.cells, kHidden, out, plane.data());
  // The cell is sent again though its glyph is the same, because its plane entry changed. The move
  // is absolute since the last thing sent was a plane character; the rendition is still that of
  // 0x1F, so none is sent.
  EXPECT_EQ(out, "\x1b[3;4H\xC3\xA9");
}

}  // namespace
