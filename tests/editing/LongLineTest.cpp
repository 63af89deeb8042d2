#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EditorFixture.h"
#include "PostedEvents.h"
#include "ScratchDirectory.h"
#include "files/FileServices.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "text/FileBuffer.h"

namespace {

// The biggest cases copy their line on every edit; under the sanitizers
// they would take minutes, and the 10 MB cases show the same there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBigCases = false;
#else
constexpr bool kBigCases = true;
#endif

class LongLineTest : public EditorFixture, public ScratchDirectory {
 protected:
  LongLineTest() { editor.lineLimit = kMaxLineLength; }

  // Loads the file's bytes into the editor; false when it did not load.
  bool loadFile(const std::string& bytes) {
    write("in", bytes);
    uint16_t fileMode = 0;
    FileTime stamp;
    editor.setBounds(0, 1, 39, 10);
    return editor.load(path("in").c_str(), fileMode, stamp) == ReadResult::kOk;
  }
  std::string saved() {
    FileTime stamp;
    EXPECT_EQ(editor.save(path("out").c_str(), 0x8180, stamp).result, SaveResult::kSaved);
    return read("out");
  }
};

// A line of `length` bytes: ASCII with, in a UTF-8 one, an e with an acute
// (two bytes) across each place a long line used to be cut, every 32,000
// bytes, and a zero byte in the middle when asked.
std::string longLine(std::size_t length, bool utf8, bool zero) {
  std::string line(length, 'a');
  for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<char>('a' + i % 26);
  if (utf8) {
    for (std::size_t cut = 32000; cut + 1 < length; cut += 32000) {
      line[cut - 1] = '\xC3';
      line[cut] = '\xA9';
    }
  }
  if (zero) line[length / 2 + 1] = '\0';
  return line;
}

// Every file with one long line loads it as one line, takes a character
// typed at its start, in its middle and at its end, and saves as the
// original with the three characters.
TEST_F(LongLineTest, ALongLineLoadsAsOneLineTakesEditsAndSavesByteForByte) {
  struct Case {
    std::size_t length;
    bool utf8;
    bool zero;
    const char* end;  // after the line; "" is a file without a final line end
  };
  std::vector<Case> cases = {
      {32001, false, false, ""},        {32001, true, false, "\n"}, {100000, true, false, "\r\n"},
      {100000, false, true, "\n"},      {100000, true, true, ""},   {10u << 20, true, false, "\n"},
      {10u << 20, false, true, "\r\n"},
  };
  if (kBigCases) cases.push_back({100u << 20, false, false, "\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.utf8 ? " UTF-8" : "") + (c.zero ? " with NUL" : "") +
                 " ending in " + std::to_string(std::strlen(c.end)));
    const std::string line = longLine(c.length, c.utf8, c.zero);
    const std::string file = line + c.end;
    ASSERT_TRUE(loadFile(file));
    ASSERT_EQ(editor.lineCount(), *c.end != 0 ? 2 : 1);
    ASSERT_EQ(lineLength(editor.first), c.length);
    EXPECT_EQ(lineEndOf(editor.first), std::strlen(c.end) == 2 ? LineEnd::kCrLf
                                       : *c.end != 0           ? LineEnd::kLf
                                                               : LineEnd::kNothing);
    // The middle, moved off a character's second byte.
    std::size_t middle = c.length / 2;
    if (static_cast<uint8_t>(line[middle]) >= 0x80 && (static_cast<uint8_t>(line[middle]) & 0xC0) == 0x80)
      --middle;
    editor.handleKey(kEnd);
    editor.handleKey(printableKey('E'));
    ASSERT_TRUE(editor.goToIndex(static_cast<int32_t>(middle)));
    editor.handleKey(printableKey('M'));
    editor.handleKey(kHome);
    editor.handleKey(printableKey('S'));
    std::string edited = "S" + line.substr(0, middle) + "M" + line.substr(middle) + "E" + c.end;
    EXPECT_TRUE(saved() == edited);
  }
}

// The columns a long line's checkpoints give are those of a walk from its
// start, through edits anywhere in it: tabs, wide characters, marks and
// characters made and split by the edit.
TEST_F(LongLineTest, ColumnsOfALongLineStayTrueThroughEdits) {
  std::mt19937 random(7);
  const char* pieces[] = {"a", "\t",      "\xC3\xA9", "e\xCC\x81", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                          " ", "\xCC\x81"};
  std::string text;
  while (text.size() < 300000) text += pieces[random() % std::size(pieces)];
  load({text});
  editor.charSet = CharSet::kUtf8;
  for (int edit = 0; edit < 60; ++edit) {
    Line* line = editor.first;
    auto length = static_cast<uint32_t>(lineLength(line));
    uint32_t offset = static_cast<uint32_t>(random() % length);
    uint32_t removed = static_cast<uint32_t>(random() % 3 == 0 ? random() % 9000 : random() % 4);
    if (removed > length - offset) removed = length - offset;
    std::string inserted;
    for (int k = static_cast<int>(random() % 5); k > 0; --k) inserted += pieces[random() % std::size(pieces)];
    if (edit % 10 == 0) inserted += std::string(20000, '\t');
    // Asked about first, so that the edit shifts checkpoints it has.
    editor.columnOfIndex(line, static_cast<int32_t>(length));
    line = editor.replaceSpan(line, offset, removed, inserted.data(), static_cast<uint32_t>(inserted.size()));
    ASSERT_NE(line, nullptr);
    const std::string now(line->text, lineLength(line));
    for (int probe = 0; probe < 20; ++probe) {
      auto index = static_cast<int32_t>(random() % (now.size() + 1));
      // A copy that is no line of the text is walked from its start.
      int64_t walked = editor.columnOfIndex(now.c_str(), index, static_cast<int32_t>(now.size()));
      ASSERT_EQ(editor.columnOfIndex(line, index), walked) << "edit " << edit << " index " << index;
      ASSERT_EQ(editor.indexAtColumn(line, walked),
                editor.indexAtColumn(now.c_str(), walked, static_cast<int32_t>(now.size())));
    }
  }
}

// A terminal's answer that changes how many cells a kind of emoji sequence
// takes makes every column checkpoint of before wrong: the columns follow
// the new widths at once.
TEST_F(LongLineTest, ColumnsFollowTheTerminalsAnswerAboutSequenceWidths) {
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators
  std::string text;
  while (text.size() < 100000) text += "ab" + flag;
  load({text});
  editor.charSet = CharSet::kUtf8;
  Line* line = editor.first;
  auto end = static_cast<int32_t>(lineLength(line));
  const int64_t flags = static_cast<int64_t>(text.size() / (2 + flag.size()));
  resetSequenceWidths();
  ASSERT_EQ(editor.columnOfIndex(line, end), flags * 4);
  ASSERT_TRUE(setProbedCells(SequenceKind::kFlag, 1));
  EXPECT_EQ(editor.columnOfIndex(line, end), flags * 3);
  EXPECT_EQ(editor.indexAtColumn(line, flags * 3 - 1), end - static_cast<int32_t>(flag.size()));
  resetSequenceWidths();
  EXPECT_EQ(editor.columnOfIndex(line, end), flags * 4);
}

// An edit of a long line costs the history its span: a thousand single
// characters typed into a 10 MB line, each its own step, keep less than
// 1 MB, and undoing them all gives the line back.
TEST_F(LongLineTest, EditsOfALongLineKeepOnlyTheirSpansInTheHistory) {
  const std::string line = longLine(10u << 20, false, false);
  ASSERT_TRUE(loadFile(line));
  editor.keepHistory();
  std::size_t before = editor.undoHistory.bytesHeld();
  for (int k = 0; k < 1000; ++k) {
    // A move between keys makes each its own step.
    ASSERT_TRUE(editor.goToIndex(static_cast<int32_t>((k * 10007) % line.size())));
    editor.handleKey(k % 2 == 0 ? printableKey('x') : kDel);
  }
  EXPECT_LT(editor.undoHistory.bytesHeld() - before, std::size_t{1} << 20);
  int steps = 0;
  while (editor.undoChange()) ++steps;
  EXPECT_EQ(steps, 1000);
  EXPECT_TRUE(std::string(editor.first->text, lineLength(editor.first)) == line);
  ASSERT_TRUE(editor.redoChange());
  EXPECT_EQ(lineLength(editor.first), line.size() + 1);
}

// A run of typing on one line is one step of one span, and so is a run of
// Backspace, which widens its span to the left; undone, each gives back
// the bytes it took.
TEST_F(LongLineTest, ARunOfTypingIsOneSpan) {
  const std::string line = longLine(200000, true, false);
  load({line});
  editor.charSet = CharSet::kUtf8;
  editor.keepHistory();
  ASSERT_TRUE(editor.goToIndex(100000));
  std::size_t before = editor.undoHistory.bytesHeld();
  for (char c : std::string("typed")) editor.handleKey(printableKey(static_cast<uint8_t>(c)));
  for (int k = 0; k < 8; ++k) editor.handleKey(kBackspace);
  EXPECT_LT(editor.undoHistory.bytesHeld() - before, 1024u);
  std::string now(editor.first->text, lineLength(editor.first));
  EXPECT_TRUE(now == line.substr(0, 99997) + line.substr(100000));
  ASSERT_TRUE(editor.undoChange());
  EXPECT_TRUE(std::string(editor.first->text, lineLength(editor.first)) ==
              line.substr(0, 100000) + "typed" + line.substr(100000));
  ASSERT_TRUE(editor.undoChange());
  EXPECT_TRUE(std::string(editor.first->text, lineLength(editor.first)) == line);
  EXPECT_FALSE(editor.undoChange());
  ASSERT_TRUE(editor.redoChange());
  ASSERT_TRUE(editor.redoChange());
  EXPECT_TRUE(std::string(editor.first->text, lineLength(editor.first)) == now);
}

// At the limit a line takes nothing more, and says so: a typed character,
// a join, a paste; a field keeps to its own limit without a word.
TEST_F(LongLineTest, AnEditPastTheLimitSaysLineTooLong) {
  editor.lineLimit = kTestLineLimit;
  const std::string full(kTestLineLimit, 'a');
  const struct {
    const char* name;
    Text before;
    Spot at;
    uint16_t key;
  } cases[] = {
      {"typing", {full}, {0, 3}, printableKey('x')},
      {"typing beyond the end", {full}, {0, kTestLineLimit + 2}, printableKey('x')},
      {"Del joining", {full.substr(1), "bc"}, {0, kTestLineLimit - 1}, kDel},
      {"Backspace joining", {full.substr(1), "bc"}, {1, 0}, kBackspace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drainQueue();
    load(c.before, c.at);
    editor.handleKey(c.key);
    EXPECT_EQ(text(), c.before);
    EXPECT_EQ(drainQueue(), std::vector<Posted>({posted(evError, 0, kLineTooLongShort)}));
  }
  load({"a"});
  const std::string pasted = full + "b";
  EXPECT_FALSE(editor.insertText(pasted.data(), pasted.size()));
  EXPECT_EQ(text(), Text({"a"}));
  EXPECT_EQ(drainQueue(), std::vector<Posted>({posted(evError, 0, kBlockTooLongMessage)}));
}

}  // namespace
