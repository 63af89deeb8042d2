#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/CodePage437.h"

namespace {

std::string utf8Of(uint8_t character) {
  char out[3];
  int length = cp437ToUtf8(character, out);
  return std::string(out, length);
}

TEST(CodePage437Test, GlyphsAtTheBoundariesOfEachRange) {
  struct Case {
    uint8_t character;
    uint32_t codePoint;
  };
  const Case cases[] = {
      {0x00, 0x0020}, {0x01, 0x263A}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x1F, 0x25BC},
      {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7},
      {0x9E, 0x20A7}, {0x9F, 0x0192}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500},
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDA, 0x250C}, {0xDB, 0x2588}, {0xDF, 0x2580},
      {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xFB, 0x221A}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.character), c.codePoint) << "character 0x" << std::hex << int(c.character);
  }
}

// Every glyph except the blank 0x00 is its own code point, and maps back.
TEST(CodePage437Test, ReverseLookupUndoesTheTable) {
  std::set<uint32_t> seen;
  for (int c = 1; c < 256; ++c) {
    uint32_t cp = cp437ToUnicode(static_cast<uint8_t>(c));
    EXPECT_TRUE(seen.insert(cp).second) << "duplicate code point for 0x" << std::hex << c;
    EXPECT_EQ(unicodeToCp437(cp), c) << "character 0x" << std::hex << c;
  }
  EXPECT_EQ(unicodeToCp437(0x03B2), 0xE1);  // Greek beta typed for the sharp s
  EXPECT_EQ(unicodeToCp437(0x20AC), -1);    // the euro sign is not in the set
  EXPECT_EQ(unicodeToCp437(0x4E2D), -1);
  EXPECT_EQ(unicodeToCp437(0x1F600), -1);
}

TEST(CodePage437Test, Utf8Forms) {
  EXPECT_EQ(utf8Of(0x00), " ");
  EXPECT_EQ(utf8Of('A'), "A");
  EXPECT_EQ(utf8Of(0x81), "\xC3\xBC");      // u with diaeresis
  EXPECT_EQ(utf8Of(0xFF), "\xC2\xA0");      // no-break space
  EXPECT_EQ(utf8Of(0x01), "\xE2\x98\xBA");  // smiley
  EXPECT_EQ(utf8Of(0xC9), "\xE2\x95\x94");  // double top-left corner
  EXPECT_EQ(utf8Of(0x7F), "\xE2\x8C\x82");  // house
}

// The encoder must produce well-formed UTF-8 of the table's code point for
// every character, whatever its length.
TEST(CodePage437Test, Utf8DecodesBackToTheCodePoint) {
  for (int c = 0; c < 256; ++c) {
    std::string bytes = utf8Of(static_cast<uint8_t>(c));
    uint32_t cp = 0;
    auto b0 = static_cast<uint8_t>(bytes[0]);
    if (bytes.size() == 1) {
      cp = b0;
      EXPECT_LT(b0, 0x80);
    } else if (bytes.size() == 2) {
      cp = (b0 & 0x1Fu) << 6 | (static_cast<uint8_t>(bytes[1]) & 0x3Fu);
      EXPECT_EQ(b0 & 0xE0, 0xC0);
      EXPECT_GE(cp, 0x80u);
    } else {
      cp = (b0 & 0x0Fu) << 12 | (static_cast<uint8_t>(bytes[1]) & 0x3Fu) << 6 |
           (static_cast<uint8_t>(bytes[2]) & 0x3Fu);
      EXPECT_EQ(b0 & 0xF0, 0xE0);
      EXPECT_GE(cp, 0x800u);
    }
    EXPECT_EQ(cp, cp437ToUnicode(static_cast<uint8_t>(c))) << "character 0x" << std::hex << c;
  }
}

TEST(CodePage437Test, TextKeepsItsControlsAndConvertsTheUpperHalf) {
  const struct {
    std::string text;
    std::string utf8;
  } cases[] = {
      {"a\tb\x01\x7F", "a\tb\x01\x7F"},  // shown as symbols, but text stays text
      {"caf\x82", "caf\xC3\xA9"},
      {"\xB3\xFF", "\xE2\x94\x82\xC2\xA0"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "kept ";
    appendTextAsUtf8(c.text.data(), c.text.size(), out);
    EXPECT_EQ(out, "kept " + c.utf8) << c.text;
  }
}

}  // namespace
