#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "core/EventQueue.h"
#include "editing/InputLine.h"
#include "platform/CodePage437.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "text/LineBuffer.h"

namespace {

class InputLineTest : public EditorFixtureOf<InputLine> {
 protected:
  void place(const char* text) { editor.place(10, 5, 29, 5, text); }

  // Keys as a dialog hands them on: each the event being handled, a
  // non-ASCII character with its PC byte (0 where the set lacks it) in the
  // word and the character in the param.
  void type(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      uint32_t codePoint = 0;
      at += static_cast<size_t>(decodeUtf8(text.data() + at, text.size() - at, codePoint));
      int pc = unicodeToCp437(codePoint);
      uint16_t key = codePoint < 0x80 ? printableKey(static_cast<uint8_t>(codePoint))
                                      : static_cast<uint16_t>(pc > 0 ? pc : 0);
      handOn(key, codePoint < 0x80 ? 0 : codePoint);
    }
  }
  void handOn(uint16_t key, uint32_t codePoint = 0) {
    dispatch.currentEvent = Event{evKey, key, codePoint};
    editor.handleKey(key);
    dispatch.currentEvent = Event{};
  }
  void handOn(const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) handOn(key);
  }
  // The field's cells as the terminal shows them.
  std::string shown() {
    std::string cells = console.rowShown(5).substr(10, std::string::npos);
    while (!cells.empty() && cells.back() == ' ') cells.pop_back();
    return cells;
  }

  // One letter per cell of the field: S selected, . plain.
  std::string selection() {
    std::string cells;
    for (int column = 10; column <= 29; ++column) {
      cells += console.attributeAt(column, 5) == editor.blockColour ? 'S' : '.';
    }
    return cells;
  }
};

TEST_F(InputLineTest, PlaceSelectsTheWholeTextWithTheCursorAtItsStart) {
  editor.setColour(0x1F);
  place("abc");
  EXPECT_TRUE(editor.hasBlock());
  EXPECT_EQ(cursor(), (Spot{0, 0}));
  EXPECT_EQ(row(5, 10, 29), "abc                 ");
  EXPECT_EQ(selection(), "SSS.................");
  EXPECT_EQ(console.cursorColumn(), 10);
  EXPECT_EQ(console.cursorRow(), 5);
}

TEST_F(InputLineTest, FirstTypedKeyReplacesTheSelectionAndMovementKeepsTheText) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<uint16_t> keys;
    const char* after;
    bool selected;
  } cases[] = {
      {"typing replaces", "abc", {printableKey('x')}, "x", false},
      {"typing twice", "abc", {printableKey('x'), printableKey('y')}, "xy", false},
      {"End keeps", "abc", {kEnd, printableKey('x')}, "abcx", false},
      {"Right keeps", "abc", {kRight, printableKey('x')}, "axbc", false},
      {"Home keeps the text", "abc", {kHome, kEnd, printableKey('x')}, "abcx", false},
      {"Left at the start keeps the selection", "abc", {kLeft}, "abc", true},
      {"Backspace at the start does nothing", "abc", {kBackspace}, "abc", true},
      {"Del deletes the first character", "abc", {kDel}, "bc", false},
      {"Del then typing inserts", "abc", {kDel, printableKey('x')}, "xbc", false},
      {"Tab replaces", "abc", {kTab}, "\t", false},
      {"empty text inserts", "", {printableKey('x')}, "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(c.text);
    press(c.keys);
    EXPECT_STREQ(editor.currentText(), c.after);
    EXPECT_EQ(text().size(), 1u);
    EXPECT_EQ(static_cast<bool>(editor.hasBlock()), c.selected);
  }
}

TEST_F(InputLineTest, ReplacingShowsTheNewTextUnselected) {
  place("abc");
  press({printableKey('x')});
  EXPECT_EQ(row(5, 10, 29), "x                   ");
  EXPECT_EQ(selection(), "....................");
  EXPECT_EQ(console.cursorColumn(), 11);
}

TEST_F(InputLineTest, EmptyTextHasNoSelection) {
  place("");
  EXPECT_FALSE(editor.hasBlock());
  EXPECT_STREQ(editor.currentText(), "");
}

TEST_F(InputLineTest, SetTextSelectsTheNewText) {
  place("abc");
  press({kEnd, printableKey('d')});
  editor.setText("new.txt");
  EXPECT_TRUE(editor.hasBlock());
  EXPECT_EQ(row(5, 10, 29), "new.txt             ");
  EXPECT_EQ(selection(), "SSSSSSS.............");
  press({printableKey('y')});
  EXPECT_STREQ(editor.currentText(), "y");
}

TEST_F(InputLineTest, PlaceTakesAtMostOneLinesWorth) {
  std::string longText = repeated('q', 300);
  place(longText.c_str());
  EXPECT_EQ(std::string(editor.currentText()), repeated('q', 254));
}

TEST_F(InputLineTest, LongTextScrollsWithinTheField) {
  place("abcdefghijklmnopqrstuvwxyz");
  press({kEnd});
  EXPECT_EQ(row(5, 10, 29), "hijklmnopqrstuvwxyz ");
  EXPECT_EQ(console.cursorColumn(), 29);
  press({kHome, printableKey('>')});
  EXPECT_EQ(row(5, 10, 29), ">abcdefghijklmnopqrs");
}

TEST_F(InputLineTest, PastedBlockOfSeveralLinesGivesTheFieldItsFirstLine) {
  Editor board;
  board.setBounds(0, 12, 39, 20);
  for (const char* line : {"first", "second", "third"}) board.appendString(line);
  board.setBegin(board.first, 0);
  board.setEnd(board.last, 5);
  setClipboard(&board);
  place("ab");
  press({kEnd, kCtrlB, printableKey('g')});
  setClipboard(nullptr);
  EXPECT_STREQ(editor.currentText(), "abfirst");
  EXPECT_EQ(editor.lineCount(), 1);
  EXPECT_EQ(row(5, 10, 29), "abfirst             ");
}

// A field's text is a string: a pasted line holding a zero byte comes in up
// to it, so the field shows what its text says.
TEST_F(InputLineTest, PastedLineEndsAtAZeroByte) {
  Editor board;
  board.setBounds(0, 12, 39, 20);
  board.appendLine("fir\0st", 7);
  board.setBegin(board.first, 0);
  board.setEnd(board.first, 6);
  setClipboard(&board);
  place("ab");
  press({kEnd, kCtrlB, printableKey('g')});
  setClipboard(nullptr);
  EXPECT_STREQ(editor.currentText(), "abfir");
  EXPECT_EQ(lineLength(editor.first), 5u);
  EXPECT_EQ(row(5, 10, 29), "abfir               ");
}

// Typed characters are kept as UTF-8, the first replacing the proposed
// text; the cursor, Del, Backspace and typeover take whole characters, a
// wide one two cells; a letter with a combining mark is one character.
TEST_F(InputLineTest, TypedCharactersAreUtf8AndEditedWhole) {
  const std::string e = "\xC3\xA9", sun = "\xE6\x97\xA5", smile = "\xF0\x9F\x98\x80";
  const std::string combined = "e\xCC\x81";
  struct Case {
    const char* name;
    std::string typed;
    std::vector<uint16_t> keys;
    std::string after;
    int column;
  } cases[] = {
      {"typed", "a" + e + sun + smile, {}, "a" + e + sun + smile, 6},
      {"Left over a wide character", e + sun + "b", {kLeft, kLeft}, e + sun + "b", 1},
      {"Right over a wide character", e + sun + "b", {kHome, kRight, kRight}, e + sun + "b", 3},
      {"Backspace", "a" + sun + smile, {kBackspace}, "a" + sun, 3},
      {"Backspace twice", "a" + sun + smile, {kBackspace, kBackspace}, "a", 1},
      {"Backspace inside the text", "a" + sun + "b", {kLeft, kBackspace}, "ab", 1},
      {"Del", sun + e + "b", {kHome, kDel}, e + "b", 0},
      {"Del a mark with its letter", combined + "x", {kHome, kDel}, "x", 0},
      {"typeover", e + sun + "b", {kHome, kRight, kIns, printableKey('z')}, e + "zb", 2},
      {"Home and End", sun + "x", {kHome, kEnd}, sun + "x", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place("old");
    editor.insertMode = 1;
    type(c.typed);
    handOn(c.keys);
    EXPECT_EQ(std::string(editor.currentText()), c.after);
    EXPECT_EQ(editor.column, c.column);
    EXPECT_EQ(console.cursorColumn(), 10 + c.column);
  }
  place("");
  type("a" + sun + e);
  EXPECT_EQ(shown(), "a" + sun + e);
  EXPECT_EQ(planeAt(12, 5), kWideTail);
}

// A proposed text is shown by its characters, and scrolls by them; a wide
// character that the field's edge cuts shows a blank.
TEST_F(InputLineTest, Utf8TextIsDrawnAndScrolledByCells) {
  const std::string sun = "\xE6\x97\xA5";
  std::string text = "r\xC3\xA9sum\xC3\xA9";
  for (int i = 0; i < 10; ++i) text += sun;
  place(text.c_str());
  EXPECT_EQ(shown(), "r\xC3\xA9sum\xC3\xA9" + sun + sun + sun + sun + sun + sun + sun);
  handOn({kEnd});
  EXPECT_EQ(console.cursorColumn(), 29);
  EXPECT_EQ(shown(), " " + std::string(sun) + sun + sun + sun + sun + sun + sun + sun + sun);
}

std::string times(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// The field holds kInputLineLength characters whatever their bytes: at the
// limit typing is refused, and a proposed text, a paste and a block stop at
// the last character that fits.
TEST_F(InputLineTest, TheLimitCountsCharactersOfEveryLength) {
  for (const std::string c : {"x", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(c);
    std::string full = times(c, kInputLineLength);
    std::string almost = times(c, kInputLineLength - 1);
    place(almost.c_str());
    handOn({kEnd});
    type(c);
    EXPECT_EQ(std::string(editor.currentText()), full);
    type(c);
    type("a");
    EXPECT_EQ(std::string(editor.currentText()), full);

    std::string proposed = full + c;
    place(proposed.c_str());
    EXPECT_EQ(std::string(editor.currentText()), full);

    place("");
    std::string paste = times(c, kInputLineLength + 20) + "\nsecond line";
    editor.insertText(paste.data(), paste.size());
    EXPECT_EQ(std::string(editor.currentText()), full);

    // A block goes in whole or not at all.
    place(times(c, kInputLineLength - 2).c_str());
    handOn({kEnd});
    LineBuffer block;
    block.appendString((c + c + c).c_str());
    EXPECT_FALSE(editor.insertLines(block));
    EXPECT_EQ(std::string(editor.currentText()), times(c, kInputLineLength - 2));
    LineBuffer fitting;
    fitting.appendString((c + c).c_str());
    EXPECT_TRUE(editor.insertLines(fitting));
    EXPECT_EQ(std::string(editor.currentText()), full);
  }
}

// End on a full field stands on its last character, on the first of its
// cells when it is wide.
TEST_F(InputLineTest, EndOnAFullFieldOfWideCharactersStandsOnTheLastOne) {
  std::string full = times("\xE6\x97\xA5", kInputLineLength);
  place(full.c_str());
  handOn({kEnd});
  EXPECT_EQ(editor.column, 2 * (kInputLineLength - 1));
  handOn({kDel});
  EXPECT_EQ(std::string(editor.currentText()), times("\xE6\x97\xA5", kInputLineLength - 1));
}

// No cut splits a character as the cursor steps: a letter with its mark
// stays out whole when only the letter would fit.
TEST_F(InputLineTest, TheLimitNeverCutsACharacter) {
  const std::string marked = "e\xCC\x81";
  std::string almost = repeated('x', kInputLineLength - 1);
  std::string proposed = almost + marked;
  place(proposed.c_str());
  EXPECT_EQ(std::string(editor.currentText()), almost);

  place("");
  std::string paste = almost + marked + "y";
  editor.insertText(paste.data(), paste.size());
  EXPECT_EQ(std::string(editor.currentText()), almost);
}

// A paste is typed in whole characters, its first line only, replacing the
// proposed text.
TEST_F(InputLineTest, APasteTypesItsFirstLineInUtf8) {
  place("old");
  std::string paste = "r\xC3\xA9sum\xC3\xA9.txt\nnext";
  editor.insertText(paste.data(), paste.size());
  EXPECT_STREQ(editor.currentText(), "r\xC3\xA9sum\xC3\xA9.txt");
  EXPECT_EQ(editor.column, 10);
}

}  // namespace
