#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/MemoryConsole.h"
#include "platform/Unicode.h"

// A rectangle of the in-memory screen as text, one line per row, with the
// frame, close box and pattern characters of the PC set shown as ASCII
// stand-ins so that a snapshot reads as a picture:
//   double frame  # corners, = horizontal, H vertical
//   single frame  + corners, - horizontal, | vertical
//   0xF7 x (close mark), 0xB1 . (desktop pattern), 0xDB @ (grip; its corner 0xD9 shows as +),
//   0x1E ^ and 0x1F v (zoom arrow), 0x00 space.
inline char pictureCharacter(uint8_t c) {
  switch (c) {
    case 0xC9:
    case 0xBB:
    case 0xBC:
    case 0xC8:
      return '#';
    case 0xCD:
      return '=';
    case 0xBA:
      return 'H';
    case 0xDA:
    case 0xBF:
    case 0xD9:
    case 0xC0:
      return '+';
    case 0xC4:
      return '-';
    case 0xB3:
      return '|';
    case 0xF7:
      return 'x';
    case 0xB1:
      return '.';
    case 0xDB:
      return '@';
    case 0x1E:
      return '^';
    case 0x1F:
      return 'v';
    case 0x00:
      return ' ';
    default:
      return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
}

inline std::string picture(const MemoryConsole& console, int x1, int y1, int x2, int y2) {
  std::string text;
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) text += pictureCharacter(console.characterAt(column, row));
    text += '\n';
  }
  return text;
}

// The whole screen memory, characters and attributes, for cell-for-cell
// comparisons.
inline std::string screenBytes(MemoryConsole& console) {
  return std::string(reinterpret_cast<const char*>(console.screenMemory()), screenCells() * 2);
}

// One letter of an attribute grid and the attribute it stands for.
struct Shade {
  char letter;
  uint8_t attribute;
};
using Legend = std::initializer_list<Shade>;

// A rectangle's attributes as a grid in the picture's shape: the legend's
// letter for each cell, '?' for an attribute the legend does not name.
inline std::string attributePicture(const MemoryConsole& console, int x1, int y1, int x2, int y2,
                                    Legend legend) {
  std::string grid;
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) {
      char letter = '?';
      for (const Shade& shade : legend) {
        if (shade.attribute == console.attributeAt(column, row)) letter = shade.letter;
      }
      grid += letter;
    }
    grid += '\n';
  }
  return grid;
}

namespace screen_picture_detail {

// The rows of a snapshot literal; one newline at its start is dropped, so a
// raw string may begin on the line after its opening quote.
inline std::vector<std::string> rowsOf(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t from = !text.empty() && text[0] == '\n' ? 1 : 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    rows.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return rows;
}

// Expected and actual side by side, each row numbered by its screen row and
// marked with '>' where the two differ; empty when they are the same.
inline std::string sideBySide(const char* what, int y1, const std::vector<std::string>& expected,
                              const std::vector<std::string>& actual) {
  std::size_t width = 8;
  for (const std::string& row : expected) width = std::max(width, row.size());
  std::ostringstream out;
  bool differ = false;
  out << what << ": expected | actual\n";
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string e = i < expected.size() ? expected[i] : "";
    const std::string a = i < actual.size() ? actual[i] : "";
    differ = differ || e != a || i >= expected.size() || i >= actual.size();
    out << (e == a && i < expected.size() && i < actual.size() ? "  " : "> ") << y1 + static_cast<int>(i)
        << '\t' << e << std::string(width - e.size(), ' ') << " | " << a << '\n';
  }
  return differ ? out.str() : std::string();
}

}  // namespace screen_picture_detail

// Compares the rectangle (x1, y1)-(x2, y2) with a snapshot: its characters as
// picture() shows them, one line per row (a row shorter than the rectangle
// ends in blanks, so trailing blanks need not be written), and, unless shades
// is empty, its attributes as a grid of the legend's letters. On a difference
// the message shows expected and actual side by side with the differing rows
// marked.
inline ::testing::AssertionResult screenMatches(const MemoryConsole& console, int x1, int y1, int x2, int y2,
                                                const std::string& rows, const std::string& shades = "",
                                                Legend legend = {}) {
  using namespace screen_picture_detail;
  std::vector<std::string> expected = rowsOf(rows);
  for (std::string& row : expected) {
    if (row.size() < static_cast<std::size_t>(x2 - x1 + 1))
      row.resize(static_cast<std::size_t>(x2 - x1 + 1), ' ');
  }
  std::string report = sideBySide("characters", y1, expected, rowsOf(picture(console, x1, y1, x2, y2)));
  if (!shades.empty()) {
    report += sideBySide("attributes", y1, rowsOf(shades),
                         rowsOf(attributePicture(console, x1, y1, x2, y2, legend)));
  }
  if (report.empty()) return ::testing::AssertionSuccess();
  std::ostringstream header;
  header << "screen (" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2 << ") differs\n";
  if (!shades.empty()) {
    header << "legend:";
    for (const Shade& shade : legend) {
      header << ' ' << shade.letter << "=0x" << std::hex << static_cast<int>(shade.attribute) << std::dec;
    }
    header << " ?=other\n";
  }
  return ::testing::AssertionFailure() << header.str() << report;
}

// The same for the whole screen.
inline ::testing::AssertionResult screenMatches(const MemoryConsole& console, const std::string& rows,
                                                const std::string& shades = "", Legend legend = {}) {
  return screenMatches(console, 0, 0, rightColumn(), bottomRow(), rows, shades, legend);
}

// A rectangle of the screen, corners included.
struct ScreenArea {
  int x1, y1, x2, y2;
};

namespace screen_picture_detail {

using CellRows = std::vector<std::vector<std::string>>;

// A picture literal as cells: one character a cell, a wide one followed by an
// empty cell for its second half, a mark of no width kept with the character
// before it; each row padded with blanks to the area's width.
inline CellRows cellsOf(const std::string& text, int width) {
  CellRows rows;
  for (const std::string& row : rowsOf(text)) {
    std::vector<std::string> cells;
    for (size_t at = 0; at < row.size();) {
      uint32_t codePoint = 0;
      int length = decodeUtf8(row.data() + at, row.size() - at, codePoint);
      if (length <= 0) length = 1;
      std::string glyph = row.substr(at, static_cast<size_t>(length));
      int cellWidth = textWidth(glyph.data(), glyph.size());
      at += static_cast<size_t>(length);
      if (cellWidth == 0 && !cells.empty()) {
        (cells.back().empty() ? cells[cells.size() - 2] : cells.back()) += glyph;
        continue;
      }
      cells.push_back(glyph);
      if (cellWidth == 2) cells.emplace_back();
    }
    if (cells.size() < static_cast<size_t>(width)) cells.resize(static_cast<size_t>(width), " ");
    rows.push_back(cells);
  }
  return rows;
}

inline CellRows cellsShown(const MemoryConsole& console, ScreenArea area) {
  CellRows rows;
  for (int row = area.y1; row <= area.y2; ++row) {
    std::vector<std::string> cells;
    for (int column = area.x1; column <= area.x2; ++column) cells.push_back(console.cellShown(column, row));
    rows.push_back(cells);
  }
  return rows;
}

inline CellRows lettersOf(const std::string& grid) {
  CellRows rows;
  for (const std::string& row : rowsOf(grid)) {
    std::vector<std::string> cells;
    for (char letter : row) cells.emplace_back(1, letter);
    rows.push_back(cells);
  }
  return rows;
}

// Both pictures, each row numbered by its screen row; under every row of the
// actual one that differs, a ^ below each differing cell. Empty when the two
// are the same.
inline std::string picturesCompared(const char* what, int y1, const CellRows& expected,
                                    const CellRows& actual) {
  std::ostringstream marks;
  bool differ = expected.size() != actual.size();
  std::vector<std::string> markRows(actual.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const std::vector<std::string> none;
    const std::vector<std::string>& want = i < expected.size() ? expected[i] : none;
    for (size_t c = 0; c < actual[i].size(); ++c) {
      bool same = c < want.size() && want[c] == actual[i][c];
      markRows[i] += same ? ' ' : '^';
      differ = differ || !same;
    }
    if (want.size() > actual[i].size()) {
      markRows[i] += '^';
      differ = true;
    }
  }
  if (!differ) return {};
  auto joined = [](const std::vector<std::string>& cells) {
    std::string text;
    for (const std::string& cell : cells) text += cell;
    return text;
  };
  std::ostringstream out;
  out << what << ", expected:\n";
  for (size_t i = 0; i < expected.size(); ++i)
    out << y1 + static_cast<int>(i) << "\t" << joined(expected[i]) << "\n";
  out << what << ", actual (^ under each cell that differs):\n";
  for (size_t i = 0; i < actual.size(); ++i) {
    out << y1 + static_cast<int>(i) << "\t" << joined(actual[i]) << "\n";
    if (markRows[i].find('^') != std::string::npos) out << "\t" << markRows[i] << "\n";
  }
  return out.str();
}

}  // namespace screen_picture_detail

// The area's cells against a picture in the characters the terminal shows
// (the real box lines, one character a cell, a wide one for its two cells; a
// row shorter than the area ends in blanks) and, unless shades is empty, its
// attributes against a grid of the legend's letters. A mismatch is a test
// failure at the caller's line that prints both pictures and marks the cells
// that differ.
inline ::testing::AssertionResult screenIs(const MemoryConsole& console, ScreenArea area,
                                           const std::string& rows, const std::string& shades = "",
                                           Legend legend = {}) {
  using namespace screen_picture_detail;
  const int width = area.x2 - area.x1 + 1;
  std::string report =
      picturesCompared("characters", area.y1, cellsOf(rows, width), cellsShown(console, area));
  if (!shades.empty()) {
    report +=
        picturesCompared("attributes", area.y1, lettersOf(shades),
                         lettersOf(attributePicture(console, area.x1, area.y1, area.x2, area.y2, legend)));
  }
  if (report.empty()) return ::testing::AssertionSuccess();
  std::ostringstream header;
  header << "screen (" << area.x1 << ", " << area.y1 << ")-(" << area.x2 << ", " << area.y2 << ") differs\n";
  if (!shades.empty()) {
    header << "legend:";
    for (const Shade& shade : legend)
      header << ' ' << shade.letter << "=0x" << std::hex << static_cast<int>(shade.attribute) << std::dec;
    header << " ?=other\n";
  }
  return ::testing::AssertionFailure() << header.str() << report;
}

inline void expectScreen(const MemoryConsole& console, ScreenArea area, const std::string& rows,
                         const std::string& shades = "", Legend legend = {},
                         const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  ::testing::AssertionResult result = screenIs(console, area, rows, shades, legend);
  if (!result) ADD_FAILURE_AT(file, line) << result.message();
}

// The same for the whole screen.
inline void expectScreen(const MemoryConsole& console, const std::string& rows,
                         const std::string& shades = "", Legend legend = {},
                         const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  expectScreen(console, {0, 0, rightColumn(), bottomRow()}, rows, shades, legend, file, line);
}
