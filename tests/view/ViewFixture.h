#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "ConsoleFixture.h"
#include "view/TextView.h"

// A console test with helpers for views: filling a buffer, reading a
// rectangle back as text and as a grid of attribute letters.
class ViewFixture : public ConsoleFixture {
 protected:
  void TearDown() override {
    viewState.reset();
    ConsoleFixture::TearDown();
  }

  // Fills the view with the lines, sets the rectangle and colour, resets it.
  static void fill(TextView& view, std::initializer_list<const char*> lines, int x1 = 0, int y1 = 1,
                   int x2 = 9, int y2 = 4) {
    for (const char* line : lines) view.appendString(line);
    view.setBounds(x1, y1, x2, y2);
    view.setColour(kText);
    view.reset();
  }

  // Fills the view with count lines named "L0", "L1", ...
  static void fillNumbered(TextView& view, int count, int x1 = 0, int y1 = 1, int x2 = 9, int y2 = 4) {
    for (int i = 0; i < count; ++i) view.appendString(("L" + std::to_string(i)).c_str());
    view.setBounds(x1, y1, x2, y2);
    view.setColour(kText);
    view.reset();
  }

  // The cells of the rectangle, one row per line.
  std::string cells(int x1, int y1, int x2, int y2) const {
    std::string out;
    for (int row = y1; row <= y2; ++row) {
      out += console.rowText(row).substr(x1, x2 - x1 + 1);
      if (row < y2) out += '\n';
    }
    return out;
  }

  // The attributes of the rectangle: '.' text colour, 'B' block colour,
  // 'H' search highlight, 'M' the marked colour, '?' anything else.
  std::string attributes(int x1, int y1, int x2, int y2) const {
    std::string out;
    for (int row = y1; row <= y2; ++row) {
      for (int column = x1; column <= x2; ++column) {
        uint8_t a = console.attributeAt(column, row);
        out += a == kText                                  ? '.'
               : a == kBlock                               ? 'B'
               : a == attr(palette.lightGray, palette.red) ? 'H'
               : a == markedAttribute()                    ? 'M'
                                                           : '?';
      }
      if (row < y2) out += '\n';
    }
    return out;
  }

  // Line number of a line, walking from the first (test oracle only).
  static int numberOf(const LineBuffer& buffer, const Line* line) {
    int n = 0;
    for (const Line* l = buffer.first; l; l = l->next, ++n) {
      if (l == line) return n;
    }
    return -1;
  }

  static constexpr uint8_t kText = 0x1E;   // yellow on blue
  static constexpr uint8_t kBlock = 0x70;  // black on light grey
};
