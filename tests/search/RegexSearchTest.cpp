#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/RegexSearch.h"

namespace {

struct Found {
  int start;
  int end;  // -1, -1: no match
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "[" << f.start << ", " << f.end << ")";
}

Found forwards(RegexSearch& regex, const char* text, int start) {
  int s = -1, e = -1;
  if (!regex.find(text, static_cast<int>(std::strlen(text)), start, s, e)) return {-1, -1};
  return {s, e};
}

Found backwards(RegexSearch& regex, const char* text, int limit) {
  int s = -1, e = -1;
  if (!regex.findLast(text, static_cast<int>(std::strlen(text)), limit, s, e)) return {-1, -1};
  return {s, e};
}

TEST(RegexSearchTest, FindsForwardsAndTheLastMatchBeforeALimit) {
  const struct {
    const char* pattern;
    bool caseSensitive;
    const char* text;
    int from;  // start forwards, limit backwards (-1: the whole text)
    Found forward;
    Found backward;
  } cases[] = {
      {"ab+", true, "xab abbb ab", 0, {1, 3}, {-1, -1}},
      {"ab+", true, "xab abbb ab", 3, {4, 8}, {1, 3}},
      {"ab+", true, "xab abbb ab", -1, {-1, -1}, {9, 11}},
      // The limit cuts the text: abbb up to 6 is abb, which ends there.
      {"ab+", true, "xab abbb ab", 6, {9, 11}, {4, 6}},
      {"AB", false, "xab", 0, {1, 3}, {-1, -1}},
      {"AB", true, "xab", 0, {-1, -1}, {-1, -1}},
      // ^ only at the line's start, $ only at its real end.
      {"^a", true, "aa", 1, {-1, -1}, {0, 1}},
      {"a$", true, "aaa", 0, {2, 3}, {-1, -1}},
      {"a$", true, "aaa", 2, {2, 3}, {-1, -1}},
      {"a$", true, "aaa", -1, {-1, -1}, {2, 3}},
      // Never an empty match.
      {"x*", true, "abxc", 0, {2, 3}, {-1, -1}},
      {"x*", true, "abc", -1, {-1, -1}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text + " from " + std::to_string(c.from));
    RegexSearch regex;
    ASSERT_TRUE(regex.prepare(c.pattern, c.caseSensitive)) << regex.error();
    if (c.from >= 0) {
      EXPECT_EQ(forwards(regex, c.text, c.from), c.forward);
    }
    if (c.from != 0) {
      EXPECT_EQ(backwards(regex, c.text, c.from), c.backward);
    }
  }
}

// For a UTF-8 text the expression works on characters: `.` takes all of é,
// case-blind matching and \w cover every script, and a stray byte matches
// nothing without failing the line. For a PC text the same bytes are
// characters of their own.
TEST(RegexSearchTest, AUtf8TextIsMatchedByCharacters) {
  const struct {
    const char* pattern;
    bool caseSensitive;
    bool utf8;
    const char* text;
    int from;  // start forwards, limit backwards (-1: the whole text)
    bool backward;
    Found found;
  } cases[] = {
      {"caf.", true, true, "café!", 0, false, {0, 5}},
      {"caf.", true, false, "café!", 0, false, {0, 4}},
      {"caf.!", true, false, "café!", 0, false, {-1, -1}},
      {"ÉTÉ", false, true, "un été", 0, false, {3, 8}},
      {"ÉTÉ", false, false, "un été", 0, false, {-1, -1}},
      {"Σ+", false, true, "xσς", 0, false, {1, 5}},
      {"\\w+", true, true, "«日本»", 0, false, {2, 8}},
      {"\\w+", true, false, "«日本»", 0, false, {-1, -1}},
      {"a.b", true, true, "a\377b aéb", 0, false, {4, 8}},  // past a stray byte
      {"b", true, true, "a\377b", 0, false, {2, 3}},
      {".", true, true, "日本", -1, true, {3, 6}},
      {"日.?", true, true, "日本日", 6, true, {0, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text + (c.utf8 ? " (UTF-8)" : " (PC)"));
    RegexSearch regex;
    ASSERT_TRUE(regex.prepare(c.pattern, c.caseSensitive, c.utf8)) << regex.error();
    EXPECT_EQ(c.backward ? backwards(regex, c.text, c.from) : forwards(regex, c.text, c.from), c.found);
    EXPECT_FALSE(regex.failed()) << regex.error();
  }
  // The same pattern is compiled again for the other set.
  RegexSearch regex;
  ASSERT_TRUE(regex.prepare("caf.", true, false));
  ASSERT_TRUE(regex.prepare("caf.", true, true));
  EXPECT_EQ(forwards(regex, "café", 0), (Found{0, 5}));
}

TEST(RegexSearchTest, AnInvalidPatternGivesTheLibrarysMessageAndOffset) {
  RegexSearch regex;
  EXPECT_FALSE(regex.prepare("a(b", true));
  EXPECT_STREQ(regex.error(), "missing closing parenthesis at offset 3");
  EXPECT_FALSE(regex.prepare("*a", true));
  EXPECT_STREQ(regex.error(), "quantifier does not follow a repeatable item at offset 0");
  // Nothing is found with it, and a valid pattern works again.
  EXPECT_EQ(forwards(regex, "aaa", 0), (Found{-1, -1}));
  EXPECT_TRUE(regex.prepare("a", true));
  EXPECT_EQ(forwards(regex, "ba", 0), (Found{1, 2}));
}

TEST(RegexSearchTest, AMatchThatCannotBeDecidedIsReportedNotFound) {
  RegexSearch regex;
  ASSERT_TRUE(regex.prepare("(a+)+$", true));
  std::string text(60, 'a');
  text += 'b';
  EXPECT_EQ(forwards(regex, text.c_str(), 0), (Found{-1, -1}));
  EXPECT_TRUE(regex.failed());
  EXPECT_STREQ(regex.error(), "Regular expression: match limit exceeded");
  ASSERT_TRUE(regex.prepare("(a+)+$", true));
  EXPECT_FALSE(regex.failed());
  EXPECT_EQ(forwards(regex, "xaa", 0), (Found{1, 3}));
}

TEST(RegexSearchTest, TheReplacementTakesTheGroupsOfTheLastMatch) {
  const struct {
    const char* pattern;
    const char* text;
    bool backward;
    const char* replacement;
    const char* expanded;  // null: too long for the buffer
  } cases[] = {
      {"(\\w+)=(\\w+)", "a=b c=d", false, "\\2=\\1", "b=a"},
      {"(\\w+)=(\\w+)", "a=b c=d", true, "\\2=\\1", "d=c"},
      {"(x)?y", "y", false, "[\\1][\\0]", "[][y]"},
      {"a", "a", false, "\\\\1 \\9 \\q\\", "\\1  \\q\\"},
      {"(a+)", "aaaaaaaaaa", false, "\\1\\1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement);
    RegexSearch regex;
    ASSERT_TRUE(regex.prepare(c.pattern, true));
    Found f = c.backward ? backwards(regex, c.text, -1) : forwards(regex, c.text, 0);
    ASSERT_NE(f.start, -1);
    char out[16];
    int length = regex.expand(c.replacement, c.text, out, sizeof out);
    if (c.expanded == nullptr) {
      EXPECT_EQ(length, -1);
    } else {
      EXPECT_EQ(std::string(out, length > 0 ? length : 0), c.expanded);
    }
  }
}

}  // namespace
