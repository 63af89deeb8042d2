#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "LineTexts.h"
#include "text/LineBuffer.h"
#include "text/UndoHistory.h"

namespace {

// A text whose changes a history records, one command at a time.
struct Recorded {
  Recorded() { text.history = &history; }
  ~Recorded() { text.history = nullptr; }

  Line* line(int number) { return text.lineWithNumber(number); }
  void command() { UndoHistory::beginCommand(); }

  UndoHistory history;
  LineBuffer text;
  UndoView view;
};

void fill(LineBuffer& text, int lines, const std::string& each) {
  for (int i = 0; i < lines; ++i) text.appendString((each + std::to_string(i)).c_str());
}

// A record that cannot be made: the change is made all the same, the
// history is cleared (it could not be undone over the gap), the failure is
// told once, and the next command is recorded again.
TEST(UndoHistoryTest, ARecordThatCannotBeMadeClearsTheHistoryAndTheChangeStands) {
  Recorded r;
  fill(r.text, 3, "line ");
  r.command();
  r.text.replaceString(r.line(0), "first");
  ASSERT_TRUE(r.history.canUndo());

  r.command();
  FailingAllocator::failNext();  // the record of the old text
  Line* changed = r.text.replaceString(r.line(1), "second");
  FailingAllocator::reset();
  EXPECT_NE(changed, nullptr);
  EXPECT_EQ(savedText(r.text), "first\nsecond\nline 2");
  EXPECT_FALSE(r.history.canUndo());
  EXPECT_FALSE(r.history.atSavedState()) << "the text is no longer the one at the start";
  EXPECT_TRUE(r.history.failedToRecord());
  EXPECT_FALSE(r.history.failedToRecord()) << "told once";

  r.command();
  r.text.deleteLine(r.line(2));
  EXPECT_EQ(r.history.undo(r.text, r.view), 1);
  EXPECT_EQ(savedText(r.text), "first\nsecond\nline 2");
  EXPECT_EQ(r.history.undo(r.text, r.view), 0);
}

// What the history holds grows with the lines changed, not with the text.
TEST(UndoHistoryTest, MemoryFollowsTheChangedLinesNotTheText) {
  const std::string line(100, 'x');
  std::size_t held[2];
  int sizes[2] = {1000, 100000};
  for (int k = 0; k < 2; ++k) {
    Recorded r;
    fill(r.text, sizes[k], line);
    r.command();
    for (int i = 0; i < 50; ++i) r.text.replaceString(r.line(i * 10), "y");
    held[k] = r.history.bytesHeld();
  }
  EXPECT_EQ(held[0], held[1]);
  // The old texts, and room for at most as much again in the last chunk.
  EXPECT_LT(held[0], 2 * 50 * (line.size() + 32) + 1024);
}

// A group undone half way for want of memory stays whole in the history:
// what was undone can be redone, and the rest undone later.
TEST(UndoHistoryTest, AnUndoCutShortByMemoryCanBeFinishedOrRedone) {
  Recorded r;
  fill(r.text, 4, "l");
  r.command();
  for (int i = 0; i < 4; ++i) r.text.replaceString(r.line(i), "changed");
  const std::string edited = savedText(r.text);
  // The second line made while undoing fails.
  setLineAllocationLimit(1);
  EXPECT_EQ(r.history.undo(r.text, r.view), -1);
  setLineAllocationLimit(-1);
  EXPECT_EQ(savedText(r.text), "changed\nchanged\nchanged\nl3");
  EXPECT_EQ(r.history.redo(r.text, r.view), 1);
  EXPECT_EQ(savedText(r.text), edited);
  EXPECT_EQ(r.history.undo(r.text, r.view), 1);
  EXPECT_EQ(r.history.undo(r.text, r.view), 1);
  EXPECT_EQ(savedText(r.text), "l0\nl1\nl2\nl3");
}

// Commands whose changes lie near each other and far apart, before and after
// the line changed last, with lines inserted and deleted between: undoing
// them gives back each text before, redoing them each text after.
TEST(UndoHistoryTest, ChangesAllOverTheTextAreUndoneAndRedoneExactly) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Recorded r;
    fill(r.text, 300, "line ");
    unsigned state = seed;
    auto next = [&state](int bound) {
      state = state * 1103515245u + 12345u;
      return static_cast<int>((state >> 16) % static_cast<unsigned>(bound));
    };
    std::vector<std::string> texts{savedText(r.text)};
    int at = 150;
    for (int command = 0; command < 4; ++command) {
      r.command();
      for (int i = 0; i < 80; ++i) {
        // Mostly a few lines from the last change either way, now and then
        // more than a hundred.
        int step = next(4) == 0 ? next(301) - 150 : next(11) - 5;
        at = std::clamp(at + step, 0, r.text.lineCount() - 1);
        Line* line = r.line(at);
        std::string mark = "#" + std::to_string(i);
        switch (next(5)) {
          case 0:
            ASSERT_NE(r.text.replaceString(line, ("changed " + mark).c_str()), nullptr);
            break;
          case 1:
            ASSERT_NE(r.text.replaceSpan(line, std::min(2u, lineLength(line)), 0, mark.c_str(),
                                         static_cast<uint32_t>(mark.size())),
                      nullptr);
            break;
          case 2:
            ASSERT_NE(
                r.text.insertLine(line, line->next, mark.c_str(), static_cast<uint32_t>(mark.size() + 1)),
                nullptr);
            break;
          case 3:
            ASSERT_NE(
                r.text.insertLine(line->prev, line, mark.c_str(), static_cast<uint32_t>(mark.size() + 1)),
                nullptr);
            break;
          default:
            if (r.text.lineCount() > 1) r.text.deleteLine(line);
            break;
        }
      }
      texts.push_back(savedText(r.text));
    }
    for (int k = 4; k > 0; --k) {
      ASSERT_EQ(r.history.undo(r.text, r.view), 1);
      ASSERT_EQ(savedText(r.text), texts[k - 1]) << "seed " << seed << ", undo to " << k - 1;
    }
    for (int k = 1; k <= 4; ++k) {
      ASSERT_EQ(r.history.redo(r.text, r.view), 1);
      ASSERT_EQ(savedText(r.text), texts[k]) << "seed " << seed << ", redo to " << k;
    }
  }
}

}  // namespace
