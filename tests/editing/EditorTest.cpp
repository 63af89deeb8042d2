/*
 * Checks how the editor handles typing, line breaks, deletion, pasting and replacing, by comparing
 * the text, the cursor and in places the screen with what is expected. Keyboard cases load a text,
 * press keys and compare the result, with many lines sized by the limit L, which counts bytes and
 * not columns. Replace tests set or search for a match and read the posted errors, and replace-all
 * is measured against a loop of single replacements. The memory tests make allocations fail and
 * look for lost, doubled or half-edited text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EditorFixture.h"
#include "GraphemeBreakCases.h"
#include "core/EventQueue.h"
#include "editing/Editor.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "text/LineBuffer.h"

namespace {

class EditorTest : public EditorFixture {
 protected:
  // The cases share one editor, and both the insert mode and the line kept by Ctrl-K would outlast
  // a case. Without the two resets, a case that presses Ins would leave the next one overtyping,
  // and "nothing deleted yet" would depend on its neighbours.
  void run(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.name);
      editor.insertMode = 1;
      editor.forgetDeletedLine();
      load(c.before, c.at);
      press(c.keys);
      EXPECT_EQ(text(), c.after);
      EXPECT_EQ(cursor(), c.cursor);
    }
  }
};

// Lines at the line limit and just under it.
constexpr int L = kTestLineLimit;
const std::string full = repeated('a', L);
const std::string fullButOne = repeated('a', L - 1);
// Room for four more bytes: joining "bcde" just fits and "bcdef" does not.
const std::string fullButFour = repeated('a', L - 4);
const uint16_t x = printableKey('x');

// A tab takes eight cells wherever it starts, so one typed at column 1 leaves the cursor at column
// 9. A cursor inside a tab's cells acts at the tab itself. The limit counts bytes: behind a tab,
// column L + 6 is byte L - 1 (one byte for the tab, L - 2 spaces), so the "x" typed there makes a
// line of exactly L. An empty buffer gets its first line from typing.
TEST_F(EditorTest, TypingInsertsOrOvertypesAtTheCursor) {
  run({
      {"empty buffer gets its first line", {}, {0, 0}, {x}, {"x"}, {0, 1}},
      {"insert in the middle", {"abc"}, {0, 1}, {x}, {"axbc"}, {0, 2}},
      {"insert at the end", {"abc"}, {0, 3}, {x}, {"abcx"}, {0, 4}},
      {"beyond the end fills the gap", {"ab"}, {0, 5}, {x}, {"ab   x"}, {0, 6}},
      {"typeover replaces", {"abc"}, {0, 1}, {kIns, x}, {"axc"}, {0, 2}},
      {"typeover beyond the end fills the gap", {"ab"}, {0, 4}, {kIns, x}, {"ab  x"}, {0, 5}},
      {"tab key types a tab", {"ab"}, {0, 1}, {kTab}, {"a\tb"}, {0, 9}},
      {"typeover tab key overtypes", {"ab"}, {0, 1}, {kIns, kTab}, {"a\t"}, {0, 9}},
      {"inside a tab's cells inserts before it", {"\tb"}, {0, 3}, {x}, {"x\tb"}, {0, 1}},
      {"character above 127 is typed", {""}, {0, 0}, {0x0082}, {"\x82"}, {0, 1}},
      {"control and function keys are not typed", {"ab"}, {0, 1}, {kCtrlA, kF1, kAltX, kEsc}, {"ab"}, {0, 1}},
      {"full line drops the character", {full}, {0, 3}, {x}, {full}, {0, 3}},
      {"full line still overtypes", {full}, {0, 0}, {kIns, x}, {"x" + fullButOne}, {0, 1}},
      {"the column before the limit makes a full line",
       {""},
       {0, L - 1},
       {x},
       {repeated(' ', L - 1) + "x"},
       {0, L}},
      {"the same column after a tab makes a full line",
       {"\t"},
       {0, L + 6},
       {x},
       {"\t" + repeated(' ', L - 2) + "x"},
       {0, L + 7}},
      {"typeover at the column before the limit",
       {"ab"},
       {0, L - 1},
       {kIns, x},
       {"ab" + repeated(' ', L - 3) + "x"},
       {0, L}},
  });
}

// Unlike typing, Enter beyond the end of a line does not pad it: "ab" with the cursor at column 7
// stays "ab". The new line starts at column 0 even below an indented one.
TEST_F(EditorTest, EnterBreaksTheLineWithoutIndentation) {
  run({
      {"in the middle", {"abcd"}, {0, 2}, {kEnter}, {"ab", "cd"}, {1, 0}},
      {"at the start", {"ab"}, {0, 0}, {kEnter}, {"", "ab"}, {1, 0}},
      {"at the end", {"ab", "z"}, {0, 2}, {kEnter}, {"ab", "", "z"}, {1, 0}},
      {"beyond the end", {"ab"}, {0, 7}, {kEnter}, {"ab", ""}, {1, 0}},
      {"no indentation", {"  abc"}, {0, 3}, {kEnter}, {"  a", "bc"}, {1, 0}},
      {"full line", {full}, {0, L - 1}, {kEnter}, {fullButOne, "a"}, {1, 0}},
      {"empty line", {""}, {0, 0}, {kEnter}, {"", ""}, {1, 0}},
  });
}

// Beyond the end, Del first pads the line up to the cursor and then joins, so "ab" at column 4
// becomes "ab  cd"; on the last line just the padding remains. On a tab the cursor drops back to
// the column where the tab began. A join is done whole or not at all: L - 4 and five more bytes
// would make L + 1, so both lines stay as they are.
TEST_F(EditorTest, DelRemovesTheCharacterOrJoinsTheNextLine) {
  run({
      {"on a character", {"abc"}, {0, 1}, {kDel}, {"ac"}, {0, 1}},
      {"on the last character", {"abc"}, {0, 2}, {kDel}, {"ab"}, {0, 2}},
      {"at the end joins", {"ab", "cd"}, {0, 2}, {kDel}, {"abcd"}, {0, 2}},
      {"beyond the end pads and joins", {"ab", "cd"}, {0, 4}, {kDel}, {"ab  cd"}, {0, 4}},
      {"empty line joins", {"", "cd"}, {0, 0}, {kDel}, {"cd"}, {0, 0}},
      {"at the end of the last line", {"ab"}, {0, 2}, {kDel}, {"ab"}, {0, 2}},
      {"beyond the end of the last line pads only", {"ab"}, {0, 5}, {kDel}, {"ab   "}, {0, 5}},
      {"on a tab", {"a\tb"}, {0, 4}, {kDel}, {"ab"}, {0, 1}},
      {"last character of a full line", {full, "b"}, {0, L - 1}, {kDel}, {fullButOne, "b"}, {0, L - 1}},
      {"a join past the limit is refused",
       {fullButFour, "bcdef"},
       {0, L - 4},
       {kDel},
       {fullButFour, "bcdef"},
       {0, L - 4}},
      {"join of two lines of exactly the limit",
       {fullButFour, "bcde", "z"},
       {0, L - 4},
       {kDel},
       {fullButFour + "bcde", "z"},
       {0, L - 4}},
  });
}

// Beyond the end, Backspace steps left without touching the text. At column 0 the cursor goes to
// the line above even when the join is then refused. Below a full line it lands on column L - 1,
// which is the last character and not behind it, so that character is deleted and the lines stay
// apart.
TEST_F(EditorTest, BackspaceDeletesLeftOrJoinsThePreviousLine) {
  run({
      {"in the middle", {"abc"}, {0, 2}, {kBackspace}, {"ac"}, {0, 1}},
      {"just after the end", {"ab"}, {0, 2}, {kBackspace}, {"a"}, {0, 1}},
      {"beyond the end only moves", {"ab"}, {0, 4}, {kBackspace}, {"ab"}, {0, 3}},
      {"column 0 of the first line", {"abc"}, {0, 0}, {kBackspace}, {"abc"}, {0, 0}},
      {"column 0 joins the previous line", {"ab", "cd"}, {1, 0}, {kBackspace}, {"abcd"}, {0, 2}},
      {"column 0 below an empty line", {"", "cd"}, {1, 0}, {kBackspace}, {"cd"}, {0, 0}},
      {"column 0 of an empty last line", {"ab", ""}, {1, 0}, {kBackspace}, {"ab"}, {0, 2}},
      {"after a tab", {"\tx"}, {0, 8}, {kBackspace}, {"x"}, {0, 0}},
      {"at the end of a full line",
       {fullButOne + "b"},
       {0, L - 1},
       {kBackspace},
       {repeated('a', L - 2) + "b"},
       {0, L - 2}},
      {"below a full line deletes its last character",
       {full, "cd"},
       {1, 0},
       {kBackspace},
       {fullButOne, "cd"},
       {0, L - 1}},
      {"a join past the limit is refused",
       {fullButFour, "bcdef"},
       {1, 0},
       {kBackspace},
       {fullButFour, "bcdef"},
       {0, L - 4}},
  });
}

// In a UTF-8 text every edit takes a whole character: a wide one, a letter
// with its combining marks, an emoji with its modifier.
TEST_F(EditorTest, EditsInAUtf8TextTakeWholeCharacters) {
  const std::string wide = "\xE6\x97\xA5";                       // two cells
  const std::string marked = "e\xCC\x81";                        // a letter and its mark, one cell
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // with a skin tone, four cells
  const uint16_t y = printableKey('y');
  // Columns count cells, so a wide character moves the cursor by two, and a tab behind it ends at
  // column 10. In the last two cases the cursor's column 3 would fall on the second cell of a wide
  // character in the line that comes under it, so it is set back to column 2.
  const std::vector<KeyCase> cases = {
      {"Backspace after a wide character", {"a" + wide + "b"}, {0, 3}, {kBackspace}, {"ab"}, {0, 1}},
      {"Backspace after an accent", {"\xC3\xA9x"}, {0, 1}, {kBackspace}, {"x"}, {0, 0}},
      {"Backspace after a letter with a mark", {marked + "x"}, {0, 1}, {kBackspace}, {"x"}, {0, 0}},
      {"Backspace after an emoji with a modifier", {thumb + "x"}, {0, 4}, {kBackspace}, {"x"}, {0, 0}},
      {"Backspace joining after a wide character", {wide, "b"}, {1, 0}, {kBackspace}, {wide + "b"}, {0, 2}},
      {"typeover a letter with a mark", {marked + "x"}, {0, 0}, {kIns, y}, {"yx"}, {0, 1}},
      {"typeover a wide character", {wide + "x"}, {0, 0}, {kIns, y}, {"yx"}, {0, 1}},
      {"typing after a wide character", {wide + wide}, {0, 2}, {y}, {wide + "y" + wide}, {0, 3}},
      {"a tab after a wide character", {wide}, {0, 2}, {kTab, y}, {wide + "\ty"}, {0, 11}},
      {"Ctrl-K onto a second cell", {"abcd", wide + wide}, {0, 3}, {kCtrlK}, {wide + wide}, {0, 2}},
      {"Ctrl-U onto a second cell",
       {wide + wide, "abcd"},
       {0, 0},
       {kCtrlK, kRight, kRight, kRight, kCtrlU},
       {wide + wide, "abcd"},
       {0, 2}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor.insertMode = 1;
    editor.forgetDeletedLine();
    load(c.before);
    // The set comes before the cursor is placed, because the cells of a line depend on it: in
    // UTF-8 the three bytes of the wide character take two columns. This is why these cases do not
    // go through run.
    editor.charSet = CharSet::kUtf8;
    moveTo(c.at);
    press(c.keys);
    EXPECT_EQ(text(), c.after);
    EXPECT_EQ(cursor(), c.cursor);
  }
}

// Unicode's own cases of grapheme cluster boundaries, each a line of a
// UTF-8 text: the cursor's steps right and left (those of Backspace) stop at
// the first cell of every character the breaks give, and Del from the start
// and Backspace from the end each take one piece between breaks. A tab
// after the case, which every character ends before, gives the steps left
// a character to start from.
TEST_F(EditorTest, StepsAndCutsAgreeWithEveryBreakOfUnicodesTests) {
  std::string skipReason;
  std::vector<GraphemeBreakCase> cases = graphemeBreakCases(skipReason);
  // Without the list of cases there is nothing to check, so the test is reported as skipped, with
  // the reason, and not as passed.
  if (cases.empty()) GTEST_SKIP() << skipReason;
  editor.insertMode = 1;
  for (const GraphemeBreakCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.text + "\t";
    const size_t tab = c.text.size();
    // A zero byte among the code points: the line is given by its length.
    auto loadCase = [&] {
      // The length given to appendLine includes the closing zero byte, so a new line measures
      // line.size() and lost() starts at 0.
      editor.clear();
      editor.setBounds(0, 1, 39, 10);
      ASSERT_NE(editor.appendLine(line.data(), static_cast<uint32_t>(line.size() + 1)), nullptr);
      editor.reset();
      editor.charSet = CharSet::kUtf8;
    };
    // What the line has lost, and the cursor's byte offset, checked to be
    // on the first cell of its character.
    auto lost = [&] { return line.size() - lineLength(lineAt(0)); };
    auto at = [&] {
      int32_t index = editor.cursorIndex();
      EXPECT_GE(index, 0);
      EXPECT_EQ(editor.column, editor.columnOfIndex(lineAt(0), index)) << "at " << index;
      return static_cast<size_t>(index);
    };
    loadCase();
    // The break offsets include 0 and the end of the case, so the list starts with 0 and each step
    // adds the offset it reaches. The loop ends at the added tab.
    std::vector<size_t> right{0};
    while (at() < tab && editor.charRight()) right.push_back(at());
    EXPECT_EQ(right, c.breaks) << "stepping right";

    // Steps to the left find the offsets in falling order; putting each one in front gives the
    // rising order of the breaks.
    std::vector<size_t> left{tab};
    editor.goToIndex(static_cast<int32_t>(tab));
    while (at() > 0 && editor.charLeft()) left.insert(left.begin(), at());
    EXPECT_EQ(left, c.breaks) << "stepping left";

    // Del at the start does not move the cursor, so the bytes lost so far stand for the offset
    // reached. With breaks 0, 3 and 5 the first Del takes three bytes and the second two, which
    // records 3 and then 5.
    std::vector<size_t> deleted{0};
    editor.goToIndex(0);
    while (lost() < tab && editor.deleteChar()) deleted.push_back(lost());
    EXPECT_EQ(deleted, c.breaks) << "Del";

    // Del has used up the case, so it is loaded again for Backspace.
    loadCase();
    editor.goToIndex(static_cast<int32_t>(tab));
    // Here the offset is what remains of the case. With breaks 0, 3 and 5 the first Backspace
    // takes two bytes and records 5 - 2 = 3, the next one records 0.
    std::vector<size_t> backspaced{tab};
    while (at() > 0 && editor.backspace()) backspaced.insert(backspaced.begin(), tab - lost());
    EXPECT_EQ(backspaced, c.breaks) << "Backspace";
  }
}

// Ctrl-K on the last line empties it and keeps the line itself. Ctrl-U puts the kept text in as a
// new line above the cursor's line and does not use it up, so pressing it twice restores it twice.
// Deleting an empty line does not replace the kept text: after "x" and then an empty line are
// deleted, Ctrl-U brings back "x".
TEST_F(EditorTest, CtrlKDeletesAndCtrlURestoresWholeLines) {
  run({
      {"middle line", {"a", "b", "c"}, {1, 0}, {kCtrlK}, {"a", "c"}, {1, 0}},
      {"last line is emptied", {"a", "b"}, {1, 1}, {kCtrlK}, {"a", ""}, {1, 1}},
      {"restore", {"a", "b", "c"}, {1, 0}, {kCtrlK, kCtrlU}, {"a", "b", "c"}, {1, 0}},
      {"restore twice", {"a", "b"}, {0, 0}, {kCtrlK, kCtrlU, kCtrlU}, {"a", "a", "b"}, {0, 0}},
      {"nothing deleted yet", {"a"}, {0, 0}, {kCtrlU}, {"a"}, {0, 0}},
      {"empty line keeps the earlier text",
       {"x", "", "c"},
       {0, 0},
       {kCtrlK, kCtrlK, kCtrlU},
       {"x", "c"},
       {0, 0}},
      {"restored line keeps the column",
       {"abc", "defgh"},
       {1, 4},
       {kCtrlK, kCtrlU},
       {"abc", "defgh", ""},
       {1, 4}},
  });
}

// A buffer without a line has a null first line. These keys must cope with that and must not
// create a line, as typing a character does.
TEST_F(EditorTest, KeysOnAnEmptyBufferChangeNothing) {
  for (uint16_t key : {kEnter, kDel, kBackspace, kCtrlK, kCtrlU}) {
    SCOPED_TRACE(key);
    load({});
    press({key});
    EXPECT_EQ(editor.first, nullptr);
  }
}

// The two tabs take 2 bytes but 16 columns, so column L + 11 of that line is byte L - 3 and within
// the limit. The restored "plain" has no tabs, so the same column would lie past the limit there,
// and the cursor is brought back to L - 1.
TEST_F(EditorTest, CtrlUKeepsTheCursorWithinTheLineLimit) {
  load({"plain", "\t\tb"});
  press({kCtrlK});
  moveTo({0, L + 11});
  press({kCtrlU});
  EXPECT_EQ(text(), Text({"plain", "\t\tb"}));
  EXPECT_EQ(cursor(), (Spot{0, L - 1}));
}

TEST_F(EditorTest, CtrlKAndCtrlUOnTheTopRowKeepTheWindowInPlace) {
  Text lines;
  for (int i = 0; i < 15; ++i) lines.push_back(std::to_string(i));
  load(lines, {12, 0});
  press({kUp, kUp, kUp, kUp});
  ASSERT_EQ(row(1, 0, 1), "8 ");
  press({kCtrlK});
  EXPECT_EQ(row(1, 0, 1), "9 ");
  press({kCtrlU});
  EXPECT_EQ(row(1, 0, 1), "8 ");
  EXPECT_EQ(row(2, 0, 1), "9 ");
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(text(), lines);
}

TEST_F(EditorTest, InsertKeyTogglesModeAndCursorShape) {
  load({"abc"});
  editor.cursorOn();
  EXPECT_EQ(getCursorShape(), kCursorNormal);
  press({kIns});
  EXPECT_EQ(editor.insertMode, 0);
  EXPECT_EQ(getCursorShape(), kCursorBlock);
  press({kIns});
  EXPECT_EQ(editor.insertMode, 1);
  EXPECT_EQ(getCursorShape(), kCursorNormal);
}

// A fresh editor still inserts and has no kept line, although the other one has just changed both.
TEST_F(EditorTest, EachEditorHasItsOwnModeAndDeletedLine) {
  Editor other;
  load({"one", "two"});
  press({kIns, kCtrlK});
  EXPECT_EQ(other.insertMode, 1);
  EXPECT_STREQ(other.deletedLine, "");
  EXPECT_STREQ(editor.deletedLine, "one");
}

TEST_F(EditorTest, TypingRedrawsTheLineAndScrollsAtTheRightEdge) {
  load({"hello", "world"}, {0, 5});
  press({printableKey(','), printableKey(' '), printableKey('y'), printableKey('o'), printableKey('u')});
  EXPECT_EQ(row(1), "hello, you                              ");
  EXPECT_EQ(row(2), "world                                   ");
  EXPECT_EQ(console.cursorColumn(), 10);
  EXPECT_EQ(console.cursorRow(), 1);

  // Typing at column 39 of "world" pads it with 34 spaces, and the second "x" takes the cursor to
  // column 41. The view is 40 cells wide, so it scrolls by two, and the cursor shows in its last
  // cell.
  moveTo({1, 39});
  press({x, x});
  EXPECT_EQ(editor.leftColumn, 2);
  EXPECT_EQ(row(2), "rld" + repeated(' ', 34) + "xx ");
  EXPECT_EQ(console.cursorColumn(), 39);
}

// The new line would be the eleventh in a window of ten rows, so the window moves down by one line
// and the cursor stays on the bottom row.
TEST_F(EditorTest, EnterAtTheBottomRowScrollsTheView) {
  load({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  press({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnd, kEnter});
  EXPECT_EQ(row(1, 0, 3), "2   ");
  EXPECT_EQ(row(9, 0, 3), "10  ");
  EXPECT_EQ(row(10, 0, 3), "    ");
  EXPECT_EQ(console.cursorRow(), 10);
  EXPECT_EQ(console.cursorColumn(), 0);
}

// The first inserted line goes behind the "a", and the rest of the cursor's line goes behind the
// last inserted one, as with a copied block. The marks and the cursor follow the inserted text.
TEST_F(EditorTest, InsertLinesTypesTextAndMarksIt) {
  LineBuffer source;
  source.appendString("xy");
  source.appendString("z");
  load({"abc"}, {0, 1});
  editor.insertMode = 0;  // inserts all the same
  EXPECT_TRUE(editor.insertLines(source));
  EXPECT_EQ(text(), Text({"axy", "zbc"}));
  EXPECT_EQ(cursor(), (Spot{1, 1}));
  ASSERT_TRUE(editor.hasBlock());
  EXPECT_EQ(editor.blockBegin, lineAt(0));
  EXPECT_EQ(editor.beginColumn, 1);
  EXPECT_EQ(editor.blockEnd, lineAt(1));
  EXPECT_EQ(editor.endColumn, 1);
}

// A pasted line longer than a line holds is refused whole, and says so.
TEST_F(EditorTest, APastedLineLongerThanALineHoldsIsRefused) {
  // The limit falls between the two bytes of the accented letter, so a line cut off there would
  // end in half a character.
  const std::string pasted = fullButOne + "\xC3\xA9" + "b";
  load({""});
  editor.charSet = CharSet::kUtf8;
  EXPECT_FALSE(editor.insertText(pasted.data(), pasted.size()));
  EXPECT_EQ(text(), Text({""}));
}

// Three characters against room for one: not even the part that would fit goes in, and the cursor
// stays.
TEST_F(EditorTest, InsertLinesIntoALineWithoutRoomChangesNothing) {
  LineBuffer source;
  source.appendString("xyz");
  load({fullButOne}, {0, 0});
  EXPECT_FALSE(editor.insertLines(source));
  EXPECT_EQ(text(), Text({fullButOne}));
  EXPECT_EQ(cursor(), (Spot{0, 0}));
}

TEST_F(EditorTest, SetReplaceTextKeepsAtMost39Characters) {
  editor.setReplaceText(repeated('r', 50).c_str());
  EXPECT_EQ(std::string(editor.replacement), repeated('r', 39));
}

class ReplaceMatchTest : public EditorTest {
 protected:
  // The error event posted, or null.
  const char* postedError() {
    // Takes one event off the queue, so calling it again gives the next error and null once the
    // queue is empty. An event that is not an error fails the test.
    Event event;
    if (!fetchEvent(event)) return nullptr;
    EXPECT_EQ(event.code, evError);
    EXPECT_EQ(event.value, 0);
    return paramAs<const char>(event.param);
  }
};

// Replaces the match the search found and no other: the "two" on the second line stays. The row is
// compared over the old width of 13 cells, so the two cells freed by the shorter text must have
// been blanked.
TEST_F(ReplaceMatchTest, ReplacesTheLastMatchAndLeavesTheCursor) {
  load({"one two three", "two"}, {0, 0});
  editor.setSearchText("two");
  ASSERT_TRUE(editor.findAgain());
  Spot before = cursor();
  editor.setReplaceText("2");
  EXPECT_TRUE(editor.replaceMatch());
  EXPECT_EQ(text(), Text({"one 2 three", "two"}));
  EXPECT_EQ(cursor(), before);
  EXPECT_EQ(row(1, 0, 12), "one 2 three  ");
  EXPECT_EQ(postedError(), nullptr);
}

// The match is set by hand to reach positions a search would not give. Replacing one byte by two
// turns L - 1 into L, which is allowed, and L into L + 1, which is not. A match outside the line
// is refused with the same message, before any byte is touched.
TEST_F(ReplaceMatchTest, RefusesALineOverTheLimit) {
  struct Case {
    const char* name;
    std::string line;
    int start, end;
    const char* replacement;
    bool done;
  } cases[] = {
      {"exactly the limit", fullButOne, 0, 1, "bb", true},
      {"one over the limit", full, 0, 1, "bb", false},
      {"match beyond the line", "abc", 4, 5, "x", false},
      {"end beyond the line", "abc", 1, 9, "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({c.line});
    editor.matchStart = static_cast<int16_t>(c.start);
    editor.matchEnd = static_cast<int16_t>(c.end);
    editor.setReplaceText(c.replacement);
    EXPECT_EQ(editor.replaceMatch(), c.done ? 1 : 0);
    if (c.done) {
      EXPECT_EQ(std::strlen(editor.current->text), static_cast<size_t>(L));
      EXPECT_EQ(postedError(), nullptr);
    } else {
      EXPECT_EQ(text(), Text({c.line}));
      EXPECT_STREQ(postedError(), "Line too long for this replacement");
    }
  }
}

TEST_F(ReplaceMatchTest, ReportsExhaustedMemory) {
  load({"abc"});
  editor.matchStart = 1;
  editor.matchEnd = 2;
  editor.setReplaceText("x");
  FailingAllocator::failAllAfter(0);
  bool result = editor.replaceMatch();
  FailingAllocator::reset();
  EXPECT_FALSE(result);
  EXPECT_EQ(text(), Text({"abc"}));
  EXPECT_STREQ(postedError(), "Not enough Memory!");
}

// A replace-all takes each line's matches together; what it leaves must be
// what replacing one match at a time leaves: the text, the cursor, the view,
// the last match, the messages and the screen.
class ReplaceAllTest : public ReplaceMatchTest {
 protected:
  // All that the two ways of replacing are compared by. The defaulted comparison covers each
  // member, so a field added here is compared without further code, but run has to fill it.
  struct Outcome {
    Text text;
    Spot cursor;
    int64_t leftColumn;
    int topLine;
    int32_t matchStart, matchEnd, replacedLength;
    int64_t matchColumn;
    bool onMatchLine;
    long count;
    std::vector<std::string> errors;
    std::vector<std::string> screen;
    std::vector<int> marked;  // the cells in the mark's colour, row * 100 + column
    bool operator==(const Outcome&) const = default;
  };

  // The defaults serve most cases: cursor at the start, no character set given and the test's line
  // limit.
  struct Case {
    const char* name;
    Text lines;
    uint16_t flags;
    const char* find;
    const char* replacement;
    Spot at = {0, 0};
    CharSet set = CharSet::kUnset;
    int32_t limit = kTestLineLimit;
  };

  // The run as the edit window makes it, by replaceAll or one match at a
  // time.
  Outcome run(const Case& c, bool together) {
    load(c.lines, c.at);
    editor.charSet = c.set;
    editor.lineLimit = c.limit;
    editor.redraw();
    editor.setSearchFlags(c.flags);
    editor.setSearchText(c.find);
    editor.setReplaceText(c.replacement);
    Outcome out{};
    if (editor.findAgain()) {
      editor.holdDrawing();
      if (together) {
        out.count = editor.replaceAll();
      } else {
        // After a replacement the search goes on behind the new text, otherwise replacing "a" by
        // "ba" would find its own result again. A refused match is still in the line, so there the
        // search moves on to the next one.
        for (;;) {
          bool done = editor.replaceMatch();
          if (done) ++out.count;
          if (!(done ? editor.findAfterReplacement() : editor.findNext())) break;
        }
      }
      editor.releaseDrawing();
    }
    out.text = text();
    out.cursor = cursor();
    out.leftColumn = editor.leftColumn;
    // Stored as a line number, because each run loads new lines and their addresses could not be
    // compared.
    out.topLine = editor.top ? editor.lineNumberOf(editor.top) : -1;
    out.matchStart = editor.matchStart;
    out.matchEnd = editor.matchEnd;
    out.replacedLength = editor.replacedLength;
    out.matchColumn = editor.matchColumn;
    out.onMatchLine = editor.matchLine == editor.current;
    while (const char* error = postedError()) out.errors.emplace_back(error);
    for (int y = 1; y <= 10; ++y) {
      out.screen.push_back(row(y));
      for (int cell = 0; cell <= 39; ++cell)
        if (console.attributeAt(cell, y) == attr(palette.lightGray, palette.red))
          out.marked.push_back(y * 100 + cell);
    }
    return out;
  }

  // Each case runs twice from a fresh load. A count above 0 rules out two runs that agree because
  // neither did anything. The separate checks name the member that differs; the last one covers
  // the others.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Outcome each = run(c, false);
      Outcome together = run(c, true);
      EXPECT_GT(each.count, 0);
      EXPECT_EQ(together.text, each.text);
      EXPECT_EQ(together.cursor, each.cursor);
      EXPECT_EQ(together.count, each.count);
      EXPECT_EQ(together.errors, each.errors);
      EXPECT_TRUE(together == each);
    }
  }
};

TEST_F(ReplaceAllTest, EndsAsReplacingOneMatchAtATimeEnds) {
  // The two matches lie at columns 61 and 86, outside a view of 40 cells, so the view has to
  // scroll to reach them.
  const std::string longLine = repeated('a', 60) + " cat " + repeated('b', 20) + " cat";
  // The lookbehind case shows why a line cannot be matched once against its old text: in "xaa" the
  // first "a" becomes "x", which makes the second "a" a match too, and the line ends as "xxx".
  // Replacing "aa" by "b" turns "aaa" into "ba", as matches do not overlap. A line of "ab " and L
  // - 3 letters is full, so "xyz" in place of "ab" is refused while the next line is still
  // changed.
  check({
      {"several in a line and in others", {"cat cat x cat", "no", "cat", "catcat"}, 0, "cat", "dog"},
      {"shorter", {"aaaa aa", "aaa"}, 0, "aa", "b"},
      {"longer, holding the search text", {"a a", "a", "xa"}, 0, "a", "ba"},
      {"emptied", {"cat", "cat cat"}, 0, "cat", ""},
      {"case-blind and case sensitive", {"Cat cAT cat"}, 0, "CAT", "dog"},
      {"case sensitive", {"Cat cAT cat"}, kSearchCaseSensitive, "cat", "dog"},
      {"wildcards", {"c*t and cat", "cut c?t"}, kSearchWildcards, "c?t", "X"},
      {"from the cursor", {"cat", "cat cat", "cat"}, kSearchFromCursor, "cat", "dog", {1, 4}},
      {"tabs around", {"\tcat\tcat\t", "x\tcat"}, 0, "cat", "ca"},
      {"the view scrolled by a long line", {"x", longLine, "cat x", "y"}, 0, "cat", "cow"},
      {"the last match far right", {"cat", longLine}, 0, "cat", "c"},
      {"an expression with groups", {"ab cd ef", "gh"}, kSearchRegex, "(\\w)(\\w)", "\\2\\1"},
      {"an expression that sees the replacement before it", {"xaa", "xa a"}, kSearchRegex, "(?<=x)a", "x"},
      {"an expression's word ends", {"a-a aa", "a"}, kSearchRegex, "\\ba", "bb"},
      {"marks after the replacement",
       {"e\xCC\x81 e\xCC\x81x", "ee\xCC\x81"},
       0,
       "e",
       "ab",
       {0, 0},
       CharSet::kUtf8},
      {"wide characters",
       {"\xE4\xB8\xAD"
        "a\xE4\xB8\xAD"
        "a",
        "a"},
       0,
       "a",
       "\xE4\xB8\xAD",
       {0, 0},
       CharSet::kUtf8},
      {"a PC text", {"caf\x82 caf\x82", "x caf\x82"}, 0, "caf\xC3\xA9", "tea", {0, 0}, CharSet::kPc},
      {"refused on a full line", {fullButFour + " ab", "ab ab", "ab"}, 0, "ab", "abc"},
      {"refused at a full line's end",
       {"ab " + repeated('a', L - 3), "x ab", repeated('a', L - 2) + "ab"},
       0,
       "ab",
       "xyz"},
      {"the last one refused", {"ab", fullButFour + " ab"}, 0, "ab", "abc"},
      {"a line grown to the limit", {fullButFour + "abab", "ab"}, 0, "ab", "abc"},
      {"matches right and left in turn",
       {"cat " + repeated('z', 70) + " cat", repeated('y', 50) + " cat", "cat " + repeated('x', 45) + " cat"},
       0,
       "cat",
       "dog"},
  });
}

// Upwards the matches of a line are taken from its right, and the search
// before each one sees the line with the replacements after it made.
TEST_F(ReplaceAllTest, UpwardsEndsAsReplacingOneMatchAtATimeEnds) {
  const uint16_t up = kSearchUpwards;
  const std::string longLine = repeated('a', 60) + " cat " + repeated('b', 20) + " cat";
  // The mirror image of the lookbehind case is the lookahead in "aax": the right "a" becomes "x"
  // first, and that lets the left "a" match, so the line ends as "xxx".
  check({
      {"several in a line and in others", {"cat cat x cat", "no", "cat", "catcat"}, up, "cat", "dog"},
      {"shorter", {"aaaa aa", "aaa"}, up, "aa", "b"},
      {"longer, holding the search text", {"a a", "a", "ax"}, up, "a", "ab"},
      {"emptied", {"cat", "cat cat"}, up, "cat", ""},
      {"case-blind", {"Cat cAT cat"}, up, "CAT", "dog"},
      {"case sensitive", {"Cat cAT cat"}, up | kSearchCaseSensitive, "cat", "dog"},
      {"wildcards", {"c*t and cat", "cut c?t"}, up | kSearchWildcards, "c?t", "X"},
      {"a trailing star", {"ab ab ab", "x ab"}, up | kSearchWildcards, "a*", "q"},
      {"from the cursor", {"cat", "cat cat cat", "cat"}, up | kSearchFromCursor, "cat", "dog", {1, 6}},
      {"tabs around", {"\tcat\tcat\t", "x\tcat"}, up, "cat", "ca"},
      {"the view scrolled by a long line", {"x", longLine, "cat x", "y"}, up, "cat", "cow"},
      {"the last match far right", {longLine, "cat"}, up, "cat", "c"},
      {"matches right and left in turn",
       {"cat " + repeated('x', 45) + " cat", repeated('y', 50) + " cat", "cat " + repeated('z', 70) + " cat"},
       up,
       "cat",
       "dog"},
      {"an expression with groups", {"ab cd ef", "gh"}, up | kSearchRegex, "(\\w)(\\w)", "\\2\\1"},
      {"an expression that sees the replacement after it", {"aax", "a ax"}, up | kSearchRegex, "a(?=x)", "x"},
      {"an expression's word ends", {"a-a aa", "a"}, up | kSearchRegex, "a\\b", "bb"},
      {"marks after the match", {"e\xCC\x81 ee\xCC\x81", "ee"}, up, "e", "ab", {0, 0}, CharSet::kUtf8},
      {"a mark that becomes the replacement's",
       {"e\xCC\x81"
        "e",
        "ae"},
       up,
       "e",
       "\xCC\x81",
       {0, 0},
       CharSet::kUtf8},
      {"wide characters",
       {"\xE4\xB8\xAD"
        "a\xE4\xB8\xAD"
        "a",
        "a"},
       up,
       "a",
       "\xE4\xB8\xAD",
       {0, 0},
       CharSet::kUtf8},
      {"a PC text", {"caf\x82 caf\x82", "x caf\x82"}, up, "caf\xC3\xA9", "tea", {0, 0}, CharSet::kPc},
      {"refused on a full line", {"ab", "ab ab", fullButFour + " ab"}, up, "ab", "abc"},
      {"refused at a full line's end",
       {repeated('a', L - 2) + "ab", "x ab", "ab " + repeated('a', L - 3)},
       up,
       "ab",
       "xyz"},
      {"the last one refused", {fullButFour + " ab", "ab"}, up, "ab", "abc"},
      {"a line grown to the limit", {"ab", fullButFour + "abab"}, up, "ab", "abc"},
  });
}

// Memory for one new line: the first line takes its replacements, the
// last line stays as it was and says why.
TEST_F(ReplaceAllTest, ALineWithoutMemoryStaysAsItWasAndTheRestIsReplaced) {
  load({"cat cat", "cat"});
  editor.setSearchFlags(0);
  editor.setSearchText("cat");
  editor.setReplaceText("dog");
  ASSERT_TRUE(editor.findAgain());
  editor.holdDrawing();
  // One new line is enough for both matches of "cat cat", because replaceAll builds the changed
  // line once. Replacing match by match would need a new line for each.
  setLineAllocationLimit(1);
  long count = editor.replaceAll();
  setLineAllocationLimit(-1);
  editor.releaseDrawing();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(text(), Text({"dog dog", "cat"}));
  EXPECT_STREQ(postedError(), "Not enough Memory!");
  // The cursor stands behind the match that could not be replaced.
  EXPECT_EQ(cursor(), (Spot{1, 3}));
}

// All allocations fail from the first one on, so an edit has to get its memory before it changes
// anything. In the case beyond the end, even the padding must not stay behind.
TEST_F(EditorTest, ExhaustedMemoryLeavesTheTextUnchanged) {
  struct Case {
    const char* name;
    Text before;
    Spot at;
    uint16_t key;
  } cases[] = {
      {"typing", {"abc"}, {0, 1}, x},
      {"typing beyond the end", {"abc"}, {0, 6}, x},
      {"Enter in the middle", {"abcd"}, {0, 2}, kEnter},
      {"Enter at the end", {"ab"}, {0, 2}, kEnter},
      {"Del", {"abc"}, {0, 1}, kDel},
      {"Del joining", {"ab", "cd"}, {0, 2}, kDel},
      {"Del joining part", {fullButFour, "bcdefgh"}, {0, L - 4}, kDel},
      {"Backspace", {"abc"}, {0, 1}, kBackspace},
      {"Ctrl-K on the last line", {"abc"}, {0, 1}, kCtrlK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.before, c.at);
    FailingAllocator::failAllAfter(0);
    editor.handleKey(c.key);
    FailingAllocator::reset();
    EXPECT_EQ(text(), c.before);
  }
}

TEST_F(EditorTest, JoinThatFailsHalfwayLosesNothing) {
  // The second step fails: the first is taken back.
  load({fullButFour, "bcdefgh"}, {0, L - 4});
  FailingAllocator::failAfter(1);
  bool result = editor.joinNextLine();
  FailingAllocator::reset();
  EXPECT_FALSE(result);
  // The lines are put together before the comparison, so it does not matter where the line break
  // stands, as long as no character is lost or doubled.
  Text now = text();
  std::string all;
  for (const std::string& line : now) all += line;
  EXPECT_EQ(all, fullButFour + "bcdefgh");
}

// Memory that runs out for good at any point of an edit of two lines leaves
// the text either edited or as it was, never a line's characters twice.
TEST_F(EditorTest, MemoryRunningOutForGoodLeavesASplitOrJoinWholeOrUndone) {
  struct Case {
    const char* name;
    Text before;
    Spot at;
    uint16_t key;
    Text after;
  } cases[] = {
      {"Enter in the middle", {"abcd", "e"}, {0, 2}, kEnter, {"ab", "cd", "e"}},
      {"Del joining", {"ab", "cd"}, {0, 2}, kDel, {"abcd"}},
      {"Backspace joining", {"ab", "cd"}, {1, 0}, kBackspace, {"abcd"}},
  };
  for (const Case& c : cases) {
    bool done = false;
    // Each round allows one more line, which puts the failure at each allocation of the edit in
    // turn. The first round that gives the edited text ends the loop; until then the text must be
    // exactly the one loaded. An edit still not done after ten rounds fails the check below.
    for (long limit = 0; !done && limit < 10; ++limit) {
      SCOPED_TRACE(std::string(c.name) + ", lines for " + std::to_string(limit));
      load(c.before, c.at);
      setLineAllocationLimit(limit);
      editor.handleKey(c.key);
      setLineAllocationLimit(-1);
      done = text() == c.after;
      if (!done) {
        EXPECT_EQ(text(), c.before);
      }
    }
    EXPECT_TRUE(done) << c.name;
  }
}

}  // namespace
