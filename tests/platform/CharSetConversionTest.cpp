/*
 * Checks the conversion between UTF-8 and the PC character set in both directions, and the test
 * for plain ASCII. Two helpers provide the output buffer, call the converter and turn a negative
 * length into a readable marker, so that a refusal compares like any other string. Text converted
 * by the exact rule must survive a round trip, while the typed rule also accepts look-alikes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CharSetConversion.h"

namespace {

// The PC form, or "<lacks U+XXXX>".
std::string toPc(const std::string& text, PcConversion rule) {
  // A PC character is one byte and takes at least one in UTF-8, so the input's length is room
  // enough.
  std::string out(text.size(), '\0');
  uint32_t lacking = 0;
  long length = utf8ToPc(text.data(), text.size(), out.data(), rule, &lacking);
  if (length < 0) {
    char name[16];
    std::snprintf(name, sizeof name, "<lacks U+%04X>", lacking);
    return name;
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string toUtf8(const std::string& text, size_t capacity) {
  std::string out(capacity, '\0');
  long length = pcToUtf8(text.data(), text.size(), out.data(), capacity);
  if (length < 0) return "<too long>";
  out.resize(static_cast<size_t>(length));
  return out;
}

TEST(CharSetConversionTest, Utf8ToPcBetweenTextsIsExactAndTypingTakesLookAlikes) {
  const struct {
    const char* name;
    std::string utf8;
    std::string exact;
    std::string typed;
  } cases[] = {
      {"ASCII and controls", "a\tb\x01\x7f", "a\tb\x01\x7f", "a\tb\x01\x7f"},
      {"accents and box drawing", "caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90", "caf\x82 \xC9\xCD",
       "caf\x82 \xC9\xCD"},
      {"no-break space", "\xC2\xA0", "\xFF", "\xFF"},
      {"a control byte's glyph", "\xC2\xA7", "<lacks U+00A7>", "\x15"},
      {"a look-alike", "\xCE\xB2", "<lacks U+03B2>", "\xE1"},
      {"outside the set", "x\xE6\x97\xA5", "<lacks U+65E5>", "<lacks U+65E5>"},
      {"emoji", "\xF0\x9F\x98\x80", "<lacks U+1F600>", "<lacks U+1F600>"},
      {"stray bytes", "\x82z\xC3", "\x82z\xC3", "\x82z\xC3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toPc(c.utf8, PcConversion::kExact), c.exact);
    EXPECT_EQ(toPc(c.utf8, PcConversion::kTyped), c.typed);
  }
}

// Every PC byte goes to UTF-8 and back unchanged.
TEST(CharSetConversionTest, EveryPcByteComesBackExactly) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // No PC byte needs more than three bytes in UTF-8, so 768 hold all 256.
  std::string utf8 = toUtf8(all, 3 * all.size());
  EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128)) << "ASCII stays as it is";
  EXPECT_EQ(toPc(utf8, PcConversion::kExact), all);
}

TEST(CharSetConversionTest, PcToUtf8StopsAtItsRoom) {
  // Each glyph takes three bytes: six fit exactly, five fail rather than return the first glyph
  // alone.
  EXPECT_EQ(toUtf8("\xC9\xCD", 6), "\xE2\x95\x94\xE2\x95\x90");
  EXPECT_EQ(toUtf8("\xC9\xCD", 5), "<too long>");
  EXPECT_EQ(toUtf8("ab", 1), "<too long>");
}

TEST(CharSetConversionTest, AsciiCheckSeesAHighByteAnywhere) {
  std::string text(37, 'a');
  EXPECT_TRUE(isAsciiText(text.data(), text.size()));
  // Offsets 7 and 8 straddle an eight-byte boundary, 31 ends the fourth such block, and 36 is the
  // last byte of the five left over.
  for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{31}, size_t{36}}) {
    std::string marked = text;
    marked[at] = static_cast<char>(0x80);
    EXPECT_FALSE(isAsciiText(marked.data(), marked.size())) << "at " << at;
  }
}

}  // namespace
