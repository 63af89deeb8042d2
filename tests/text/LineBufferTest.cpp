#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "text/LineBuffer.h"

namespace {

// The links both ways agree, first and last are the ends, current is null
// exactly when the buffer is empty.
void expectConsistent(const LineBuffer& buffer) {
  // A failed ASSERT returns from this helper only, so the calling test carries on after it.
  ASSERT_EQ(buffer.first == nullptr, buffer.last == nullptr);
  ASSERT_EQ(buffer.first == nullptr, buffer.current == nullptr);
  Line* prev = nullptr;
  for (Line* line = buffer.first; line != nullptr; line = line->next) {
    ASSERT_EQ(line->prev, prev);
    prev = line;
  }
  // prev is now the last line reached, or null when there was none, so this check covers the empty
  // buffer too.
  ASSERT_EQ(prev, buffer.last);
}

// The first text put into an empty buffer becomes current and later ones leave it there, so a test
// that needs another current line sets it itself.
LineBuffer& fill(LineBuffer& buffer, std::initializer_list<const char*> lines) {
  for (const char* text : lines) buffer.appendString(text);
  return buffer;
}

// Limits line allocations for one scope and lifts the limit even when a fatal assertion leaves it
// early. The destructor sets -1, not the earlier limit, so an inner guard would also end an outer
// one.
struct AllocationLimit {
  explicit AllocationLimit(long limit) { setLineAllocationLimit(limit); }
  ~AllocationLimit() { setLineAllocationLimit(-1); }
};

TEST(LineBufferTest, FirstLineIsFirstLastAndCurrent) {
  LineBuffer buffer;
  // The size counts the terminator, hence 2 for one letter. Both neighbours are null because there
  // is no line yet.
  Line* line = buffer.insertLine(nullptr, nullptr, "a", 2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(buffer.first, line);
  EXPECT_EQ(buffer.last, line);
  EXPECT_EQ(buffer.current, line);
  EXPECT_EQ(line->next, nullptr);
  EXPECT_EQ(line->prev, nullptr);
}

TEST(LineBufferTest, InsertingAtTheEndsMovesFirstOrLastButNotCurrent) {
  LineBuffer buffer;
  Line* middle = buffer.appendString("m");
  Line* front = buffer.insertLine(nullptr, buffer.first, "f", 2);
  Line* back = buffer.insertLine(buffer.last, nullptr, "b", 2);
  EXPECT_EQ(buffer.first, front);
  EXPECT_EQ(buffer.last, back);
  EXPECT_EQ(buffer.current, middle);
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"f", "m", "b"}));
  expectConsistent(buffer);
}

TEST(LineBufferTest, LineIsOneAllocationSizedToItsText) {
  EXPECT_EQ(lineAllocationSize(255), offsetof(Line, text) + 255);
  EXPECT_EQ(lineAllocationSize(1), offsetof(Line, text) + 1);
  LineBuffer buffer;
  // 254 characters and the terminator make 255, the first size checked above.
  std::string full(254, 'x');
  Line* line = buffer.appendString(full.c_str());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line->text), full);
  // A size of 0 still reads as an empty text rather than past the line.
  Line* record = buffer.appendRecord("ignored");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->text, "");
}

TEST(LineBufferTest, ReplaceLineTakesOverEveryPointer) {
  LineBuffer buffer;
  Line* only = buffer.appendString("old");
  Line* fresh = buffer.replaceString(only, "new text");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(buffer.first, fresh);
  EXPECT_EQ(buffer.last, fresh);
  EXPECT_EQ(buffer.current, fresh);
  EXPECT_STREQ(fresh->text, "new text");

  fill(buffer, {"b", "c"});
  Line* middle = buffer.first->next;
  // current is moved off the first line by hand, so the replacement has to carry it over for a
  // line with neighbours on both sides.
  buffer.current = middle;
  Line* replaced = buffer.replaceString(middle, "B");
  EXPECT_EQ(buffer.current, replaced);
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"new text", "B", "c"}));
  EXPECT_EQ(buffer.lineNumberOf(replaced), 1);
  expectConsistent(buffer);
}

TEST(LineBufferTest, FailedAllocationLeavesBufferAsItWas) {
  LineBuffer buffer;
  fill(buffer, {"a", "b"});
  Line* a = buffer.first;
  {
    AllocationLimit limit(0);
    EXPECT_EQ(buffer.replaceString(a, "x"), nullptr);
    EXPECT_EQ(buffer.appendString("c"), nullptr);
    // "0" would sort before "a", so a half-done insertion would show in first, which is checked
    // after the block.
    EXPECT_EQ(buffer.insertSorted("0"), nullptr);
    EXPECT_EQ(buffer.insertLine(nullptr, a, "z", 2), nullptr);
  }
  EXPECT_EQ(buffer.first, a);
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(buffer.lineCount(), 2);
  expectConsistent(buffer);
  LineBuffer empty;
  {
    AllocationLimit limit(0);
    EXPECT_EQ(empty.appendString("a"), nullptr);
  }
  EXPECT_EQ(empty.first, nullptr);
  EXPECT_EQ(empty.current, nullptr);
}

TEST(LineBufferTest, DeleteMovesCurrentForwardElseBackward) {
  LineBuffer buffer;
  fill(buffer, {"a", "b", "c"});
  Line* b = buffer.first->next;
  buffer.current = b;
  // Deleting "b" moves current on to "c". "c" has no next line, so deleting it moves current back
  // to "a", and deleting that leaves null.
  EXPECT_EQ(buffer.deleteLine(b), 1);
  EXPECT_STREQ(buffer.current->text, "c");
  EXPECT_EQ(buffer.deleteLine(buffer.current), 1);
  EXPECT_STREQ(buffer.current->text, "a");
  EXPECT_EQ(buffer.last, buffer.first);
  EXPECT_EQ(buffer.deleteLine(buffer.first), 1);
  EXPECT_EQ(buffer.first, nullptr);
  EXPECT_EQ(buffer.last, nullptr);
  EXPECT_EQ(buffer.current, nullptr);
  EXPECT_EQ(buffer.deleteLine(nullptr), 0);
  EXPECT_EQ(buffer.lineCount(), 0);
}

TEST(LineBufferTest, StepLinesStopsAtTheEnds) {
  LineBuffer buffer;
  fill(buffer, {"0", "1", "2", "3", "4"});
  Line* line = buffer.last->prev;
  // stepLines moves the pointer passed to it and returns the steps really taken, with their sign:
  // from "3" only one of the five steps is possible.
  EXPECT_EQ(buffer.stepLines(line, 5), 1);
  EXPECT_EQ(line, buffer.last);
  line = buffer.first;
  EXPECT_EQ(buffer.stepLines(line, -3), 0);
  EXPECT_EQ(line, buffer.first);
  Line* none = nullptr;
  EXPECT_EQ(buffer.stepLines(none, 2), 0);
  int32_t count = 2;
  EXPECT_STREQ(buffer.lineAt(buffer.first, count)->text, "2");
  EXPECT_EQ(count, 2);
  // lineAt writes the steps taken back into count: from the last of five lines, -9 becomes -4.
  count = -9;
  EXPECT_EQ(buffer.lineAt(buffer.last, count), buffer.first);
  EXPECT_EQ(count, -4);
}

TEST(LineBufferTest, DistanceCountsForwardOnly) {
  LineBuffer buffer;
  fill(buffer, {"a", "b", "c"});
  // A null end stands for the place after the last line, so this counts all three lines. An end
  // that is not reached going forward gives -1.
  EXPECT_EQ(buffer.distance(buffer.first, nullptr), 3);
  EXPECT_EQ(buffer.distance(buffer.last, buffer.first), -1);
  EXPECT_EQ(buffer.distance(buffer.first, buffer.last), 2);
  EXPECT_EQ(buffer.distance(buffer.last, buffer.last), 0);
  EXPECT_EQ(buffer.distance(nullptr, nullptr), 0);
  EXPECT_EQ(buffer.distance(nullptr, buffer.first), -1);
  LineBuffer other;
  fill(other, {"x"});
  EXPECT_EQ(buffer.distance(buffer.first, other.first), -1);
  EXPECT_EQ(buffer.lineNumberOf(other.first), -1);
}

TEST(LineBufferTest, InsertSortedFoldsOnlyLettersAndKeepsArrivalOrder) {
  LineBuffer buffer;
  for (const char* text : {"beta", "Alpha", "alpha", "al", "_x", "alphA"}) buffer.insertSorted(text);
  // '_' (0x5F) sorts after the folded letters, a prefix before the longer text.
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"al", "Alpha", "alpha", "alphA", "beta", "_x"}));
  LineBuffer bytes;
  // Bytes compare as unsigned: 0xE9 is 233 and comes after 'z', while as a signed char it would be
  // negative and come first.
  for (const char* text : {"\xE9", "z", "\x01"}) bytes.insertSorted(text);
  EXPECT_EQ(lineTexts(bytes), (std::vector<std::string>{"\x01", "z", "\xE9"}));
}

TEST(LineBufferTest, ClearKeepsRecordSizeAndAllowsRefill) {
  LineBuffer buffer;
  fill(buffer, {"a", "b"});
  buffer.clear();
  EXPECT_EQ(buffer.first, nullptr);
  EXPECT_EQ(buffer.current, nullptr);
  EXPECT_EQ(buffer.lineCount(), 0);
  fill(buffer, {"c"});
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"c"}));
  EXPECT_EQ(buffer.lineNumberOf(buffer.first), 0);
}

// The string operations refuse a text whose size does not fit 16 bits rather
// than storing it without its terminator.
// A line longer than kCountedFrom carries its length whatever it holds, so
// that it is never measured by walking it; a shorter one only with a zero
// byte. A span replaced keeps the rest of the line's bytes.
TEST(LineBufferTest, LongLinesCarryTheirLength) {
  LineBuffer buffer;
  const std::string huge(70000, 'x');
  Line* line = buffer.appendString(huge.c_str());
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(isCounted(line));
  EXPECT_EQ(lineLength(line), 70000u);
  Line* shortLine = buffer.appendString(std::string(kCountedFrom, 'y').c_str());
  ASSERT_NE(shortLine, nullptr);
  EXPECT_FALSE(isCounted(shortLine));
  line = buffer.replaceSpan(line, 10, 69980, "ab", 2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line->text), std::string(10, 'x') + "ab" + std::string(10, 'x'));
  EXPECT_FALSE(isCounted(line));
  line = buffer.replaceSpan(line, 22, 0, huge.data(), 5000);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(isCounted(line));
  EXPECT_EQ(lineLength(line), 5022u);
  // Counted for its length alone, it is replaced by a string like any.
  line = buffer.replaceString(line, "short");
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "short");
}

// A long line is edited where it is, its allocation growing and moving:
// each edit of a table, at its start, middle and end, keeps the text the
// same as a copy edited alongside, the links, the ends and the numbers, also
// where the inserted bytes are the line's own. An allocation that fails
// leaves the line as it was.
TEST(LineBufferTest, LongLineEditedInPlaceKeepsTextLinksAndNumbers) {
  LineBuffer buffer;
  fill(buffer, {"before"});
  std::string model(9000, 'x');
  for (std::size_t i = 0; i < model.size(); i += 7) model[i] = static_cast<char>('a' + i % 26);
  Line* line = buffer.appendString(model.c_str());
  fill(buffer, {"after"});
  buffer.current = line;
  struct Edit {
    uint32_t offset;  // from the end where atEnd
    bool atEnd;
    uint32_t removed;
    std::string inserted;
  };
  const Edit edits[] = {
      {0, true, 0, "y"},
      {0, false, 0, "z"},
      {4500, false, 3, "middle"},
      {1, true, 1, ""},
      {0, true, 0, std::string(20000, 'g')},
      {0, false, 25000, "shrunk"},
      {0, true, 0, "tail"},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Edit& edit : edits) {
      auto length = static_cast<uint32_t>(model.size());
      uint32_t removed = std::min(edit.removed, length - 4097);
      uint32_t offset = edit.atEnd ? length - edit.offset : std::min(edit.offset, length - removed);
      SCOPED_TRACE(testing::Message() << "round " << round << " offset " << offset << " removed " << removed);
      line = buffer.replaceSpan(line, offset, removed, edit.inserted.data(),
                                static_cast<uint32_t>(edit.inserted.size()));
      ASSERT_NE(line, nullptr);
      model.replace(offset, removed, edit.inserted);
      ASSERT_EQ(std::string(line->text, lineLength(line)), model);
      ASSERT_EQ(line->text[model.size()], 0);
      expectConsistent(buffer);
      EXPECT_EQ(buffer.current, line);
      EXPECT_EQ(buffer.lineNumberOf(line), 1);
      EXPECT_EQ(buffer.lineWithNumber(1), line);
      EXPECT_EQ(lineEndOf(line), LineEnd::kLf);
    }
  }
  // Bytes of the line itself, put at its end.
  line = buffer.replaceSpan(line, static_cast<uint32_t>(model.size()), 0, line->text + 10, 2000);
  ASSERT_NE(line, nullptr);
  model += model.substr(10, 2000);
  EXPECT_EQ(std::string(line->text, lineLength(line)), model);
  {
    AllocationLimit limit(0);
    EXPECT_EQ(buffer.replaceSpan(line, 0, 0, "no", 2), nullptr);
  }
  EXPECT_EQ(std::string(line->text, lineLength(line)), model);
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"before", model, "after"}));
}

// Random edits anywhere in a text of thousands of lines: numbers, distances,
// long steps and lines by number always agree with walking the list.
TEST(LineBufferTest, LineNumbersAgreeWithTheListThroughRandomEdits) {
  LineBuffer buffer;
  std::vector<Line*> lines;  // the buffer's lines in order, kept alongside
  // The fixed seed gives the same edits on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int i = 0; i < 3000; ++i) lines.push_back(buffer.appendString("x"));
  auto check = [&] {
    ASSERT_EQ(buffer.lineCount(), static_cast<int32_t>(lines.size()));
    for (int probe = 0; probe < 20 && !lines.empty(); ++probe) {
      int32_t a = static_cast<int32_t>(random() % lines.size());
      int32_t b = static_cast<int32_t>(random() % lines.size());
      ASSERT_EQ(buffer.lineNumberOf(lines[a]), a);
      ASSERT_EQ(buffer.lineWithNumber(b), lines[b]);
      ASSERT_EQ(buffer.distance(lines[a], lines[b]), b >= a ? b - a : -1);
      ASSERT_EQ(buffer.distance(lines[a], nullptr), static_cast<int32_t>(lines.size()) - a);
      int32_t step = static_cast<int32_t>(random() % 2000) - 1000;
      Line* moved = lines[a];
      int32_t expected = std::clamp(a + step, 0, static_cast<int32_t>(lines.size()) - 1) - a;
      ASSERT_EQ(buffer.stepLines(moved, step), expected);
      ASSERT_EQ(moved, lines[a + expected]);
    }
    ASSERT_EQ(buffer.lineWithNumber(static_cast<int32_t>(lines.size())), nullptr);
  };
  // Integer division holds the edits within 200 neighbouring positions for 500 rounds, then moves
  // on by 397: rounds 0 to 499 edit positions 0 to 199, the next 500 start at 397.
  for (int round = 0; round < 4000; ++round) {
    int op = static_cast<int>(random() % 10);
    // Clustered positions make groups overflow and empty.
    std::size_t at = lines.empty() ? 0 : (round / 500 * 397 + random() % 200) % (lines.size() + 1);
    if (op < 5 || lines.empty()) {
      Line* prev = at == 0 ? nullptr : lines[at - 1];
      Line* next = at == lines.size() ? nullptr : lines[at];
      lines.insert(lines.begin() + static_cast<long>(at), buffer.insertLine(prev, next, "n", 2));
    } else if (op < 8) {
      // A position equal to the size is good for inserting only, so it is drawn back to the last
      // line. The first branch took the empty case, so there is one.
      if (at == lines.size()) --at;
      buffer.deleteLine(lines[at]);
      lines.erase(lines.begin() + static_cast<long>(at));
    } else {
      if (at == lines.size()) --at;
      // The replacement is a different Line, so the vector must take the returned pointer before
      // the next edit uses it.
      lines[at] = buffer.replaceString(lines[at], "r");
    }
    if (round % 50 == 0) check();
  }
  check();
  expectConsistent(buffer);
  // Emptying the buffer line by line and refilling it keeps the index sound.
  while (buffer.first != nullptr) buffer.deleteLine(buffer.first);
  EXPECT_EQ(buffer.lineCount(), 0);
  Line* again = buffer.appendString("again");
  EXPECT_EQ(buffer.lineNumberOf(again), 0);
}

}  // namespace
