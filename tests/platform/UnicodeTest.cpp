#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "GraphemeBreakCases.h"
#include "platform/Unicode.h"

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The widths of the vector check of valid UTF-8, 0 for the walk form by
// form alone: each gives the same counts (where the processor has it; a
// narrower one runs otherwise).
constexpr int kCheckWidths[] = {32, 16, 0};
// As a destructor this also runs when a failing ASSERT returns from the test early, so a forced
// width does not leak into later tests.
struct CheckWidthReset {
  ~CheckWidthReset() { setUtf8CheckWidthForTests(-1); }
};

struct DetectionCase {
  const char* name;
  std::string bytes;
  CharSet expected;
};

TEST(UnicodeTest, DetectsTheCharacterSet) {
  // Each line holds 5 multi-byte forms in 22 bytes, which gives 327680 forms in about 1.4 MB.
  const std::string mega =
      repeat("caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n", 1 << 16);
  // ASCII alone decides nothing, and otherwise valid multi-byte forms are weighed against stray
  // bytes, with ten to one enough for UTF-8. ASCII has no weight: a megabyte of it with one stray
  // byte is 0 to 1 and so PC. A cut E2 82 is two stray bytes, so 20 accents before it are just
  // enough and a single one is not.
  const DetectionCase cases[] = {
      {"empty", "", CharSet::kUnset},
      {"ASCII with controls", "plain\ttext\r\n\x01\x7F", CharSet::kUnset},
      {"two-byte", "caf\xC3\xA9", CharSet::kUtf8},
      {"three- and four-byte", "\xE6\x97\xA5 \xF0\x9F\x98\x80 \xE2\x82\xAC", CharSet::kUtf8},
      {"PC box drawing", "\xC9\xCD\xCD\xBB\n\xBA  \xBA\n\xC8\xCD\xCD\xBC", CharSet::kPc},
      {"Latin-1 accents", "caf\xE9 na\xEFve gar\xE7on", CharSet::kPc},
      {"overlong two-byte", "\xC0\xAF", CharSet::kPc},
      {"overlong three-byte", "\xE0\x80\xAF", CharSet::kPc},
      {"surrogate", "\xED\xA0\x80", CharSet::kPc},
      {"past U+10FFFF", "\xF4\x90\x80\x80", CharSet::kPc},
      {"truncated at the end of a short text", "\xC3\xA9 \xE2\x82", CharSet::kPc},
      {"truncated at the end of a long one", repeat("\xC3\xA9", 20) + "\xE2\x82", CharSet::kUtf8},
      {"stray byte: ten to one", repeat("\xC3\xA9", 10) + "\xFF", CharSet::kUtf8},
      {"stray byte: nine to one", repeat("\xC3\xA9", 9) + "\xFF", CharSet::kPc},
      {"one bad byte after 1 MB of UTF-8", mega + "\x82", CharSet::kUtf8},
      {"one bad byte after 1 MB of ASCII", std::string(1 << 20, 'a') + "\x82", CharSet::kPc},
  };
  CheckWidthReset reset;
  for (int width : kCheckWidths) {
    setUtf8CheckWidthForTests(width);
    for (const auto& c : cases) {
      EXPECT_EQ(detectCharSet(c.bytes.data(), c.bytes.size()), c.expected) << c.name << ", width " << width;
    }
  }
}

// Pieces cut anywhere, inside a form too, give the counts of the whole.
TEST(UnicodeTest, TallyAcrossPiecesMatchesTheWhole) {
  const std::string bytes = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xE2\x82x\x80\xC3";
  // The longest form has four bytes, so these sizes run from splitting every form at every byte to
  // pieces longer than any form.
  for (size_t piece = 1; piece <= 5; ++piece) {
    CharSetTally tally;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      tally.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    // The C3 at the end could still be continued by another piece. Only finish settles it as
    // stray, so the counts are read afterwards.
    tally.finish();
    EXPECT_EQ(tally.multiByte, 3u) << "pieces of " << piece;
    // E2 82 (cut by x), the lone 80, and the C3 open at the end.
    EXPECT_EQ(tally.stray, 4u) << "pieces of " << piece;
  }
}

// Random texts of valid and broken forms, whole and in pieces, counted as a
// plain walk form by form counts them.
TEST(UnicodeTest, TallyCountsAsAWalkFormByForm) {
  const char* const forms[] = {"a", "\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x98\x80", "\xED\xA0\x80",
                               "\xC0\xAF", "\xE0\x80\xAF", "\x80", "\xFF", "\xE2\x82", "\xDF\xBF",
                               "\xF4\x8F\xBF\xBF", "\xF4\x90\x80", "\xE0\xA0\x80", "\xC2",
                               // ASCII runs long enough to be passed over
                               // whole, before and after every other form.
                               "the quick brown fox jumps over the lazy dog",
                               "\t0123456789012345678901234567890123456789012345678901234567890123456789"};
  // Sorts single forms with the tally itself, at whatever width is set at the time.
  auto valid = [](const std::string& text) {
    CharSetTally tally;
    tally.feed(text.data(), text.size());
    tally.finish();
    return tally.stray == 0;
  };
  CheckWidthReset reset;
  // A fixed seed makes a failing round come up again with the same text.
  std::mt19937 random(7);
  // Six rounds make a cycle: 0 to 2 take the three widths with valid forms only, 3 to 5 the same
  // widths with broken ones mixed in. Each pairing therefore gets 5000 texts.
  for (int round = 0; round < 30000; ++round) {
    setUtf8CheckWidthForTests(kCheckWidths[round % 3]);
    // Every other text of valid forms only, which the vector check counts
    // by itself.
    bool validOnly = round / 3 % 2 == 0;
    std::string text;
    // Between 0 and 23 forms are drawn, so empty texts occur too. In a valid-only round a broken
    // form is dropped, not replaced.
    for (int n = static_cast<int>(random() % 24); n > 0; --n) {
      std::string form = forms[random() % std::size(forms)];
      if (!validOnly || valid(form)) text += form;
    }
    // Counted on the joined text, not summed up per form, because neighbours can join: C2 followed
    // by a lone 80 is one valid form, not two stray bytes.
    uint64_t multiByte = 0, stray = 0;
    for (size_t at = 0; at < text.size();) {
      uint32_t codePoint;
      int length = decodeUtf8(text.data() + at, text.size() - at, codePoint);
      if (length > 1) ++multiByte;
      if (length <= 0) ++stray;
      // After a failure the walk moves on by one byte only, so a cut E2 82 counts as two stray
      // bytes and a valid form right behind it is still found.
      at += length > 0 ? static_cast<size_t>(length) : 1;
    }
    // An empty text would mean a remainder by zero. Otherwise the cut is 0 to size - 1, so the
    // first piece may be empty but the second is not.
    size_t cut = text.empty() ? 0 : random() % text.size();
    CharSetTally tally;
    tally.feed(text.data(), cut);
    tally.feed(text.data() + cut, text.size() - cut);
    tally.finish();
    ASSERT_EQ(tally.multiByte, multiByte) << round << ", width " << kCheckWidths[round % 3];
    ASSERT_EQ(tally.stray, stray) << round << ", width " << kCheckWidths[round % 3];
  }
}

TEST(UnicodeTest, DecodesAndEncodesEveryLength) {
  // The edges where the length changes are here: 0x7FF is the last of two bytes, 0x800 the first
  // of three, 0x10000 the first of four and 0x10FFFF the last of all.
  const uint32_t points[] = {0x41, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF};
  for (uint32_t point : points) {
    char bytes[4];
    int length = encodeUtf8(point, bytes);
    uint32_t decoded = 0;
    EXPECT_EQ(decodeUtf8(bytes, static_cast<size_t>(length), decoded), length) << std::hex << point;
    EXPECT_EQ(decoded, point);
    // One byte short must give -1, as for E2 82 without the AC of 0x20AC. A one-byte form is left
    // out since nothing would remain of it.
    if (length > 1) {
      EXPECT_EQ(decodeUtf8(bytes, static_cast<size_t>(length - 1), decoded), -1) << std::hex << point;
    }
  }
}

}  // namespace

// A long line is cut where a character ends: never inside a multi-byte
// form, between a letter and its marks or inside an emoji sequence.
TEST(UnicodeTest, CharacterCutEndsAPieceWhereACharacterEnds) {
  // 200 bytes of marks on one letter. With a limit of 50 no start of a character is near, so the
  // cut only keeps forms whole: 1 + 24 * 2 = 49.
  std::string marks;
  for (int i = 0; i < 100; ++i) marks += "\xCC\x81";
  // The bytes after the limit matter. With nine letters and a C3 before a limit of 10, an A9
  // behind it moves the cut back to 9, while a b leaves the C3 a stray character of its own and
  // the cut at 10.
  const struct {
    const char* name;
    std::string text;
    size_t limit;
    size_t cut;
  } cases[] = {
      {"short enough", "abc", 10, 3},
      {"ASCII at the limit", std::string(10, 'a') + "b", 10, 10},
      {"an accent across the limit", std::string(9, 'a') + "\xC3\xA9", 10, 9},
      {"a mark after the limit", std::string(9, 'a') + "e\xCC\x81", 10, 9},
      {"an emoji across the limit", std::string(8, 'a') + "\xF0\x9F\x98\x80", 10, 8},
      {"an emoji and its modifier", std::string(7, 'a') + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 10, 7},
      {"wide characters only", "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 10, 9},
      {"stray bytes are characters", std::string(9, 'a') + "\xFF\xFF", 10, 10},
      {"a form the limit leaves open", std::string(9, 'a') + "\xC3" + "b", 10, 10},
      {"a cluster longer than the look-back", "e" + marks, 50, 49},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(characterCut(c.text.data(), c.text.size(), c.limit), c.cut) << c.name;
  }
}

// One character as the screen shows it, through every shortcut the lookup
// takes and the tables where it cannot.
TEST(UnicodeTest, TextUnitsAreGraphemeClusters) {
  const struct {
    const char* name;
    std::string text;
    int length, width;
    uint32_t shown;
    bool marked;
  } cases[] = {
      {"ASCII", "ab", 1, 1, 'a', false},
      {"a letter and its mark, composed", "e\xCC\x81x", 3, 1, 0xE9, false},
      {"an accent before ASCII", "\xC3\xA9x", 2, 1, 0xE9, false},
      {"an accent before an accent", "\xC3\xA9\xC3\xA9", 2, 1, 0xE9, false},
      {"an accent with a mark", "\xC3\xA9\xCC\x81", 4, 1, 0xE9, false},
      {"a wide character before another", "\xE6\x97\xA5\xE6\x9C\xAC", 3, 2, 0x65E5, false},
      {"a dash", "\xE2\x80\x94 ", 3, 1, 0x2014, false},
      {"an emoji and its modifier", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 8, 4, 0x1F44D, false},
      {"Hangul jamo join", "\xE1\x84\x80\xE1\x85\xA1", 6, 2, 0xAC00, false},
      {"a joiner after a blank", " \xE2\x80\x8D", 4, 1, ' ', false},
      {"a C1 control", "\xC2\x85", 2, 1, 0xFFFD, true},
      {"a control before a mark", "\x01\xCC\x81", 1, 1, 1, false},
      {"DEL before a mark", "\x7F\xCC\x81", 1, 1, 0x7F, false},
      {"a mark without a base", "\xCC\x81", 2, 1, 0x25CC, false},
      {"a byte order mark", "\xEF\xBB\xBFx", 3, 0, 0xFEFF, false},
      {"a stray byte", "\xFF", 1, 1, 0, true},
      {"a surrogate", "\xED\xA0\x80", 1, 1, 0, true},
  };
  for (const auto& c : cases) {
    TextUnit unit = textUnitAt(c.text.data(), c.text.size());
    EXPECT_EQ(unit.length, c.length) << c.name;
    EXPECT_EQ(unit.width, c.width) << c.name;
    EXPECT_EQ(unit.shown, c.shown) << c.name;
    EXPECT_EQ(unit.marked, c.marked) << c.name;
  }
}

// The cells of a cluster are those terminals give it: its code points' cells
// added up, a spacing mark one, an emoji sequence by its kind (tmux's until
// a probe tells otherwise). What terminals draw at no agreed width is one
// marked placeholder; a cluster that composes to no one character goes to
// the terminal whole.
TEST(UnicodeTest, TextUnitsTakeTheCellsTerminalsGiveThem) {
  resetSequenceWidths();
  const struct {
    const char* name;
    std::string text;
    int length, width;
    bool sequence, marked;
  } cases[] = {
      {"Devanagari ki: a spacing vowel sign", "\xE0\xA4\x95\xE0\xA4\xBF", 6, 2, true, false},
      {"Devanagari s with a virama before te", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", 6, 1, true,
       false},
      {"Thai with a tone mark", "\xE0\xB8\xAA\xE0\xB8\xB1", 6, 1, true, false},
      {"E circumflex with a macron", "\xC3\x8A\xCC\x84", 4, 1, true, false},
      {"a flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 8, 2, true, false},
      {"a ZWJ family", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 18, 2,
       true, false},
      {"a keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", 7, 1, true, false},
      {"a heart with VS16", "\xE2\x9D\xA4\xEF\xB8\x8F", 6, 1, true, false},
      {"a Prepend character joins ASCII",
       "\xD8\x80"
       "a",
       3, 2, true, false},
      {"a mark at the start, on a circle", "\xCC\x81\xCC\x84", 4, 1, true, false},
      {"a zero-width space",
       "\xE2\x80\x8B"
       "a",
       3, 1, false, true},
      {"a word joiner", "\xE2\x81\xA0", 3, 1, false, true},
      {"a joiner without a base", "\xE2\x80\x8D", 3, 1, false, true},
      {"a tag", "\xF3\xA0\x80\x81", 4, 1, false, true},
      {"an unassigned code point", "\xCD\xB8", 2, 1, false, true},
      {"a noncharacter", "\xEF\xB7\x90", 3, 1, false, true},
      {"a lone Hangul vowel", "\xE1\x85\xA1", 3, 1, false, true},
      {"a lone Hangul final", "\xE1\x86\xA8", 3, 1, false, true},
  };
  for (const auto& c : cases) {
    TextUnit unit = textUnitAt(c.text.data(), c.text.size());
    EXPECT_EQ(unit.length, c.length) << c.name;
    EXPECT_EQ(unit.width, c.width) << c.name;
    EXPECT_EQ(unit.sequence, c.sequence) << c.name;
    EXPECT_EQ(unit.marked, c.marked) << c.name;
  }
}

// A probe's answer gives its kind of sequence the cells the terminal took,
// and a change of any width raises the generation.
TEST(UnicodeTest, ProbedWidthsChangeTheCellsOfTheirKind) {
  resetSequenceWidths();
  const std::string family = probeSequence(SequenceKind::kZwj);
  const std::string thumb = probeSequence(SequenceKind::kModifier);
  const std::string heart = probeSequence(SequenceKind::kPresentation);
  const std::string flag = probeSequence(SequenceKind::kFlag);
  auto cells = [](const std::string& text) { return textUnitAt(text.data(), text.size()).width; };
  uint32_t before = widthGeneration();
  EXPECT_FALSE(setProbedCells(SequenceKind::kZwj, 2));
  EXPECT_EQ(widthGeneration(), before);
  EXPECT_TRUE(setProbedCells(SequenceKind::kZwj, 6));
  EXPECT_TRUE(setProbedCells(SequenceKind::kModifier, 2));
  EXPECT_TRUE(setProbedCells(SequenceKind::kPresentation, 2));
  EXPECT_TRUE(setProbedCells(SequenceKind::kFlag, 1));
  EXPECT_NE(widthGeneration(), before);
  EXPECT_EQ(cells(family), 6);
  EXPECT_EQ(cells(thumb), 2);
  EXPECT_EQ(cells(heart), 2);
  EXPECT_EQ(cells(flag), 1);
  resetSequenceWidths();
  EXPECT_EQ(cells(family), 2);
  EXPECT_EQ(cells(thumb), 4);
  EXPECT_EQ(cells(heart), 1);
  EXPECT_EQ(cells(flag), 2);
}

TEST(UnicodeTest, FoldsCaseOneCodePointForOne) {
  // Where the full folding needs two code points, one still stands for one: 0x1E9E becomes 0xDF
  // rather than ss, and 0x130 stays as it is. 0x110041 lies past the last code point and comes
  // back unchanged, although its low 16 bits are those of 'A'.
  const struct {
    uint32_t codePoint, folded;
  } cases[] = {
      {'A', 'a'},     {'z', 'z'},         {'[', '['},       {0xC9, 0xE9},    // É
      {0xC4, 0xE4},   {0x3A3, 0x3C3},     {0x3C2, 0x3C3},   {0x3C3, 0x3C3},  // Σ ς σ
      {0x212A, 'k'},  {0x17F, 's'},       {0x1E9E, 0xDF},   {0xDF, 0xDF},    // K ſ ẞ ß
      {0x130, 0x130}, {0x10400, 0x10428}, {0x65E5, 0x65E5}, {0x110041, 0x110041},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(foldCase(c.codePoint), c.folded) << std::hex << c.codePoint;
  }
}

TEST(UnicodeTest, LettersAndDigitsOfEveryScript) {
  const uint32_t words[] = {'a', 'Z', '7', 0xE9, 0x3A3, 0x65E5, 0x0661 /* Arabic-Indic one */, 0x3042};
  // A combining mark (0x301) alone is no letter, nor is the underscore. 0x110000, the first value
  // past the last code point, must give false as well.
  const uint32_t others[] = {'_', ' ', '-', 0xA0, 0x2014, 0x3002, 0x301, 0x1F600, 0x110000};
  for (uint32_t c : words) EXPECT_TRUE(isLetterOrDigit(c)) << std::hex << c;
  for (uint32_t c : others) EXPECT_FALSE(isLetterOrDigit(c)) << std::hex << c;
}

// Unicode's own cases of grapheme cluster boundaries: a character as the
// cursor steps and Del cuts ends at every break a case gives and at no other
// place, and a long line is cut at the last break within the limit.
TEST(UnicodeTest, CharactersEndAtEveryBreakOfUnicodesTests) {
  std::string skipReason;
  std::vector<GraphemeBreakCase> cases = graphemeBreakCases(skipReason);
  if (cases.empty()) GTEST_SKIP() << skipReason;
  for (const GraphemeBreakCase& c : cases) {
    const std::string& text = c.text;
    std::vector<size_t> found{0};
    for (size_t at = 0; at < text.size();) {
      at += static_cast<size_t>(textUnitAt(text.data() + at, text.size() - at).length);
      found.push_back(at);
    }
    EXPECT_EQ(found, c.breaks) << c.line;
    // Every limit after the first break: the cases are far shorter than the
    // cut's look-back.
    for (size_t limit = c.breaks[1]; limit < text.size(); ++limit) {
      size_t last = 0;
      for (size_t at : c.breaks) {
        if (at <= limit) last = at;
      }
      EXPECT_EQ(characterCut(text.data(), text.size(), limit), last) << c.line << " cut at " << limit;
    }
  }
  EXPECT_GT(cases.size(), 400u);
}
