#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "screen/Screen.h"
#include "windows/KeyHelp.h"
#include "windows/StatusLine.h"

namespace {

class StatusLineTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    statusLine.reset();
  }

  // One letter per cell of the status row for its attribute: . base 0x70, r bar
  // highlight, w tilde highlight, b ampersand highlight, ? anything else.
  std::string attributes(int row = statusRow()) {
    std::string letters;
    for (int column = 0; column < screenWidth(); ++column) {
      switch (console.attributeAt(column, row)) {
        case 0x70:
          letters += '.';
          break;
        case 0x74:
          letters += 'r';
          break;
        case 0x1F:
          letters += 'w';
          break;
        case 0x71:
          letters += 'b';
          break;
        default:
          letters += '?';
          break;
      }
    }
    while (!letters.empty() && letters.back() == '.') letters.pop_back();
    return letters;
  }

  std::string shown(int row = statusRow()) {
    std::string text = console.rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

TEST_F(StatusLineTest, MarkersSwitchTheirHighlightsAndAreNotShown) {
  const struct {
    const char* text;
    const char* characters;
    const char* attributes;
  } cases[] = {
      {"|Alt-X| Exit |F10| Menu", "Alt-X Exit F10 Menu", "rrrrr......rrr"},
      {"~PRESS ANY KEY TO CONTINUE~", "PRESS ANY KEY TO CONTINUE", "wwwwwwwwwwwwwwwwwwwwwwwww"},
      {"a&b&c", "abc", ".b"},
      // Switching one off returns to the base, not to another still on.
      {"|a~b|c~d", "abcd", "rw"},
      // Unpaired: on to the end.
      {"x|yz", "xyz", ".rr"},
  };
  for (const auto& c : cases) {
    clearRect(0, statusRow(), rightColumn(), statusRow(), 0, 0x70);
    int count = printMarked(0, statusRow(), c.text, 0x70);
    EXPECT_EQ(count, static_cast<int>(std::string(c.characters).size())) << c.text;
    EXPECT_EQ(shown(), c.characters) << c.text;
    EXPECT_EQ(attributes(), c.attributes) << c.text;
  }
}

TEST_F(StatusLineTest, SetStatusTextReplacesTheWholeRow) {
  setStatusText("a long first text that fills much of the row");
  setStatusText("|F1| Help");
  EXPECT_EQ(shown(), "F1 Help");
  EXPECT_EQ(attributes(), "rr");
  EXPECT_EQ(console.attributeAt(rightColumn(), statusRow()), 0x70);
}

TEST_F(StatusLineTest, PushAndPopComeBackInOrderAndRefuseBeyondTheStack) {
  setStatusText("base");
  EXPECT_TRUE(pushStatus("A"));
  EXPECT_TRUE(pushStatus("B"));
  EXPECT_EQ(shown(), "B");
  EXPECT_TRUE(popStatus());
  EXPECT_EQ(shown(), "A");
  EXPECT_TRUE(popStatus());
  EXPECT_EQ(shown(), "base");
  EXPECT_EQ(statusLine.text, std::string("base"));
  // Unpaired pop: refused, the line is left alone.
  EXPECT_FALSE(popStatus());
  EXPECT_EQ(shown(), "base");

  for (int i = 0; i < kStatusStackSize; ++i) ASSERT_TRUE(pushStatus("deep")) << i;
  EXPECT_EQ(statusLine.depth, 20);
  EXPECT_FALSE(pushStatus("too deep"));
  EXPECT_EQ(shown(), "deep");
  EXPECT_EQ(statusLine.depth, 20);
  for (int i = 0; i < kStatusStackSize; ++i) ASSERT_TRUE(popStatus()) << i;
  EXPECT_EQ(shown(), "base");
}

TEST_F(StatusLineTest, PoppingBackToBeforeTheFirstTextLeavesTheRowBlank) {
  EXPECT_TRUE(pushStatus("A"));
  EXPECT_TRUE(popStatus());
  EXPECT_EQ(statusLine.text, nullptr);
  EXPECT_EQ(shown(), "");
}

TEST_F(StatusLineTest, AMessageCoversTheHintUntilTheLineChangesOrItIsCleared) {
  setStatusText("base");
  pushStatus("|F1| Hint");
  showStatusMessage("~Too big~");
  EXPECT_EQ(shown(), "Too big");
  EXPECT_EQ(attributes(), "wwwwwww");
  EXPECT_EQ(statusLine.text, std::string("|F1| Hint")) << "the hints stay as they were";
  clearStatusMessage();
  EXPECT_EQ(shown(), "F1 Hint");

  // A push and its pop: the pushed hint, then the hint the message covered.
  showStatusMessage("message");
  pushStatus("menu");
  EXPECT_EQ(shown(), "menu");
  popStatus();
  EXPECT_EQ(shown(), "F1 Hint");
  // Gone with the push: clearing draws nothing over what is shown now.
  printMarked(0, statusRow(), "drawn by hand", 0x70);
  clearStatusMessage();
  EXPECT_EQ(shown(), "drawn by hand");
  popStatus();
  EXPECT_EQ(shown(), "base");
}

}  // namespace

// Past 80 columns a hint's wide-screen keys follow it, a blank apart, each
// only where it fits whole; at 80 they are not there, and the help's copy of
// the hint never has them.
TEST_F(StatusLineTest, WideScreenKeysFollowTheHintWhereEachFitsWhole) {
  const std::string head = "A" + std::string(77, 'a');
  const std::string hint = "|A|" + head.substr(1) + "\t|F1| Help\t|Alt-X| Exit";
  // 78 cells of hint, then " F1 Help" (8 cells) and " Alt-X Exit" (11).
  const struct {
    int columns;
    std::string shownText;
  } cases[] = {{80, head},
               {85, head},
               {86, head + " F1 Help"},
               {96, head + " F1 Help"},
               {97, head + " F1 Help Alt-X Exit"},
               {200, head + " F1 Help Alt-X Exit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    console.resizeScreen(c.columns, 25);
    screenResized();
    ASSERT_EQ(screenWidth(), c.columns);
    setStatusText(hint.c_str());
    EXPECT_EQ(shown(), c.shownText);
  }
  std::vector<std::string> lines;
  layOutHelp(
      kHelpDesktop, "|A| b\t|F1| Help", 76,
      [](void* data, const char* text) {
        static_cast<std::vector<std::string>*>(data)->push_back(text);
        return true;
      },
      &lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "A b");
}
