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
