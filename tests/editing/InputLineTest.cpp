#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editing/InputLine.h"
#include "platform/KeyWords.h"

namespace {

class InputLineTest : public EditorFixtureOf<InputLine> {
 protected:
  void place(const char* text) { editor.place(10, 5, 29, 5, text); }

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

}  // namespace
