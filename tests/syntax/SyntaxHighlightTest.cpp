#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "syntax/SyntaxSet.h"

namespace {

// Grey on blue, as an edit window is.
constexpr uint8_t kWindow = 0x17;

// A few C rules in the way nano's own are written: later rules paint over
// earlier ones, and the preprocessor's continued lines and the block
// comment are each a region of their own, which can be open at once.
const char kRules[] =
    "syntax c \"\\.c$\"\n"
    "color green \"\\<(int|return)\\>\"\n"
    "color yellow \"\"([^\"\\]|\\\\.)*\"\"\n"
    "color brightcyan start=\"^[[:blank:]]*#[[:blank:]]*if\" end=\"(\\`|[^\\])$\"\n"
    "color brightblue \"//.*\"\n"
    "color brightblue start=\"/\\*\" end=\"\\*/\"\n";

// The attributes of a line as letters: . for the window's own colour, k
// (green) for keywords, s (brown) for strings, p (light cyan) for the
// preprocessor, c (light blue) for comments.
std::string letters(const std::vector<uint8_t>& attributes) {
  std::string out;
  for (uint8_t a : attributes) {
    switch (a) {
      case kWindow:
        out += '.';
        break;
      case 0x12:
        out += 'k';
        break;
      case 0x16:
        out += 's';
        break;
      case 0x1B:
        out += 'p';
        break;
      case 0x19:
        out += 'c';
        break;
      default:
        out += '?';
    }
  }
  return out;
}

struct Highlighter {
  SyntaxSet set;
  Syntax* syntax = nullptr;
  SyntaxPalette palette;

  explicit Highlighter(const char* rules, bool utf8 = false) {
    set.loadText("c.nanorc", rules, std::strlen(rules));
    syntax = set.find("c");
    EXPECT_NE(syntax, nullptr);
    if (syntax == nullptr) return;
    EXPECT_TRUE(set.prepare(*syntax, utf8));
    EXPECT_TRUE(syntax->paletteFor(kWindow, palette));
    EXPECT_EQ(set.takeFailure(), nullptr);
  }

  // Colours the lines in turn from an empty state; the letters of each,
  // and the state after each.
  std::vector<std::string> run(const std::vector<std::string>& lines,
                               std::vector<SyntaxState>* states = nullptr, bool utf8 = false) {
    std::vector<std::string> out;
    SyntaxState state = 0;
    for (const std::string& line : lines) {
      std::vector<uint8_t> attributes(line.size());
      int length = static_cast<int>(line.size());
      SyntaxState next = syntax->highlightLine(palette, utf8, state, line.data(), length, attributes.data());
      EXPECT_EQ(syntax->nextState(utf8, state, line.data(), length), next) << line;
      state = next;
      out.push_back(letters(attributes));
      if (states) states->push_back(state);
    }
    return out;
  }
};

TEST(SyntaxHighlightTest, ColoursCInFileOrderWithRegionsOverLines) {
  Highlighter c(kRules);
  std::vector<SyntaxState> states;
  std::vector<std::string> got = c.run(
      {
          "int a = \"x\\\"y\"; /* one",
          "two \"s\" */ return a;",
          "#if A && \\",
          "  B /* c */",
          "#if X /* a \\",
          "  b */",
          "return // int",
          "",
      },
      &states);
  std::vector<std::string> expected = {
      "kkk.....ssssss..cccccc",  // the escaped quote stays in the string
      "cccccccccc.kkkkkk...",    // the comment paints over the string in it
      "pppppppppp",              // continued: open to the next line
      "ppppccccccc",
      "ppppppcccccc",
      "cccccc",  // both regions close here
      "kkkkkk.cccccc",
      "",
  };
  EXPECT_EQ(got, expected);
  // Bit 0 is the preprocessor's region, bit 1 the comment's.
  EXPECT_EQ(states, (std::vector<SyntaxState>{2, 0, 1, 0, 3, 0, 0, 0}));
}

TEST(SyntaxHighlightTest, AnEndThatMatchesNothingKeepsTheRegionOpen) {
  // An end that can be empty closes at once; one that never matches leaves
  // every line after the start in the region.
  Highlighter c(
      "syntax c\n"
      "color green start=\"<\" end=\"x*\"\n"
      "color yellow start=\"\\[\" end=\"\\]\"\n");
  EXPECT_EQ(c.run({"a<b[c", "d", "e]f[]"}), (std::vector<std::string>{".k.ss", "s", "ss.ss"}));
}

TEST(SyntaxHighlightTest, ALineUpToTheLimitIsColouredWholeAndALongerOneByItsStartState) {
  Highlighter c(kRules);
  std::string atLimit(kSyntaxLineLimit, 'x');
  atLimit.replace(0, 2, "*/");
  std::string over = atLimit + "x";
  over.replace(over.size() - 3, 3, "int");
  std::vector<SyntaxState> states;
  std::vector<std::string> got = c.run({"/*", over, atLimit, over}, &states);
  EXPECT_EQ(got[1], std::string(over.size(), 'c'));
  EXPECT_EQ(got[2], "cc" + std::string(kSyntaxLineLimit - 2, '.'));
  // Past the limit a closed state colours nothing, not even the keyword.
  EXPECT_EQ(got[3], std::string(over.size(), '.'));
  EXPECT_EQ(states, (std::vector<SyntaxState>{2, 2, 0, 0}));
  // Up to the limit an expression backtracks through the whole line: a
  // string that fills it is coloured whole.
  std::string string = "\"" + std::string(kSyntaxLineLimit - 2, 'a') + "\"";
  EXPECT_EQ(c.run({string})[0], std::string(string.size(), 's'));
}

TEST(SyntaxHighlightTest, AColourEqualToTheBackgroundPaintsNothing) {
  // Blue on the blue window would hide the text: the string's colour shows
  // where the later blue rule would have painted.
  Highlighter c(
      "syntax c\n"
      "color yellow \"\\\"[^\\\"]*\\\"\"\n"
      "color blue \"b\"\n"
      "color normal \"n\"\n");
  EXPECT_EQ(c.run({"a\"bnb\"n"}), (std::vector<std::string>{".ss.ss."}));
}

TEST(SyntaxHighlightTest, UnicodeTextsMatchByCharacterAndPcTextsByByte) {
  const char* rules = "syntax c\ncolor green \"\\<[[:alpha:]]+\\>\"\n";
  Highlighter utf8(rules, true);
  EXPECT_EQ(utf8.run({"n\xC3\xA9"
                      "e x",
                      "a\xFF"
                      "b"},
                     nullptr, true),
            (std::vector<std::string>{"kkkk.k", "k.k"}));
  Highlighter bytes(rules, false);
  EXPECT_EQ(bytes.run({"n\xC3\xA9"
                       "e x"}),
            (std::vector<std::string>{"k..k.k"}));
}

TEST(SyntaxHighlightTest, AnUnpreparedSyntaxColoursNothing) {
  SyntaxSet set;
  set.loadText("c.nanorc", kRules, sizeof kRules - 1);
  Syntax* syntax = set.find("c");
  ASSERT_NE(syntax, nullptr);
  SyntaxPalette palette;
  ASSERT_TRUE(syntax->paletteFor(kWindow, palette));
  const char line[] = "int /*";
  std::vector<uint8_t> attributes(sizeof line - 1);
  EXPECT_EQ(syntax->highlightLine(palette, false, 2, line, 6, attributes.data()), SyntaxState{2});
  EXPECT_EQ(letters(attributes), "......");
}

}  // namespace
