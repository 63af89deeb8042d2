#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "ConsoleFixture.h"
#include "LineTexts.h"
#include "editing/Editor.h"
#include "text/Line.h"

using Text = std::vector<std::string>;

// A cursor position as line number and display column.
struct Spot {
  int line;
  int64_t column;
  bool operator==(const Spot&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Spot& spot) {
  return out << "(" << spot.line << ", " << spot.column << ")";
}

inline std::string repeated(char c, int count) { return std::string(static_cast<size_t>(count), c); }

// An editor on the in-memory console, shown in rows 1 to 10 of the screen.
template <typename View = Editor>
class EditorFixtureOf : public ConsoleFixture {
 protected:
  // A plain editor takes the tests' line limit; a field keeps its own.
  EditorFixtureOf() {
    if constexpr (std::is_same_v<View, Editor>) editor.lineLimit = kTestLineLimit;
  }

  // Fills the editor with the lines (none: an empty buffer without a line)
  // and puts the cursor at the spot.
  void load(const Text& lines, Spot at = {0, 0}) { load(editor, lines, at); }

  void load(View& view, const Text& lines, Spot at = {0, 0}) {
    view.clear();
    view.setBounds(0, 1, 39, 10);
    for (const std::string& line : lines) view.appendString(line.c_str());
    if (lines.empty()) return;
    view.reset();
    moveTo(view, at);
  }

  void moveTo(View& view, Spot at) {
    Line* line = view.first;
    view.stepLines(line, at.line);
    view.goToLine(line, at.column);
    view.update();
  }
  void moveTo(Spot at) { moveTo(editor, at); }

  Line* lineAt(int number) {
    Line* line = editor.first;
    editor.stepLines(line, number);
    return line;
  }

  void press(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) editor.handleKey(key);
  }

  static Text textOf(View& view) { return lineTexts(view); }
  Text text() { return textOf(editor); }

  // The cursor, checked against the view's own line number.
  Spot cursor() {
    int line = editor.current ? editor.distance(editor.first, editor.current) : -1;
    EXPECT_EQ(editor.lineNumber, line < 0 ? 0 : line);
    return {line, editor.column};
  }

  // Columns x1 to x2 of a screen row.
  std::string row(int y, int x1 = 0, int x2 = 39) {
    return console.rowText(y).substr(static_cast<size_t>(x1), static_cast<size_t>(x2 - x1 + 1));
  }

  View editor;
};

using EditorFixture = EditorFixtureOf<Editor>;

// One keyboard case: a text, a cursor, the keys, and what must come of them.
struct KeyCase {
  const char* name;
  Text before;
  Spot at;
  std::vector<uint16_t> keys;
  Text after;
  Spot cursor;
};
