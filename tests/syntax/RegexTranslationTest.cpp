#include <gtest/gtest.h>

#include "syntax/RegexTranslation.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <string>

namespace {

TEST(RegexTranslationTest, WritesPcreOfTheSameMeaning) {
  const struct {
    const char* posix;
    const char* pcre;
  } cases[] = {
      {"abc", "abc"},
      {"a|b(c)*", "a|b(c)*"},
      {"\\<if\\>", "\\b(?=\\w)if\\b(?<=\\w)"},
      {"\\bx\\B", "\\bx\\B"},
      {"\\`x\\'", "\\Ax\\z"},
      {"\\w+\\s\\S\\W", "\\w+\\s\\S\\W"},
      // A backslash is literal in brackets, an escape outside them.
      {"[^\\]", "[^\\\\]"},
      {"[^'\\]", "[^\\'\\\\]"},
      {"\\.\\$\\\"", "\\.\\$\\\""},
      {"[]abc]", "[\\]abc]"},
      {"[^]]", "[^\\]]"},
      {"[a-]", "[a\\-]"},
      {"[-a]", "[\\-a]"},
      {"[[:alpha:]_]", "[[:alpha:]\\_]"},
      {"[[]", "[\\[]"},
      {"[[=a=][.-.]]", "[a\\-]"},
      // Escapes PCRE2 knows and POSIX does not stand for their letter.
      {"\\d\\n\\Q", "dnQ"},
      // A back reference keeps a digit after it apart.
      {"(a)\\10", "(a)\\g{1}0"},
      // Quantifiers with nothing to repeat, and braces that open no
      // interval, are literals.
      {"*a", "\\*a"},
      {"(*)", "(\\*)"},
      {"a|+", "a|\\+"},
      {"^*", "^\\*"},
      {"a{", "a\\{"},
      {"a{x}", "a\\{x\\}"},
      {"a{,3}", "a{0,3}"},
      {"a{2}", "a{2,2}"},
      {"a{2,}", "a{2,}"},
      // A quantifier after a quantifier repeats what was repeated, where
      // PCRE2 would make the first lazy or possessive.
      {"a*?", "(?:a*)?"},
      {"a+*", "(?:a+)*"},
      {"(ab)+?", "(?:(ab)+)?"},
      {"x[ab]*+", "x(?:[ab]*)+"},
      // A ) that closes nothing is literal.
      {"a)", "a\\)"},
      {"\t", "\\x09"},
  };
  for (const auto& c : cases) {
    std::string out;
    const char* error = nullptr;
    EXPECT_TRUE(translateRegex(c.posix, std::strlen(c.posix), out, &error)) << c.posix << ": " << error;
    EXPECT_EQ(out, c.pcre) << c.posix;
  }
}

TEST(RegexTranslationTest, RefusesWhatPosixRefuses) {
  const struct {
    const char* posix;
    const char* error;
  } cases[] = {
      {"[abc", "Unmatched [ or [^"},
      {"[]", "Unmatched [ or [^"},
      {"[^]", "Unmatched [ or [^"},
      {"[[:alpha:]", "Unmatched [ or [^"},
      {"[[:alpah:]]", "Invalid character class name"},
      {"[z-a]", "Invalid range end"},
      {"[a-[:digit:]]", "Invalid range end"},
      {"[[.ab.]]", "Invalid collation character"},
      {"(ab", "Unmatched ( or \\("},
      {"ab\\", "Trailing backslash"},
      {"a{3,2}", "Invalid content of \\{\\}"},
      {"a{99999}", "Invalid content of \\{\\}"},
  };
  for (const auto& c : cases) {
    std::string out;
    const char* error = nullptr;
    EXPECT_FALSE(translateRegex(c.posix, std::strlen(c.posix), out, &error)) << c.posix;
    EXPECT_STREQ(error, c.error) << c.posix;
  }
}

// The first match of the translation in text, as [start, end), or "none".
std::string firstMatch(const char* posix, const char* text) {
  std::string pattern;
  const char* error = nullptr;
  if (!translateRegex(posix, std::strlen(posix), pattern, &error)) return error;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &code, &offset, nullptr);
  if (re == nullptr) return "does not compile: " + pattern;
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  int result = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(text), std::strlen(text), 0, 0, data, nullptr);
  std::string found = "none";
  if (result >= 0) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    found = "[" + std::to_string(ovector[0]) + ", " + std::to_string(ovector[1]) + ")";
  }
  pcre2_match_data_free(data);
  pcre2_code_free(re);
  return found;
}

TEST(RegexTranslationTest, MatchesAsPosixDoes) {
  const struct {
    const char* posix;
    const char* text;
    const char* found;
  } cases[] = {
      // A word starts and ends only where a word character meets another.
      {"\\<in\\>", "int in", "[4, 6)"},
      {"\\<in", "xin int", "[4, 6)"},
      {"in\\>", "inside xin", "[8, 10)"},
      {"\\>", "  ", "none"},
      // Strings with escaped quotes, as C rules write them.
      {"\"([^\"\\]|\\\\.)*\"", "x = \"a\\\"b\" + 1", "[4, 10)"},
      {"'([^'\\]|\\\\.)'", "c = '\\\\'", "[4, 8)"},
      {"[^\\]$", "ab\\", "none"},
      {"[^\\]$", "a\\b", "[2, 3)"},
      {"[]]+", "a]]b", "[1, 3)"},
      {"[^]a]+", "]a]bc", "[3, 5)"},
      {"[[:upper:]][[:digit:]]+", "ab C12", "[3, 6)"},
      {"[.]", "a.b", "[1, 2)"},
      {"\\`a", "aa", "[0, 1)"},
      {"a\\'", "aa", "[1, 2)"},
      {"a**", "xaa", "[0, 0)"},
      // The difference that stays: PCRE2 takes the first alternative that
      // matches, where POSIX would take the longest, [0, 2).
      {"a|ab", "ab", "[0, 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(firstMatch(c.posix, c.text), c.found) << c.posix << " in " << c.text;
}

}  // namespace
