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

}  // namespace
