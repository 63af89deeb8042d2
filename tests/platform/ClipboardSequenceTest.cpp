/*
 * Checks that text is appended as an OSC 52 clipboard sequence in Base64, and that the sequence's
 * length follows from the text's size alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ClipboardSequence.h"

namespace {

TEST(ClipboardSequenceTest, TextGoesOutInBase64WithItsLengthKnownBeforehand) {
  const struct {
    std::string text;
    std::string payload;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"one\ntwo", "b25lCnR3bw=="},
      {"caf\xC3\xA9 \xE2\x94\x82", "Y2Fmw6kg4pSC"},
      {std::string("\0\xFF\xFE", 3), "AP/+"},  // every bit of every byte
  };
  for (const auto& c : cases) {
    std::string out = "before";
    appendClipboardSequence(c.text, out);
    EXPECT_EQ(out, "before\x1b]52;c;" + c.payload + "\x1b\\") << c.text;
    // The 6 is the length of "before"; for "a" the sequence has 7 + 4 + 2 = 13 bytes.
    EXPECT_EQ(clipboardSequenceLength(c.text.size()), out.size() - 6) << c.text;
  }
}

}  // namespace
