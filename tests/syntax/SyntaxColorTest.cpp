/*
 * Tests the two steps that lead from a colour word in a rule file to a screen attribute.
 * parseSyntaxColor turns the word into PC colour numbers and a bold flag, or into a message, and
 * syntaxAttribute then combines such a colour with the attribute of the window it is shown in.
 */
#include <gtest/gtest.h>

#include <string>

#include "syntax/SyntaxColor.h"

namespace {

// A part that is not named stays kWindowColor: ",green" sets just the background. RGB values go to
// the closest PC colour, so #888 gives 7 (AA in each channel, 34 away) and not 8 (55, 51 away).
TEST(SyntaxColorTest, NamesAndRgbTakeTheNearestPcColour) {
  const struct {
    const char* word;
    int foreground;
    int background;
    bool bold;
  } cases[] = {
      {"red", 4, kWindowColor, false},
      {"yellow", 6, kWindowColor, false},  // the terminal's yellow is the PC's brown
      {"white", 7, kWindowColor, false},
      {"brightyellow", 14, kWindowColor, false},
      {"lightwhite", 15, kWindowColor, false},
      {"grey", 8, kWindowColor, false},
      {"gray", 8, kWindowColor, false},
      {"normal", kWindowColor, kWindowColor, false},
      {",green", kWindowColor, 2, false},
      {"brightwhite,yellow", 15, 6, false},
      {"bold,blue", 1, kWindowColor, true},
      {"italic,cyan", 3, kWindowColor, false},
      {"bold,italic,red,lightblue", 4, 9, true},
      {"orange", 6, kWindowColor, false},
      {"pink", 12, kWindowColor, false},
      {"lime", 10, kWindowColor, false},
      {"mint", 10, kWindowColor, false},
      {"lagoon", 3, kWindowColor, false},
      {"latte", 6, kWindowColor, false},
      {"crimson", 4, kWindowColor, false},
      {"sky", 9, kWindowColor, false},
      {"brick", 4, kWindowColor, false},
      {"#000", 0, kWindowColor, false},
      {"#fff", 15, kWindowColor, false},
      {"#48c", 9, kWindowColor, false},
      {"#0a4", 2, kWindowColor, false},
      {"#c44", 12, kWindowColor, false},
      {"#c08", 5, kWindowColor, false},
      {"#888", 7, kWindowColor, false},
  };
  for (const auto& c : cases) {
    SyntaxColor color;
    char message[80];
    // Stops at the first refused word, as there would be no colour to compare; the message tells
    // why.
    ASSERT_TRUE(parseSyntaxColor(c.word, color, message, sizeof message)) << c.word << ": " << message;
    EXPECT_EQ(color.foreground, c.foreground) << c.word;
    EXPECT_EQ(color.background, c.background) << c.word;
    EXPECT_EQ(color.bold, c.bold) << c.word;
  }
  // The message quotes the part that failed, so "red,blue,green" names green alone, while a word
  // with too many parts is quoted whole.
  const struct {
    const char* word;
    const char* message;
  } bad[] = {
      {"", "Missing color name"},
      {",", "Missing color name"},
      {"bold", "Color \"bold\" not understood"},
      {"lightpink", "Color \"lightpink\" not understood"},
      {"red,blue,green", "Color \"green\" not understood"},
      {"#12", "Color \"#12\" not understood"},
      {"#12g", "Color \"#12g\" not understood"},
      {"a,b,c,d,e", "Color \"a,b,c,d,e\" not understood"},
  };
  for (const auto& c : bad) {
    SyntaxColor color;
    char message[80];
    EXPECT_FALSE(parseSyntaxColor(c.word, color, message, sizeof message)) << c.word;
    EXPECT_STREQ(message, c.message) << c.word;
  }
}

// Bold adds 8 to the foreground: red 4 in window 0x17 becomes 12, hence 0x1C. Background 9 loses
// its top bit and becomes 1.
TEST(SyntaxColorTest, AttributesMeetTheWindowsColours) {
  const struct {
    SyntaxColor color;
    uint8_t window;
    // An int, so that -1 for an unreadable pair stays apart from every attribute byte.
    int attribute;
  } cases[] = {
      {{4, kWindowColor, false}, 0x17, 0x14},
      {{kWindowColor, kWindowColor, false}, 0x17, 0x17},
      {{kWindowColor, 2, false}, 0x1E, 0x2E},
      {{4, kWindowColor, true}, 0x17, 0x1C},
      {{kWindowColor, kWindowColor, true}, 0x17, 0x1F},
      // A bright background folds: the top bit is blink.
      {{15, 9, false}, 0x07, 0x1F},
      // Unreadable: the foreground is the background.
      {{1, kWindowColor, false}, 0x17, -1},
      {{7, kWindowColor, false}, 0x70, -1},
      {{0, 0, false}, 0x17, -1},
      {{8, 0, false}, 0x17, 0x08},
  };
  for (const auto& c : cases) {
    // The casts print numbers, since a uint8_t would be streamed as a character.
    EXPECT_EQ(syntaxAttribute(c.color, c.window), c.attribute)
        << int(c.color.foreground) << "," << int(c.color.background) << " in " << int(c.window);
  }
}

}  // namespace
