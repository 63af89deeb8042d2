#include <gtest/gtest.h>

#include "EditorFixture.h"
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
  EXPECT_EQ(editor.undoChange(), 1);
  EXPECT_EQ(text(), Text({""}));
  EXPECT_EQ(editor.redoChange(), 1);
  EXPECT_EQ(text(), Text({"a"}));
  EXPECT_EQ(editor.undoChange(), 1);
  EXPECT_EQ(editor.undoChange(), 0);
  EXPECT_EQ(text(), Text({""}));
}

// A join that takes part of the next line makes a line for the rest; undo
// gives back both lines as they were, with their ends, and redo the join.
TEST_F(EditorUndoTest, AJoinThatTakesPartOfTheNextLineIsUndoneWhole) {
  const std::string start = repeated('a', kMaxLineLength - 4);
  for (const Text& before : {Text{start, "bcdefgh"}, Text{start, "bcdefgh", "z"}}) {
    SCOPED_TRACE(before.size());
    load(before, {0, kMaxLineLength - 4});
    auto endsOfLines = [this] {
      std::vector<LineEnd> ends;
      for (Line* line = editor.first; line != nullptr; line = line->next) ends.push_back(lineEndOf(line));
      return ends;
    };
    const std::vector<LineEnd> ends = endsOfLines();
    press({kDel});
    Text joined = before;
    joined[0] += "bcde";
    joined[1] = "fgh";
    ASSERT_EQ(text(), joined);
    ASSERT_EQ(editor.undoChange(), 1);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(endsOfLines(), ends);
    ASSERT_EQ(editor.redoChange(), 1);
    EXPECT_EQ(text(), joined);
  }
}

}  // namespace
