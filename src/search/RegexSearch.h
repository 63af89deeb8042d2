#pragma once

#include <cstdint>

// The groups a match remembers for the replacement: \0 (the whole match)
// to \9.
constexpr int kRegexGroups = 10;

// One regular expression (Perl syntax) compiled for line searches, kept
// compiled while its text, case rule and character rule stay the same, with
// the groups of its last match. For a PC text it works on bytes as they
// are; for a UTF-8 text on characters: `.` and classes take a whole code
// point, case-blind matching and \w, \d, \b cover every script, and a
// stray byte in the text matches nothing (not even `.`) without making the
// line fail. A match is never empty: an expression that
// can match nothing (x*) finds only the places where it matches something.
class RegexSearch {
 public:
  RegexSearch() = default;
  ~RegexSearch();
  RegexSearch(const RegexSearch&) = delete;
  RegexSearch& operator=(const RegexSearch&) = delete;

  // Compiles the pattern unless it is the one compiled last with the same
  // rules; utf8 for a UTF-8 text, whose pattern is UTF-8 too. false when it
  // is no valid expression (or memory ran out); error() then tells why, with
  // the offset in the pattern where the library stopped.
  // Also forgets that a match failed.
  bool prepare(const char* pattern, bool caseSensitive, bool utf8 = false);
  const char* error() const { return message; }
  // Whether a match since prepare could not be decided (the library's limit
  // of work or memory was reached); error() then says which. Such a line
  // counts as holding no match.
  bool failed() const { return matchFailed; }

  // The first match that begins at or after start in text[0, length); true
  // with [matchStart, matchEnd) and the groups set. ^ matches only at 0,
  // $ only at length.
  bool find(const char* text, int length, int start, int& matchStart, int& matchEnd);
  // The match that begins last among those lying wholly before limit (a
  // negative limit: the whole text); $ matches at limit only when it is the
  // text's end.
  bool findLast(const char* text, int length, int limit, int& matchStart, int& matchEnd);

  // The replacement for the last match in text (the line it was found in,
  // unchanged since): \0 to \9 stand for the groups (a group that took part
  // in no match is empty), \\ for one backslash; any other character, a
  // backslash before one included, stands for itself. Written to out with a
  // terminator; the length, or -1 when it does not fit in capacity - 1.
  int expand(const char* replacement, const char* text, char* out, int capacity) const;

 private:
  bool match(const char* text, int length, int start, uint32_t options);
  // Where the character after the one at index begins (bytes for a PC
  // text).
  int nextStart(const char* text, int length, int index) const;

  void* code = nullptr;       // pcre2_code_8, or null
  void* matchData = nullptr;  // pcre2_match_data_8 for code
  // The pattern of code; empty when it was too long to keep, so that it is
  // compiled again each time.
  char compiled[256] = {};
  bool compiledCaseSensitive = true;
  bool compiledUtf8 = false;
  char message[160] = {};
  bool matchFailed = false;
  // Offsets of the groups of the last match; -1 for a group without a match.
  int groupStart[kRegexGroups] = {};
  int groupEnd[kRegexGroups] = {};
};
