#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "FailingAllocator.h"
#include "PostedEvents.h"
#include "platform/KeyWords.h"

namespace {

class EditorUndoTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    editor.keepHistory();
  }
};

// A text without a line gets one from the first typed character; undone,
// the view gives the empty text its own empty line, and redone the text is
// the one line again, not that line and the view's.
TEST_F(EditorUndoTest, TheFirstLineOfAnEmptyTextComesAndGoesWhole) {
  load({});
  editor.setBounds(0, 1, 39, 10);
  press({printableKey('a')});
  ASSERT_EQ(text(), Text({"a"}));
  EXPECT_TRUE(editor.undoChange());
  EXPECT_EQ(text(), Text({""}));
  EXPECT_TRUE(editor.redoChange());
  EXPECT_EQ(text(), Text({"a"}));
  EXPECT_TRUE(editor.undoChange());
  EXPECT_FALSE(editor.undoChange());
  EXPECT_EQ(text(), Text({""}));
}

// A join changes the first line and deletes the second; undo gives back
// both lines as they were, with their ends, and redo the join.
TEST_F(EditorUndoTest, AJoinIsUndoneWhole) {
  const std::string start = repeated('a', kTestLineLimit - 4);
  for (const Text& before : {Text{start, "bcd"}, Text{start, "bcd", "z"}}) {
    SCOPED_TRACE(before.size());
    load(before, {0, kTestLineLimit - 4});
    auto endsOfLines = [this] {
      std::vector<LineEnd> ends;
      for (Line* line = editor.first; line != nullptr; line = line->next) ends.push_back(lineEndOf(line));
      return ends;
    };
    const std::vector<LineEnd> ends = endsOfLines();
    press({kDel});
    Text joined = before;
    joined[0] += "bcd";
    joined.erase(joined.begin() + 1);
    ASSERT_EQ(text(), joined);
    ASSERT_TRUE(editor.undoChange());
    EXPECT_EQ(text(), before);
    EXPECT_EQ(endsOfLines(), ends);
    ASSERT_TRUE(editor.redoChange());
    EXPECT_EQ(text(), joined);
  }
}

// A block command or a paste that runs out of memory part way leaves the
// text as it was, and leaves no step in either text's history: Ctrl-Z then
// takes back the change before it. Every allocation of each command is
// failed in turn; those failures that lost the history (it says so) or
// that the command survived are not the case.
TEST_F(EditorUndoTest, ABlockCommandTakenBackForWantOfMemoryLeavesNoStep) {
  struct FailCase {
    const char* name;
    Spot begin, end, at;  // the block (in the clipboard for the paste) and the cursor
    uint16_t key;
  };
  const Text start{"ab", "cd", "ef"};
  const Text typed{"ab", "cd", "efx"};
  const Text boardText{"12", "34", "56"};
  const std::vector<FailCase> cases = {
      {"copy", {0, 1}, {1, 1}, {2, 1}, 'C'},        {"move apart", {0, 1}, {1, 1}, {2, 1}, 'V'},
      {"move within", {0, 1}, {2, 1}, {1, 1}, 'V'}, {"cut to the clipboard", {0, 1}, {1, 1}, {2, 1}, 'K'},
      {"paste", {0, 1}, {1, 1}, {2, 1}, 'G'},
  };
  for (const FailCase& c : cases) {
    int takenBack = 0;
    for (long n = 0;; ++n) {
      SCOPED_TRACE(testing::Message() << c.name << ", allocation " << n);
      Editor here;
      Editor board;
      setClipboard(&board);
      load(here, start, {2, 2});
      load(board, boardText, {1, 1});
      here.keepHistory();
      board.keepHistory();
      here.handleKey(printableKey('x'));
      ASSERT_EQ(textOf(here), typed);
      Editor& marked = c.key == 'G' ? board : here;
      auto lineOf = [&marked](int number) {
        Line* line = marked.first;
        marked.stepLines(line, number);
        return line;
      };
      marked.setBegin(lineOf(c.begin.line), c.begin.column);
      marked.setEnd(lineOf(c.end.line), c.end.column);
      moveTo(here, c.at);
      uint64_t clears = here.undoHistory.clears() + board.undoHistory.clears();
      FailingAllocator::failAfter(n);
      here.handleKey(kCtrlB);
      here.handleKey(c.key);
      long failed = FailingAllocator::failures();
      FailingAllocator::reset();
      setClipboard(nullptr);
      drainQueue();
      if (failed == 0) break;
      if (textOf(here) != typed || textOf(board) != boardText ||
          here.undoHistory.clears() + board.undoHistory.clears() != clears)
        continue;
      ++takenBack;
      EXPECT_FALSE(board.undoHistory.canUndo());
      EXPECT_FALSE(here.undoHistory.canRedo());
      ASSERT_TRUE(here.undoChange());
      EXPECT_EQ(textOf(here), start);
      EXPECT_FALSE(here.undoHistory.canUndo());
    }
    EXPECT_GT(takenBack, 0) << c.name;
  }
}

}  // namespace
