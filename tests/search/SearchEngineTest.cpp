#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "GraphemeBreakCases.h"
#include "search/SearchEngine.h"
#include "text/Line.h"

namespace {

struct FindCase {
  const char* text;
  const char* pattern;
  int start;
  int wildcards;
  int caseSensitive;
  int expectedStart;  // -1: no match
  int expectedEnd;
};

TEST(SearchEngineTest, FindInLine) {
  const FindCase cases[] = {
      {"aaab", "aab", 0, 0, 1, 1, 4},         // every start position is tried
      {"aBC", "Abc", 0, 0, 0, 0, 3},          // folded without case
      {"aBC", "Abc", 0, 0, 1, -1, 0},         // not with case
      {"\xe9t\xe9", "\xc9", 0, 0, 0, -1, 0},  // bytes of 128 and above are never folded
      {"x\xe9", "\xe9", 0, 0, 0, 1, 2},
      {"[a]", "{A}", 0, 0, 0, -1, 0},    // only letters fold
      {"abcabc", "abc", 1, 0, 1, 3, 6},  // a match before the start index is not found
      {"abcabc", "abc", 3, 0, 1, 3, 6},  // one exactly at the start index is
      {"ab", "abc", 0, 0, 1, -1, 0},     // the text ends inside the pattern
      {"abc", "", 0, 0, 1, -1, 0},       // an empty pattern never matches
      {"abc", "", 0, 1, 1, -1, 0},
      {"", "*", 0, 1, 1, -1, 0},          // a match never begins at the end
      {"abc", "c", 5, 0, 1, -1, 0},       // a start beyond the text
      {"xxabcbc", "a*c", 0, 1, 1, 2, 7},  // the star takes the longest run
      {"abc", "a?c", 0, 1, 1, 0, 3},
      {"hello world", "*", 3, 1, 1, 3, 11},  // only a star: start index to the end
      {"xAbC", "a?c", 0, 1, 0, 1, 4},
      {"xAbC", "a?c", 0, 1, 1, -1, 0},
      {"a*b", "a*b", 0, 0, 1, 0, 3},  // without wildcards a star is a star
      {"axb", "a*b", 0, 0, 1, -1, 0},
      {"abcd", "b?", 0, 1, 1, 1, 3},  // the match is a prefix of the rest of the line
      // Candidates of the first letter in both cases, in either order.
      {"zAxaB", "ab", 0, 0, 0, 3, 5},
      {"aXAb", "ab", 0, 0, 0, 2, 4},
      {"aXAb", "ab", 1, 0, 0, 2, 4},
      {"abAb", "Ab", 0, 0, 1, 2, 4},  // with case only the one case
      {"xxab", "ab", 0, 0, 1, 2, 4},  // a match that ends the line
      {"xxa", "ab", 0, 0, 0, -1, 0},  // a first letter too late for the rest
      // The search looks for the pattern's least common byte (here q, z, -
      // or the second e) first: still only whole matches, the leftmost,
      // none before the start index or running past the text's end.
      {"quaqueaque", "que", 0, 0, 0, 3, 6},
      {"QUE que", "que", 1, 0, 0, 4, 7},
      {"zz azz AZ", "az", 0, 0, 0, 3, 5},
      {"a-b a-c", "a-c", 0, 0, 1, 4, 7},
      {"-c", "a-c", 0, 0, 1, -1, 0},
      {"a-", "a-c", 0, 0, 1, -1, 0},
      {"eeee", "ee", 2, 0, 1, 2, 4},
  };
  for (const FindCase& c : cases) {
    int start = -7;
    int end = -7;
    int found = findInLine(c.text, c.pattern, c.start, c.wildcards, c.caseSensitive, start, end);
    SCOPED_TRACE(std::string("text '") + c.text + "' pattern '" + c.pattern + "' start " +
                 std::to_string(c.start) + " wildcards " + std::to_string(c.wildcards));
    if (c.expectedStart < 0) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(start, -7);
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(start, c.expectedStart);
      EXPECT_EQ(end, c.expectedEnd);
    }
  }
}

// The "start" column is the limit: the match must end at or before it.
TEST(SearchEngineTest, FindLastInLine) {
  const FindCase cases[] = {
      {"abcabc", "abc", -1, 0, 1, 3, 6},  // a negative limit: the whole text, last match
      {"abcabc", "abc", 5, 0, 1, 0, 3},   // one that runs past the limit is not found
      {"abcabc", "abc", 3, 0, 1, 0, 3},   // one that ends at the limit is
      {"abcabc", "abc", 2, 0, 1, -1, 0},
      {"aaaa", "aa", -1, 0, 1, 2, 4},  // the last start position, not
                                       // overlapping the end
      {"xAbC", "abc", -1, 0, 0, 1, 4},
      {"xAbC", "abc", -1, 0, 1, -1, 0},
      {"abc", "", -1, 0, 1, -1, 0},
      {"abc", "c", 9, 0, 1, 2, 3},          // a limit beyond the text is its end
      {"axbxc", "a*", 3, 1, 1, 0, 3},       // the star stops at the limit
      {"axbxc", "x?", -1, 1, 1, 3, 5},      // the last place a pattern matches
      {"hello world", "*", 4, 1, 1, 3, 4},  // a match never begins at the limit
  };
  for (const FindCase& c : cases) {
    int start = -7;
    int end = -7;
    int found = findLastInLine(c.text, c.pattern, c.start, c.wildcards, c.caseSensitive, start, end);
    SCOPED_TRACE(std::string("text '") + c.text + "' pattern '" + c.pattern + "' limit " +
                 std::to_string(c.start) + " wildcards " + std::to_string(c.wildcards));
    if (c.expectedStart < 0) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(start, -7);
    } else {
      EXPECT_EQ(found, 1);
      EXPECT_EQ(start, c.expectedStart);
      EXPECT_EQ(end, c.expectedEnd);
    }
  }
}

// A text given with its length goes on past a zero byte, which is a
// character no pattern byte equals but `?` and `*` take.
TEST(SearchEngineTest, SearchesGoPastAZeroByteOfATextWithALength) {
  const char text[] = "ab\0cab\0";
  const int length = 7;
  struct Case {
    const char* pattern;
    int wildcards;
    bool last;
    int start, end;
  } cases[] = {
      {"ab", 0, true, 4, 6},  {"ca", 0, false, 3, 5}, {"b?c", 1, false, 1, 4},
      {"c*", 1, false, 3, 7}, {"b?", 1, true, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    int start = -1;
    int end = -1;
    int found = c.last ? findLastInLine(text, c.pattern, -1, c.wildcards, 1, start, end, length)
                       : findInLine(text, c.pattern, 0, c.wildcards, 1, start, end, length);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
  int start = -1;
  int end = -1;
  EXPECT_FALSE(findInLine(text, "ca", 6, 0, 1, start, end, length));  // none after the start
  EXPECT_FALSE(findInLine(text, "b\x01", 0, 1, 1, start, end, length));
}

// In a UTF-8 text the search goes by characters: what the cursor steps
// over, so `?` takes a letter with its marks or a whole emoji sequence, and
// no match begins or ends inside one; without case, letters of every script
// fold, also where the two forms differ in length.
TEST(SearchEngineTest, Utf8TextsAreSearchedByCharacters) {
  const struct {
    const char* text;
    const char* pattern;
    int from;  // the start, or the limit when last
    bool last;
    int wildcards;
    int caseSensitive;
    int expectedStart;  // -1: no match
    int expectedEnd;
  } cases[] = {
      {"x CAFÉ", "café", 0, false, 0, 0, 2, 7},
      {"été", "ÉTÉ", 0, false, 0, 0, 0, 5},
      {"été", "ÉTÉ", 0, false, 0, 1, -1, 0},
      {"Bär", "BÄR", 0, false, 0, 0, 0, 4},
      {"ΟΔΟΣ", "οδος", 0, false, 0, 0, 0, 8},
      {"σς", "ΣΣ", 0, false, 0, 0, 0, 4},
      {"\u212Aelvin", "kelvin", 0, false, 0, 0, 0, 8},  // the Kelvin sign, 3 bytes, is k
      {"Straße", "STRAẞE", 0, false, 0, 0, 0, 7},       // ß, 2 bytes, is ẞ, 3
      {"miſs", "MISS", 0, false, 0, 0, 0, 5},           // the long s
      {"miſs", "SS", 0, false, 0, 0, 2, 5},
      {"é\251x", "\251X", 0, false, 0, 0, 2, 4},  // a stray byte after é, read backwards
      {"é\251x", "É\251X", 0, false, 0, 0, 0, 4},
      {"Ça va", "VA", 0, false, 0, 0, 4, 6},         // ASCII in accented text
      {"a日b", "a?b", 0, false, 1, 1, 0, 5},         // ? over three bytes
      {"ce\u0301d", "c?d", 0, false, 1, 1, 0, 5},    // over e and its accent
      {"x👩\u200D👧y", "x?y", 0, false, 1, 1, 0, 13},  // over an emoji sequence
      {"a\377b", "A?B", 0, false, 1, 0, 0, 3},       // a stray byte is one
      {"日本", "日*", 0, false, 1, 1, 0, 6},
      {"cafe\u0301", "cafe", 0, false, 0, 1, -1, 0},  // would end inside é
      {"cafe\u0301", "CAF?", 0, false, 1, 0, 0, 6},
      {"cafe\u0301!", "e?", 0, false, 1, 1, -1, 0},
      {"e\u0301", "\u0301", 0, false, 0, 1, -1, 0},  // would begin inside
      {"éé", "é", 1, false, 0, 1, 2, 4},             // a start inside one
      {"été été", "ÉTÉ", -1, true, 0, 0, 6, 11},
      {"a日b日", "日", 5, true, 0, 1, 1, 4},
      {"日本", "?", -1, true, 1, 1, 3, 6},
      {"日本語", "日*", 6, true, 1, 1, 0, 6},
      {"cafe\u0301 cafe", "CAFE", -1, true, 0, 0, 7, 11},
      {"cafe cafe\u0301", "CAFE", -1, true, 0, 0, 0, 4},
  };
  for (const auto& c : cases) {
    int start = -7;
    int end = -7;
    int found =
        c.last ? findLastInLine(c.text, c.pattern, c.from, c.wildcards, c.caseSensitive, start, end, -1, true)
               : findInLine(c.text, c.pattern, c.from, c.wildcards, c.caseSensitive, start, end, -1, true);
    SCOPED_TRACE(std::string("text '") + c.text + "' pattern '" + c.pattern + "'");
    EXPECT_EQ(found, c.expectedStart >= 0 ? 1 : 0);
    EXPECT_EQ(start, c.expectedStart >= 0 ? c.expectedStart : -7);
    if (c.expectedStart >= 0) {
      EXPECT_EQ(end, c.expectedEnd);
    }
  }
}

// The same bytes in a PC text are single characters, compared as bytes.
// Unicode's own cases of grapheme cluster boundaries: `?` takes the
// characters the breaks give, searched down and up, and a plain search
// finds no match that begins where no break is.
TEST(SearchEngineTest, MatchesBeginAndEndAtEveryBreakOfUnicodesTests) {
  std::string skipReason;
  std::vector<GraphemeBreakCase> cases = graphemeBreakCases(skipReason);
  if (cases.empty()) GTEST_SKIP() << skipReason;
  for (const GraphemeBreakCase& c : cases) {
    SCOPED_TRACE(c.line);
    const char* text = c.text.data();
    auto length = static_cast<int>(c.text.size());
    std::vector<size_t> down{0};
    int start = 0, end = 0;
    for (int from = 0; findInLine(text, "?", from, 1, 1, start, end, length, true); from = end) {
      EXPECT_EQ(static_cast<size_t>(start), down.back());
      down.push_back(static_cast<size_t>(end));
    }
    EXPECT_EQ(down, c.breaks) << "down";
    std::vector<size_t> up{c.breaks.back()};
    for (int limit = length; limit > 0 && findLastInLine(text, "?", limit, 1, 1, start, end, length, true);
         limit = start) {
      EXPECT_EQ(static_cast<size_t>(end), up.front());
      up.insert(up.begin(), static_cast<size_t>(start));
    }
    EXPECT_EQ(up, c.breaks) << "up";
    if (c.text.find('\0') != std::string::npos) continue;  // no pattern holds a zero byte
    for (size_t at = 1; at < c.text.size(); ++at) {
      bool isBreak = std::find(c.breaks.begin(), c.breaks.end(), at) != c.breaks.end();
      if (isBreak || (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) continue;
      bool found = findInLine(text, text + at, 0, 0, 1, start, end, length, true);
      EXPECT_FALSE(found && start == static_cast<int>(at)) << "a match from " << at;
    }
  }
}

TEST(SearchEngineTest, APcTextIsSearchedByBytes) {
  int start = -1;
  int end = -1;
  EXPECT_FALSE(findInLine("ce\u0301d", "c?d", 0, 1, 1, start, end));
  EXPECT_TRUE(findInLine("ce\u0301d", "c???d", 0, 1, 1, start, end));
  EXPECT_TRUE(findInLine("cafe\u0301", "cafe", 0, 0, 1, start, end));
  EXPECT_FALSE(findInLine("été", "ÉTÉ", 0, 0, 0, start, end));
}

// A pattern too long to be kept made is made for each line; when memory for
// it runs out the line holds no match, and nothing else goes wrong.
TEST(SearchEngineTest, ALongUtf8PatternIsFoundAndOneWithoutMemoryIsNot) {
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "É";
  std::string text = "x";
  for (int i = 0; i < 200; ++i) text += "é";
  int start = -1;
  int end = -1;
  EXPECT_TRUE(findInLine(text.c_str(), pattern.c_str(), 0, 0, 0, start, end, -1, true));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 401);
  FailingAllocator::failAllAfter(0);
  int found = findInLine(text.c_str(), pattern.c_str(), 0, 0, 0, start, end, -1, true);
  long failures = FailingAllocator::failures();
  FailingAllocator::reset();
  EXPECT_EQ(found, 0);
  EXPECT_GT(failures, 0);
}

TEST(SearchEngineTest, WildcardSearchOnAFullLineOfManyStarsEnds) {
  std::string line(100000, 'a');
  int start = 0;
  int end = 0;
  EXPECT_FALSE(findInLine(line.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", 0, 1, 1, start, end));
  EXPECT_TRUE(findInLine(line.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a", 0, 1, 1, start, end));
  EXPECT_EQ(end, static_cast<int>(100000));
}

TEST(SearchEngineTest, IsBlank) {
  EXPECT_TRUE(isBlank(nullptr));
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\n  \t"));
  EXPECT_FALSE(isBlank("  x "));
  EXPECT_FALSE(isBlank("\r"));
}

}  // namespace
