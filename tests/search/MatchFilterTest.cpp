/*
 * Tests the filter that rules out a stretch of text before a search runs over it. The first test
 * takes fixed rows, prepares a filter from each pattern and its flags, and compares its answer for
 * one text with the expected one. The second makes patterns and lines at random, lets the real
 * search decide whether a line matches, and demands that the filter agrees to every line where it
 * does. Both ask through the same helper, and the filter must be prepared before it is asked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "search/MatchFilter.h"
#include "search/RegexSearch.h"
#include "search/SearchEngine.h"

namespace {

// The rows of the table fill these by position, in the order in which prepare() takes them after
// the pattern.
struct Rules {
  bool wildcards, regex, caseSensitive, utf8;
};

bool mayHold(const MatchFilter& filter, const std::string& text) {
  return filter.mayHold(text.data(), text.data() + text.size());
}

struct FilterCase {
  const char* pattern;
  Rules rules;
  const char* text;
  bool mayHold;
};

// What the filter keeps of a pattern shows in the stretches it passes over:
// one without the literal, and one with nothing but the literal.
TEST(MatchFilterTest, KeepsWhatEveryMatchHolds) {
  // Rows often come in pairs, one text with the kept literal and one without. For ab*cdef?gh the
  // parts are ab, cdef and gh, so "cdef" alone passes though it is no match, while "ab gh cde"
  // fails for want of the f. An empty text can hold no literal, so true there shows that the
  // filter keeps none.
  const FilterCase cases[] = {
      {"needle", {false, false, true, false}, "a needle.", true},
      {"needle", {false, false, true, false}, "a Needle.", false},
      {"needle", {false, false, false, false}, "a NEEDLE.", true},
      {"needle", {false, false, false, false}, "a needl", false},
      {"\x82t\x82", {false, false, false, false}, "\x82T\x82", true},
      {"\x82t\x82", {false, false, false, false}, "\x90T\x90", false},
      // Case-blind in UTF-8: no k, no s, nothing outside ASCII.
      {"hotel-desk", {false, false, false, true}, "HOTEL-DE", true},
      {"hotel-desk", {false, false, false, true}, "hotel de\xC5\xBF\xE2\x84\xAA", false},
      {"ask", {false, false, false, true}, "a\xC5\xBF\xE2\x84\xAA", true},
      {"h\xC3\xB4tel", {false, false, false, true}, "TEL", true},
      {"h\xC3\xB4tel", {false, false, false, true}, "te", false},
      {"h\xC3\xB4tel", {false, false, true, true}, "h\xC3\xB4te", false},
      // Wildcards: the longest part between them.
      {"ab*cdef?gh", {true, false, true, false}, "cdef", true},
      {"ab*cdef?gh", {true, false, true, false}, "ab gh cde", false},
      {"ab*cdef", {false, false, true, false}, "cdef", false},
      // Regular expressions: the longest run no part of which is optional.
      {"ne+dle-on-the-l[a-z]st-line", {false, true, true, false}, "edle-on-the-l", true},
      {"ne+dle-on-the-l[a-z]st-line", {false, true, true, false}, "needle on the last line", false},
      {"ne+dle-on-the-l[a-z]st-line", {false, true, false, false}, "EDLE-ON-THE-L", true},
      {"abc?de", {false, true, true, false}, "abde", true},
      {"abc?de", {false, true, true, false}, "bd", false},
      {"x\\.y+z", {false, true, true, false}, "x.y", true},
      {"x\\.y+z", {false, true, true, false}, "x-y", false},
      {"a{2}bcd", {false, true, true, false}, "bcd", true},
      {"a{2}bcd", {false, true, true, false}, "abc", false},
      {"(foo)+barbaz", {false, true, true, false}, "barbaz", true},
      {"[abc]]xyz", {false, true, true, false}, "xyz", true},
      {"[abc]]xyz", {false, true, true, false}, "]xy", false},
      {"[]a]bcd[[:alpha:]]ef", {false, true, true, false}, "bcd", true},
      {"[]a]bcd[[:alpha:]]ef", {false, true, true, false}, "b", false},
      {"\\dabc\\w+def", {false, true, true, false}, "abc", true},
      {"\\dabc\\w+def", {false, true, true, false}, "ab", false},
      // Nothing certain: the filter is off.
      {"abc|def", {false, true, true, false}, "", true},
      {"(?i)abc", {false, true, true, false}, "", true},
      {"ab\\x41cd", {false, true, true, false}, "", true},
      {"\\Qa|b\\E", {false, true, true, false}, "", true},
      {"*", {true, false, true, false}, "", true},
      {"sk", {false, false, false, true}, "", true},
  };
  for (const FilterCase& c : cases) {
    MatchFilter filter;
    filter.prepare(c.pattern, c.rules.wildcards, c.rules.regex, c.rules.caseSensitive, c.rules.utf8);
    EXPECT_EQ(mayHold(filter, c.text), c.mayHold) << c.pattern << " in \"" << c.text << '"';
  }
}

// The filter's one promise: a line that holds a match is never passed over.
// Patterns made at random from pieces that the reading of expressions has
// to tell apart, held against the searches themselves.
TEST(MatchFilterTest, NeverPassesOverALineThatHoldsAMatch) {
  // Some pieces are deliberately incomplete, such as an opening group without its end, so that
  // they change meaning with their neighbours.
  const char* pieces[] = {"a",    "b",    "-",     "k",     "S",      "\xC3\xA9", "\xC3\x89", ".",
                          "[ab]", "[^a]", "[]b]",  "[[:a]", "(a|b)",  "(b)",      "*",        "+",
                          "?",    "{2}",  "{,2}",  "{x",    "}",      "]",        "\\.",      "\\d",
                          "\\b",  "|",    "^",     "$",     "(?:a)",  "\\w+",     "a*?",      "b++",
                          "(a",   ")",    "[:b:]", "\\",    "(?#a)b", "x{1,2}+"};
  // Whole characters only, so each line is valid UTF-8. The long s and the Kelvin sign are here
  // because they fold to s and k, though their lengths in bytes differ.
  const char* letters[] = {"a",        "b",        "-", "k", "K", "s", "\xC5\xBF", "\xE2\x84\xAA",
                           "\xC3\xA9", "\xC3\x89", ".", "{", "}", "]", "2",        " ",
                           "x",        "A"};
  // A fixed seed gives the same patterns and lines on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  RegexSearch regex;
  int matched = 0;
  for (int round = 0; round < 4000; ++round) {
    Rules rules{pick(3) == 0, pick(2) == 0, pick(2) == 0, pick(2) == 0};
    // An expression search takes no wildcards, so the filter must not be told of them either.
    if (rules.regex) rules.wildcards = false;
    std::string pattern;
    for (int n = 1 + pick(6); n > 0; --n) pattern += pieces[pick(std::size(pieces))];
    // Random joins often fail to compile, "(a" alone for one; there is then no search to compare
    // with.
    if (rules.regex && !regex.prepare(pattern.c_str(), rules.caseSensitive, rules.utf8)) continue;
    MatchFilter filter;
    filter.prepare(pattern.c_str(), rules.wildcards, rules.regex, rules.caseSensitive, rules.utf8);
    for (int line = 0; line < 20; ++line) {
      std::string text;
      for (int n = pick(12); n > 0; --n) text += letters[pick(std::size(letters))];
      int start = 0;
      int end = 0;
      int length = static_cast<int>(text.size());
      bool found = rules.regex ? regex.find(text.c_str(), length, 0, start, end)
                               : findInLine(text.c_str(), pattern.c_str(), 0, rules.wildcards,
                                            rules.caseSensitive, start, end, length, rules.utf8);
      // A filter may let through a line without a match, so only lines with one are a test.
      if (!found) continue;
      ++matched;
      ASSERT_TRUE(mayHold(filter, text))
          << "pattern \"" << pattern << "\" line \"" << text << "\" rules " << rules.wildcards << rules.regex
          << rules.caseSensitive << rules.utf8;
    }
  }
  // Guards against passing emptily: if hardly any of the up to 80000 lines matched, the assertion
  // above would have proved little.
  EXPECT_GT(matched, 1000);
}

}  // namespace
