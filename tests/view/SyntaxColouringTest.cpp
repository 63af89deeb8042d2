#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "syntax/SyntaxSet.h"
#include "view/SyntaxColouring.h"
#include "view/TextView.h"

namespace {

// Two kinds of region, which may be open at once.
const char kRules[] =
    "syntax t \"\\.t$\"\n"
    "color red start=\"/\\*\" end=\"\\*/\"\n"
    "color green start=\"<<\" end=\">>\"\n"
    "color blue \"x\"\n";

// The pieces lines are made of: plain ones, openers, both, and closers.
const char* const kPieces[] = {"x", "y", "", "/*", "<<", "/* >>", "x */ <<", "/* x */", "*/", ">>"};

class SyntaxColouringTest : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    rules.loadText("t.nanorc", kRules, sizeof kRules - 1);
    ASSERT_EQ(rules.failureCount(), 0);
    setSyntaxRules(&rules);
    syntax = rules.choose("a.t", nullptr, 0);
    ASSERT_NE(syntax, nullptr);
    ASSERT_TRUE(rules.prepare(*syntax, false));
  }
  void TearDown() override {
    setSyntaxRules(nullptr);
    ViewFixture::TearDown();
  }

  // Every line's start state as found from the text's first line, against
  // what the view finds, lines asked for in the order given.
  ::testing::AssertionResult statesTrue(TextView& view, const std::vector<int>& order) {
    std::vector<SyntaxState> expected;
    SyntaxState state = 0;
    std::vector<Line*> lines;
    for (Line* line = view.first; line != nullptr; line = line->next) {
      expected.push_back(state);
      lines.push_back(line);
      state = syntax->nextState(false, state, line->text, static_cast<int>(lineLength(line)));
    }
    for (int n : order) {
      size_t at = static_cast<size_t>(n) % lines.size();
      SyntaxState found = 0;
      if (!view.syntaxColouring.stateOf(view, lines[at], found))
        return ::testing::AssertionFailure() << "none";
      if (found != expected[at])
        return ::testing::AssertionFailure()
               << "line " << at << ": " << found << " where " << expected[at] << " is true";
    }
    return ::testing::AssertionSuccess();
  }

  // The view drawn from its top line as the syntax colours its lines from
  // their true states, cell by cell (the lines are short and plain).
  ::testing::AssertionResult drawnTrue(TextView& view) {
    SyntaxPalette palette;
    if (!syntax->paletteFor(kText, palette)) return ::testing::AssertionFailure() << "no palette";
    SyntaxState state = 0;
    for (Line* line = view.first; line != view.top; line = line->next)
      state = syntax->nextState(false, state, line->text, static_cast<int>(lineLength(line)));
    view.draw();
    int row = view.y1;
    for (Line* line = view.top; line != nullptr && row <= view.y2; line = line->next, ++row) {
      auto length = static_cast<int>(lineLength(line));
      std::vector<uint8_t> colours(static_cast<size_t>(length) + 1);
      state = syntax->highlightLine(palette, false, state, line->text, length, colours.data());
      for (int i = 0; i < length && view.x1 + i <= view.x2; ++i) {
        if (console.attributeAt(view.x1 + i, row) != colours[static_cast<size_t>(i)])
          return ::testing::AssertionFailure() << "row " << row << " cell " << i << " of \"" << line->text << '"';
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Edits, with states asked for in between, from the seed.
  void editAndCheck(unsigned seed) {
    std::mt19937 random(seed);
    // Regions open and close seldom, so that an edit's change runs further
    // than it is followed, and frontiers are made, met and passed: about one
    // line in a hundred holds a region's mark, and edits keep it so.
    auto plain = [&] { return kPieces[random() % 3]; };
    auto mark = [&] { return kPieces[3 + random() % 7]; };
    TextView view;
    for (int i = 0; i < 2000; ++i) view.appendString(random() % 100 == 0 ? mark() : plain());
    view.setBounds(0, 1, 19, 10);
    view.setColour(kText);
    view.reset();
    view.syntaxColouring.setSyntax(syntax);
    // Edits fall near a cursor that wanders, and now and then jumps, as a
    // user's do; the states asked for are those of the lines around it.
    int32_t cursor = 0;
    for (int round = 0; round < 600; ++round) {
      int32_t count = view.lineCount();
      cursor = random() % 20 == 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(count))
                                  : cursor + static_cast<int32_t>(random() % 61) - 30;
      cursor = std::clamp(cursor, 0, count - 1);
      for (int edit = 0; edit < 8; ++edit) {
        count = view.lineCount();
        int32_t at = std::clamp(cursor + static_cast<int32_t>(random() % 11) - 5, 0, count - 1);
        Line* line = view.lineWithNumber(at);
        bool marked = std::strchr(line->text, '*') != nullptr || std::strchr(line->text, '<') != nullptr ||
                      std::strchr(line->text, '>') != nullptr;
        uint32_t choice = random() % 100;
        const char* text = marked || choice >= 2 ? plain() : mark();
        auto length = static_cast<uint32_t>(std::strlen(text));
        if (count > 1 && (marked ? choice < 50 : choice >= 2 && choice < 30)) {
          view.deleteLine(line);
        } else if (!marked && choice >= 30 && choice < 60) {
          ASSERT_NE(view.insertLine(line, line->next, text, length + 1), nullptr);
        } else {
          ASSERT_NE(view.replaceSpan(line, 0, lineLength(line), text, length), nullptr);
        }
      }
      // A few states asked for, as the draws after the edits would; now and
      // then all of them, in an order of their own.
      std::vector<int> asked;
      for (int i = 0; i < 3; ++i) asked.push_back(std::max(0, cursor - 10 + static_cast<int>(random() % 20)));
      if (round % 50 == 0) {
        for (int i = 0; i < view.lineCount(); ++i) asked.push_back(static_cast<int>(random()));
      }
      ASSERT_TRUE(statesTrue(view, asked)) << "round " << round;
      // Drawn where the edits are, as the program draws after a key.
      if (round % 3 == 0) {
        view.goToLine(view.lineWithNumber(cursor), 0);
        ASSERT_TRUE(drawnTrue(view)) << "round " << round;
      }
    }
    std::vector<int> all;
    for (int i = 0; i < view.lineCount(); ++i) all.push_back(i);
    EXPECT_TRUE(statesTrue(view, all));
  }

  SyntaxSet rules;
  Syntax* syntax = nullptr;
};

// Edits anywhere (replacing, inserting and deleting lines), with states
// asked for here and there in between as draws ask for them, leave every
// state found as a scan from the start finds it.
TEST_F(SyntaxColouringTest, StatesStayTrueThroughEditsAnywhere) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    editAndCheck(seed);
    if (HasFailure()) return;
  }
}

}  // namespace
