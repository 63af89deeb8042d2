#pragma once

// A quick test that a stretch of memory holding many lines has no match of a
// search in any of them, so that a search can pass over the stretch without
// asking about its lines one by one. It keeps a literal that every match
// holds in its line: for a plain pattern the pattern, for wildcards the
// longest part between them, for a regular expression the longest run of
// plain characters that any match takes in a row (outside groups and
// classes, none optional). When case does not matter it is compared with a-z
// folded to A-Z; in a UTF-8 text it then holds only ASCII characters other
// than k and s, the only ones that characters outside ASCII fold to. Where
// no literal is certain (an alternation at the top, an option or an escape
// it does not know, a case-blind pattern of nothing else) the filter is off
// and every stretch may hold a match.
class MatchFilter {
 public:
  // For the pattern of a search with these rules, compared as findInLine
  // and RegexSearch compare.
  void prepare(const char* pattern, bool wildcards, bool regex, bool caseSensitive, bool utf8);
  bool active() const { return length > 0; }
  // false only when no text in [begin, end) holds the literal: then no line
  // whose text lies wholly inside holds a match. Always true while off.
  bool mayHold(const char* begin, const char* end) const;

 private:
  // A longer literal is cut to its first kLongest bytes, which every match
  // holds as well.
  static constexpr int kLongest = 64;
  unsigned char literal[kLongest] = {};  // folded to upper case with fold
  int length = 0;                        // 0: the filter is off
  int anchor = 0;                        // its least common byte, looked for first
  bool fold = false;
};
