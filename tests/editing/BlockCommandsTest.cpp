/*
 * Checks the editor's block commands by marking a block, pressing Ctrl-B with a second key and
 * comparing the text that is left. A second editor, board, is registered as the clipboard, so cut,
 * extract and paste can be followed in both texts. Cases go through load, mark and press in that
 * order, because marks point to lines and loading replaces the lines. Later tests take away room
 * or memory and expect a command either to finish or to change neither text and post an error.
 */
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "PostedEvents.h"
#include "editing/Editor.h"
#include "platform/KeyWords.h"
#include "text/LineBuffer.h"

namespace {

// A block command case: a text, the block's two ends, the cursor, the keys
// after Ctrl-B, and the text they leave.
struct BlockCase {
  const char* name;
  Text before;
  Spot begin, end, at;
  uint16_t key;
  Text after;
};

class BlockCommandsTest : public EditorFixture {
 protected:
  // The fixture's constructor gives the test line limit to its own editor, so board is given it
  // here for the cases sized by that limit. Row 12 lies below the rows 1 to 10 where load shows
  // the editor; a test that loads board moves it up to those rows too.
  void SetUp() override {
    EditorFixture::SetUp();
    board.lineLimit = kTestLineLimit;
    setClipboard(&board);
    board.setBounds(0, 12, 39, 20);
    board.reset();
  }
  // The clipboard is registered by address and board goes away with the fixture, so the
  // registration is dropped first.
  void TearDown() override {
    setClipboard(nullptr);
    EditorFixture::TearDown();
  }

  // Columns are display columns, so a mark may stand inside a tab or beyond the end of its line.
  // Lines are looked up in the text as it is now, so call this after load and again after a
  // command that has changed lines.
  void mark(Spot begin, Spot end) {
    editor.setBegin(lineAt(begin.line), begin.column);
    editor.setEnd(lineAt(end.line), end.column);
  }

  // Each case reloads the editor but not the clipboard, so a table with cut or extract here would
  // carry text from one case to the next.
  void run(const std::vector<BlockCase>& cases) {
    for (const BlockCase& c : cases) {
      SCOPED_TRACE(c.name);
      load(c.before, c.at);
      mark(c.begin, c.end);
      press({kCtrlB, c.key});
      EXPECT_EQ(text(), c.after);
    }
  }

  Editor board;
};

const std::string full = repeated('a', kTestLineLimit);

// The end column is exclusive: columns 1 to 4 of "abcdef" lose "bcd". A first line cut in its
// middle and a last line cut in its middle stay two lines, but a line covered from column 0 to its
// end goes entirely when the block runs on. Deleting the whole text still leaves one empty line.
// In the tab case the tab fills columns 1 to 8, so a block from 3 to 9 takes the tab and leaves
// the "b" at column 9.
TEST_F(BlockCommandsTest, DeleteRemovesTheBlockWithoutJoiningWhatRemains) {
  run({
      {"within a line", {"abcdef"}, {0, 1}, {0, 4}, {0, 0}, printableKey('d'), {"aef"}},
      {"three lines from mid-line to mid-line",
       {"abcd", "efgh", "ijkl"},
       {0, 2},
       {2, 2},
       {0, 0},
       printableKey('D'),
       {"ab", "kl"}},
      {"whole lines", {"a", "b", "c", "d"}, {1, 0}, {3, 0}, {0, 0}, kCtrlD, {"a", "d"}},
      {"begins beyond the end of its line, ends on it",
       {"ab"},
       {0, 4},
       {0, 6},
       {0, 0},
       printableKey('d'),
       {"ab"}},
      {"begins beyond the end, ends on the next line",
       {"ab", "cdef"},
       {0, 5},
       {1, 2},
       {0, 0},
       printableKey('d'),
       {"ab", "ef"}},
      {"begins on an empty line", {"", "cdef", "x"}, {0, 0}, {1, 2}, {0, 0}, printableKey('d'), {"ef", "x"}},
      {"ends beyond the end of its line",
       {"ab", "cd", "ef"},
       {0, 1},
       {1, 5},
       {0, 0},
       printableKey('d'),
       {"a", "ef"}},
      {"ends at column 0 of an empty line",
       {"ab", "cd", "", "x"},
       {0, 1},
       {2, 0},
       {0, 0},
       printableKey('d'),
       {"a", "", "x"}},
      {"the whole text", {"ab", "cd"}, {0, 0}, {1, 2}, {0, 0}, printableKey('d'), {""}},
      {"tabs count by columns", {"a\tb", "x"}, {0, 3}, {0, 9}, {0, 0}, printableKey('d'), {"ab", "x"}},
  });
}

TEST_F(BlockCommandsTest, DeleteDropsTheMarksAndKeepsTheCursorInTheText) {
  load({"0", "1", "2", "3", "4"}, {3, 0});
  mark({1, 0}, {4, 0});
  EXPECT_TRUE(editor.deleteBlock());
  EXPECT_EQ(text(), Text({"0", "4"}));
  EXPECT_FALSE(editor.hasBlock());
  EXPECT_EQ(cursor().line, 1);
  EXPECT_EQ(editor.current, lineAt(1));
}

// A line is shifted when the block covers its column 0 and reaches past it, hence the two cases
// that leave the first or the last line alone. A line already at the limit is passed over while
// the others are still indented. Unindenting takes one leading space or one tab and leaves a line
// that has neither.
TEST_F(BlockCommandsTest, IndentAndUnindentShiftEveryLineTheBlockStartsOrReaches) {
  run({
      {"indent three lines", {"a", "b", "c"}, {0, 0}, {2, 1}, {0, 0}, printableKey('i'), {" a", " b", " c"}},
      {"indent with Ctrl-I", {"a", "b"}, {0, 0}, {1, 1}, {0, 0}, kCtrlI, {" a", " b"}},
      {"Tab is not Ctrl-I", {"a", "b"}, {0, 0}, {1, 1}, {0, 0}, kTab, {"a", "b"}},
      {"first mark in mid-line leaves that line",
       {"ab", "cd"},
       {0, 1},
       {1, 1},
       {0, 0},
       printableKey('I'),
       {"ab", " cd"}},
      {"block ending at column 0 leaves that line",
       {"a", "b", "c"},
       {0, 0},
       {2, 0},
       {0, 0},
       printableKey('i'),
       {" a", " b", "c"}},
      {"full line is not indented", {full, "b"}, {0, 0}, {1, 1}, {0, 0}, printableKey('i'), {full, " b"}},
      {"unindent spaces and tabs",
       {"  a", "\tb", "c"},
       {0, 0},
       {2, 1},
       {0, 0},
       printableKey('u'),
       {" a", "b", "c"}},
      {"unindent with Ctrl-U", {" a", " b"}, {0, 0}, {1, 1}, {0, 0}, kCtrlU, {"a", "b"}},
  });
}

// The columns are not moved with the text: end column 1 stood after the "b" and now stands before
// it in " b". The line pointers must name lines of the shifted text.
TEST_F(BlockCommandsTest, ShiftKeepsTheMarks) {
  load({"a", "b"});
  mark({0, 0}, {1, 1});
  editor.indentBlock();
  EXPECT_EQ(editor.blockBegin, lineAt(0));
  EXPECT_EQ(editor.blockEnd, lineAt(1));
  EXPECT_EQ(editor.beginColumn, 0);
  EXPECT_EQ(editor.endColumn, 1);
}

// A move takes the block out first, so a cursor behind it on the same line shifts left. With "bc"
// cut from "abcdef", column 5 becomes column 3 of "adef", which gives "adebcf". If the block ends
// on the cursor's line, the cursor follows what is left of that line: column 3 of "cdXY" becomes
// column 1 of "XY". A copy beyond the end of a line fills the gap with spaces.
TEST_F(BlockCommandsTest, CopyAndMoveInsertAtTheCursor) {
  run({
      {"copy into the middle of a line",
       {"abcdef", "XYZ"},
       {0, 1},
       {0, 3},
       {1, 1},
       printableKey('c'),
       {"abcdef", "XbcYZ"}},
      {"copy lines into the middle of a line",
       {"ab", "cd", "XYZ"},
       {0, 1},
       {1, 1},
       {2, 1},
       kCtrlC,
       {"ab", "cd", "Xb", "cYZ"}},
      {"copy beyond the end of a line",
       {"ab", "x"},
       {0, 0},
       {0, 2},
       {1, 3},
       printableKey('C'),
       {"ab", "x  ab"}},
      {"move into the middle of a line",
       {"abcdef", "XYZ"},
       {0, 1},
       {0, 3},
       {1, 1},
       printableKey('v'),
       {"adef", "XbcYZ"}},
      {"move whole lines down", {"ab", "cd", "ef"}, {0, 0}, {1, 0}, {2, 0}, kCtrlV, {"cd", "ab", "ef"}},
      {"move lines into the middle of a line",
       {"ab", "cd", "XYZ"},
       {0, 1},
       {1, 1},
       {2, 1},
       printableKey('V'),
       {"a", "d", "Xb", "cYZ"}},
      {"move later on the same line", {"abcdef"}, {0, 1}, {0, 3}, {0, 5}, printableKey('v'), {"adebcf"}},
      {"move earlier on the same line", {"abcdef"}, {0, 3}, {0, 5}, {0, 1}, printableKey('v'), {"adebcf"}},
      {"move after a block that ends on the cursor line",
       {"ab", "cdXY"},
       {0, 1},
       {1, 2},
       {1, 3},
       printableKey('v'),
       {"a", "Xb", "cdY"}},
  });
}

// The lines a block command changes keep the ends they had, whatever the
// text's own end: a line ending in LF in a CR LF text, and a piece of a long
// line that goes on in the next one, stay so after a copy, a move or a cut.
TEST_F(BlockCommandsTest, ChangedLinesKeepTheirOwnEnds) {
  struct EndCase {
    const char* name;
    Spot begin, end, at;
    uint16_t key;
    std::string saved;
  };
  // "a" CR LF, "b" LF, "c" a piece going on in "d", "d" CR LF, "e".
  const std::vector<EndCase> cases = {
      {"copy onto a line ending in LF", {0, 0}, {0, 1}, {1, 1}, printableKey('c'), "a\r\nba\ncd\r\ne"},
      {"copy onto a piece", {0, 0}, {0, 1}, {2, 1}, printableKey('c'), "a\r\nb\ncad\r\ne"},
      {"move onto a piece", {1, 0}, {1, 1}, {2, 0}, printableKey('v'), "a\r\n\nbcd\r\ne"},
      {"cut from a piece", {2, 0}, {2, 1}, {4, 0}, printableKey('k'), "a\r\nb\nd\r\ne"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    load({"a", "b", "c", "d", "e"}, c.at);
    editor.textLineEnd = LineEnd::kCrLf;
    const LineEnd ends[] = {LineEnd::kCrLf, LineEnd::kLf, LineEnd::kNothing, LineEnd::kCrLf};
    for (int i = 0; i < 4; ++i) setLineEnd(lineAt(i), ends[i]);
    mark(c.begin, c.end);
    press({kCtrlB, c.key});
    EXPECT_EQ(savedText(editor), c.saved);
  }
}

TEST_F(BlockCommandsTest, CopiedTextBecomesTheBlock) {
  load({"ab", "cd", "XYZ"}, {2, 1});
  mark({0, 1}, {1, 1});
  press({kCtrlB, printableKey('c')});
  ASSERT_TRUE(editor.hasBlock());
  EXPECT_EQ(editor.blockBegin, lineAt(2));
  EXPECT_EQ(editor.beginColumn, 1);
  EXPECT_EQ(editor.blockEnd, lineAt(3));
  EXPECT_EQ(editor.endColumn, 1);
  EXPECT_EQ(cursor(), (Spot{3, 1}));
}

// Equal marks count as no block. Paste does nothing for another reason: it looks for a block in
// the clipboard, which has none here.
TEST_F(BlockCommandsTest, CommandsWithoutABlockDoNothing) {
  for (uint16_t key : {'v', 'c', 'd', 'i', 'u', 'k', 't', 'g'}) {
    SCOPED_TRACE(static_cast<char>(key));
    load({"abc", "def"}, {1, 1});
    mark({0, 2}, {0, 2});  // an empty block
    press({kCtrlB, printableKey(static_cast<uint8_t>(key))});
    EXPECT_EQ(text(), Text({"abc", "def"}));
    EXPECT_EQ(textOf(board), Text({""}));
  }
}

// A cut is inserted at the clipboard's cursor, which stands behind the earlier cut, and the marks
// there cover the new part. The clipboard therefore holds "onetwo" with columns 3 to 6 marked, and
// paste takes "two".
TEST_F(BlockCommandsTest, CutTwiceThenPasteInsertsTheSecondCut) {
  load({"one", "two", "three"});
  mark({0, 0}, {0, 3});
  press({kCtrlB, printableKey('k')});
  mark({1, 0}, {1, 3});
  press({kCtrlB, kCtrlK});
  EXPECT_EQ(text(), Text({"", "", "three"}));
  EXPECT_EQ(textOf(board), Text({"onetwo"}));
  EXPECT_EQ(board.beginColumn, 3);
  EXPECT_EQ(board.endColumn, 6);

  moveTo({2, 0});
  press({kCtrlB, printableKey('g')});
  EXPECT_EQ(text(), Text({"", "", "twothree"}));
}

TEST_F(BlockCommandsTest, ExtractCopiesToTheClipboardAndPasteTakesItsMarkedBlock) {
  load({"alpha", "beta"});
  mark({0, 0}, {1, 2});
  press({kCtrlB, printableKey('t')});
  EXPECT_EQ(text(), Text({"alpha", "beta"}));
  EXPECT_EQ(textOf(board), Text({"alpha", "be"}));
  EXPECT_TRUE(board.hasBlock());

  moveTo({1, 4});
  press({kCtrlB, kCtrlG});
  EXPECT_EQ(text(), Text({"alpha", "betaalpha", "be"}));

  // Without marks the clipboard still holds its text, but paste has nothing to take.
  board.hideBlock();
  press({kCtrlB, printableKey('G')});
  EXPECT_EQ(text(), Text({"alpha", "betaalpha", "be"}));

  // The clipboard's cursor is still behind "be", so the next extract is added there: "be" and "al"
  // make "beal".
  mark({0, 0}, {0, 2});
  press({kCtrlB, kCtrlT});
  EXPECT_EQ(textOf(board), Text({"alpha", "beal"}));
}

// With the editor as its own clipboard, a cut inserts the block at the cursor of the same text and
// so works as a move: "b" goes behind "d".
TEST_F(BlockCommandsTest, CutWithinTheClipboardItself) {
  setClipboard(&editor);
  load({"abc", "d"});
  mark({0, 1}, {0, 2});
  moveTo({1, 1});
  EXPECT_TRUE(editor.cutBlock());
  EXPECT_EQ(text(), Text({"ac", "db"}));
}

TEST_F(BlockCommandsTest, ExhaustedMemoryStopsACopyBeforeItInserts) {
  load({"abc", "def"}, {1, 0});
  mark({0, 0}, {0, 3});
  FailingAllocator::failAllAfter(0);
  bool result = editor.copyBlockHere();
  FailingAllocator::reset();
  EXPECT_FALSE(result);
  EXPECT_EQ(text(), Text({"abc", "def"}));
}

// Every command that puts a block into a line with too little room for it
// changes nothing, here or in the clipboard, and says why; a block that just
// fills the line goes in. The lines are sized by the line limit.
TEST_F(BlockCommandsTest, ABlockWithoutRoomInItsLineChangesNothingAndSaysWhy) {
  const std::string room3 = repeated('x', kTestLineLimit - 3);  // room for three more
  const std::string room2 = repeated('x', kTestLineLimit - 2);
  const std::string room1 = repeated('x', kTestLineLimit - 1);
  struct RoomCase {
    const char* name;
    Text here, board;     // this editor's text and the clipboard's
    Spot begin, end, at;  // the block (in the clipboard for paste) and the cursor
    Spot boardAt;         // the clipboard's cursor
    uint16_t key;
    bool fits;
  };
  // The refused cases come to one byte over the limit. Copying "abc" to column limit - 2 of "x"
  // needs padding up to that column and then three bytes. In the move onto a line of the block,
  // "bcd" from behind the cursor ends up after the block's last line, which makes limit - 2 + 3. A
  // check of the first line alone would miss such cases.
  const std::vector<RoomCase> cases = {
      {"copy that fills the line", {"abc", room3}, {""}, {0, 0}, {0, 3}, {1, 1}, {0, 0}, 'c', true},
      {"copy", {"abc", room2}, {""}, {0, 0}, {0, 3}, {1, 1}, {0, 0}, 'c', false},
      {"copy beyond the end of the line",
       {"abc", "x"},
       {""},
       {0, 0},
       {0, 3},
       {1, kTestLineLimit - 2},
       {0, 0},
       'c',
       false},
      {"copy whose last line has no room",
       {"ab", "cd", room1},
       {""},
       {0, 1},
       {1, 2},
       {2, 0},
       {0, 0},
       'c',
       false},
      {"move", {"abc", room2}, {""}, {0, 0}, {0, 3}, {1, 1}, {0, 0}, 'v', false},
      {"move of lines into the line before them",
       {room1, "ab", "cd"},
       {""},
       {1, 1},
       {2, 2},
       {0, 0},
       {0, 0},
       'v',
       false},
      {"move onto a line of the block",
       {"abcdef", room2 + "yz"},
       {""},
       {0, 4},
       {1, kTestLineLimit - 2},
       {0, 1},
       {0, 0},
       'v',
       false},
      {"cut", {"abc", "d"}, {room2}, {0, 0}, {0, 3}, {1, 0}, {0, 1}, 'k', false},
      {"extract", {"abc", "d"}, {room2}, {0, 0}, {0, 3}, {1, 0}, {0, 1}, 't', false},
      {"paste", {room2}, {"abc"}, {0, 0}, {0, 3}, {0, 1}, {0, 0}, 'g', false},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    load(board, c.board, c.boardAt);
    load(c.here, c.at);
    // Paste reads the block marked in the clipboard, the other commands the one in this editor.
    Editor& owner = c.key == 'g' ? board : editor;
    owner.setBegin(owner.lineWithNumber(c.begin.line), c.begin.column);
    owner.setEnd(owner.lineWithNumber(c.end.line), c.end.column);
    // Drops whatever loading and marking posted, so that the events compared below come from the
    // command.
    drainQueue();
    press({kCtrlB, printableKey(static_cast<uint8_t>(c.key))});
    std::vector<Posted> events = drainQueue();
    if (c.fits) {
      EXPECT_NE(text(), c.here);
      EXPECT_TRUE(events.empty());
      continue;
    }
    EXPECT_EQ(text(), c.here);
    EXPECT_EQ(textOf(board), c.board);
    EXPECT_EQ(events, std::vector<Posted>({posted(evError, 0, kBlockTooLongMessage)}));
    // A refused command also leaves its block marked.
    EXPECT_TRUE(owner.hasBlock());
  }
}

// However early memory runs out, every block command either completes or
// leaves both texts as they were and says so. The block is "b", "cd", "e";
// the clipboard holds "123" with "2" marked and its cursor after the "1".
TEST_F(BlockCommandsTest, ExhaustedMemoryAtAnyPointLeavesABlockCommandUndone) {
  struct MemoryCase {
    const char* name;
    uint16_t key;
    Text before;
    Spot at;
    Text doneHere, doneBoard;
  };
  const Text four = {"ab", "cd", "ef", "XYZ"};
  // The move onto the block's last line is traced like this: without the block "a" and "XYZ"
  // remain, the cursor goes from column 2 to column 1, and the insertion gives "Xb", "cd", "eYZ".
  const std::vector<MemoryCase> cases = {
      {"copy", 'c', four, {3, 1}, {"ab", "cd", "ef", "Xb", "cd", "eYZ"}, {"123"}},
      {"move", 'v', four, {3, 1}, {"a", "f", "Xb", "cd", "eYZ"}, {"123"}},
      {"move onto the block's last line",
       'v',
       {"ab", "cd", "eXYZ"},
       {2, 2},
       {"a", "Xb", "cd", "eYZ"},
       {"123"}},
      {"cut", 'k', four, {3, 1}, {"a", "f", "XYZ"}, {"1b", "cd", "e23"}},
      {"extract", 't', four, {3, 1}, four, {"1b", "cd", "e23"}},
      {"paste", 'g', four, {3, 1}, {"ab", "cd", "ef", "X2YZ"}, {"123"}},
  };
  for (const MemoryCase& c : cases) {
    bool done = false;
    // The limit grows by one line per round, so the command fails at each of its allocations in
    // turn until it has enough. The bound of 40 ends the loop for a command that never succeeds,
    // and the check after it then fails.
    for (long limit = 0; !done && limit < 40; ++limit) {
      SCOPED_TRACE(std::string(c.name) + ", lines for " + std::to_string(limit));
      load(board, {"123"}, {0, 1});
      board.setBegin(board.first, 1);
      board.setEnd(board.first, 2);
      load(c.before, c.at);
      mark({0, 1}, {2, 1});
      drainQueue();
      // Set after all preparation, so that the limit counts the command's own lines, and lifted
      // before the texts are read.
      setLineAllocationLimit(limit);
      press({kCtrlB, printableKey(static_cast<uint8_t>(c.key))});
      setLineAllocationLimit(-1);
      std::vector<Posted> events = drainQueue();
      // An empty queue is the command's claim of success, so the text must then be complete. A
      // command that failed silently would be caught here.
      if (events.empty()) {
        done = true;
        EXPECT_EQ(text(), c.doneHere);
        EXPECT_EQ(textOf(board), c.doneBoard);
      } else {
        EXPECT_EQ(text(), c.before);
        EXPECT_EQ(textOf(board), Text({"123"}));
        EXPECT_EQ(events, std::vector<Posted>({posted(evError, 0, kNotEnoughMemoryMessage)}));
      }
    }
    EXPECT_TRUE(done) << c.name;
  }
}

TEST_F(BlockCommandsTest, BlockIsDrawnInItsColourAndGoneAfterDelete) {
  load({"abcdef", "ghij"});
  mark({0, 2}, {1, 1});
  editor.redraw();
  std::string colours;
  for (int column = 0; column < 8; ++column) {
    colours += console.attributeAt(column, 1) == 0x70 ? 'B' : '.';
  }
  colours += '|';
  for (int column = 0; column < 8; ++column) {
    colours += console.attributeAt(column, 2) == 0x70 ? 'B' : '.';
  }
  // The block runs on into the next line, so the cells behind "abcdef" are coloured as well. On
  // the second row the colour ends before column 1.
  EXPECT_EQ(colours, "..BBBBBB|B.......");

  press({kCtrlB, printableKey('d')});
  EXPECT_EQ(row(1, 0, 5), "ab    ");
  EXPECT_EQ(row(2, 0, 5), "hij   ");
  EXPECT_EQ(console.attributeAt(2, 1), 0x07);
}

// A clipboard that takes any set becomes a UTF-8 text to take a block its
// PC set lacks. However early memory runs out, its text is then wholly in
// one set or the other, never a mixture: what could not be converted is
// converted back.
TEST_F(BlockCommandsTest, AClipboardBecomesUtf8WholeOrNotAtAll) {
  class AnySet : public Editor {
   public:
    bool takesAnySet() const override { return true; }
  };
  AnySet any;
  any.setBounds(0, 12, 39, 20);
  setClipboard(&any);
  // The same characters in both sets: one byte each in the PC set, three in UTF-8.
  const Text pc = {"\xC9", "a\xCD", "\xBB"};
  const Text utf8 = {"\xE2\x95\x94", "a\xE2\x95\x90", "\xE2\x95\x97"};
  bool done = false;
  for (long limit = 0; !done && limit < 40; ++limit) {
    SCOPED_TRACE("lines for " + std::to_string(limit));
    load(any, pc);
    // Set again in each round, because a failed round may have left the clipboard converted.
    any.charSet = CharSet::kPc;
    load({"\xE6\x97\xA5"});
    editor.charSet = CharSet::kUtf8;
    mark({0, 0}, {0, 2});
    drainQueue();
    setLineAllocationLimit(limit);
    press({kCtrlB, printableKey('t')});
    setLineAllocationLimit(-1);
    done = drainQueue().empty();
    Text held = textOf(any);
    if (done) {
      EXPECT_EQ(held, Text({"\xE6\x97\xA5\xE2\x95\x94", "a\xE2\x95\x90", "\xE2\x95\x97"}));
    } else {
      // A conversion that finished before the insertion failed may stay. What counts is that the
      // text agrees with the set the clipboard says it has.
      EXPECT_EQ(held, any.charSet == CharSet::kPc ? pc : utf8);
    }
  }
  EXPECT_TRUE(done);
  // The local clipboard ends with this test, before TearDown runs, so it must not stay registered.
  setClipboard(&board);
}

// A PC line of box drawing grows to three bytes a character in UTF-8: one
// that would pass the line limit there is refused whole, with the message.
TEST_F(BlockCommandsTest, APcBlockTooLongAsUtf8IsRefused) {
  // Rounding down and adding one passes the limit for any remainder: with a limit of 100 it gives
  // 34 characters, which are 102 bytes in UTF-8 but 34 in the PC set.
  const std::string bars = repeated('\xCD', kTestLineLimit / 3 + 1);
  load(board, {bars});
  board.charSet = CharSet::kPc;
  board.setBegin(board.first, 0);
  board.setEnd(board.first, kTestLineLimit / 3 + 1);
  load({"\xC3\xA9"});
  editor.charSet = CharSet::kUtf8;
  drainQueue();
  press({kCtrlB, printableKey('g')});
  EXPECT_EQ(drainQueue(), std::vector<Posted>({posted(evError, 0, kBlockTooLongMessage)}));
  EXPECT_EQ(text(), Text({"\xC3\xA9"}));
  EXPECT_EQ(editor.charSet, CharSet::kUtf8);
}

}  // namespace
