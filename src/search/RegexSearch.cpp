/*
 * Wraps the PCRE2 library for searches in single lines of text. A successful prepare must come
 * first: until then there is no compiled code and both searches report no match. They share one
 * matching routine, which leaves the byte offsets of the groups in the object. The backward search
 * is built from repeated forward ones, and expand then reads those offsets to build a replacement.
 */
#include "search/RegexSearch.h"

// Must stand before the include: it makes the unsuffixed library names mean the 8-bit versions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstring>

namespace {

// The header holds both library objects as void pointers, so its users need not include pcre2.h.
pcre2_code* codeOf(void* p) { return static_cast<pcre2_code*>(p); }
pcre2_match_data* dataOf(void* p) { return static_cast<pcre2_match_data*>(p); }

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

RegexSearch::~RegexSearch() {
  pcre2_match_data_free(dataOf(matchData));
  pcre2_code_free(codeOf(code));
}

// On failure code stays null and the kept pattern empty, so the next call compiles again and sets
// the message anew.
bool RegexSearch::prepare(const char* pattern, bool caseSensitive, bool utf8) {
  if (pattern == nullptr) pattern = "";
  matchFailed = false;
  // An empty kept pattern never counts as a hit, since it also marks one too long to keep.
  if (code != nullptr && compiled[0] != 0 && caseSensitive == compiledCaseSensitive && utf8 == compiledUtf8 &&
      std::strcmp(pattern, compiled) == 0) {
    return true;
  }
  pcre2_match_data_free(dataOf(matchData));
  pcre2_code_free(codeOf(code));
  matchData = nullptr;
  code = nullptr;
  compiled[0] = 0;
  message[0] = 0;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  uint32_t options = caseSensitive ? 0 : PCRE2_CASELESS;
  // A UTF-8 text may hold stray bytes: the library passes over them instead
  // of refusing the line.
  if (utf8) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
  pcre2_code* made = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options,
                                   &errorCode, &errorOffset, nullptr);
  if (made == nullptr) {
    PCRE2_UCHAR text[120];
    if (pcre2_get_error_message(errorCode, text, sizeof text) < 0)
      std::strcpy(reinterpret_cast<char*>(text), "?");
    std::snprintf(message, sizeof message, "%s at offset %u", reinterpret_cast<const char*>(text),
                  static_cast<unsigned>(errorOffset));
    return false;
  }
  // Compiled to machine code where the library can: a search runs the
  // expression once a line. Without it the interpreter does the same.
  pcre2_jit_compile(made, PCRE2_JIT_COMPLETE);
  // Sized by the pattern's own groups, so it has to be made anew with each compiled expression.
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(made, nullptr);
  if (data == nullptr) {
    pcre2_code_free(made);
    std::snprintf(message, sizeof message, "Not enough memory for the regular expression");
    return false;
  }
  code = made;
  matchData = data;
  compiledCaseSensitive = caseSensitive;
  compiledUtf8 = utf8;
  // Up to 255 bytes fit with the terminator.
  if (std::strlen(pattern) < sizeof compiled) std::strcpy(compiled, pattern);
  return true;
}

// The groups change only on success; a search without a match leaves the earlier ones standing.
bool RegexSearch::match(const char* text, int length, int start, uint32_t options) {
  if (code == nullptr || start < 0 || start > length) return false;
  int result =
      pcre2_match(codeOf(code), reinterpret_cast<PCRE2_SPTR>(text), static_cast<PCRE2_SIZE>(length),
                  static_cast<PCRE2_SIZE>(start), options | PCRE2_NOTEMPTY, dataOf(matchData), nullptr);
  if (result == PCRE2_ERROR_NOMATCH) return false;
  if (result < 0) {
    PCRE2_UCHAR why[120];
    if (pcre2_get_error_message(result, why, sizeof why) < 0) std::strcpy(reinterpret_cast<char*>(why), "?");
    std::snprintf(message, sizeof message, "Regular expression: %s", reinterpret_cast<const char*>(why));
    matchFailed = true;
    return false;
  }
  PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(dataOf(matchData));
  uint32_t pairs = pcre2_get_ovector_count(dataOf(matchData));
  for (int i = 0; i < kRegexGroups; ++i) {
    // The result is one more than the highest group set. With (a)|(b) on "a" it is 2, so group 2
    // gets -1; the pair count keeps the loop from reading past the library's array.
    bool set = static_cast<uint32_t>(i) < pairs && i < result && offsets[2 * i] != PCRE2_UNSET;
    groupStart[i] = set ? static_cast<int>(offsets[2 * i]) : -1;
    groupEnd[i] = set ? static_cast<int>(offsets[2 * i + 1]) : -1;
  }
  return true;
}

bool RegexSearch::find(const char* text, int length, int start, int& matchStart, int& matchEnd) {
  if (!match(text, length, start, 0)) return false;
  matchStart = groupStart[0];
  matchEnd = groupEnd[0];
  return true;
}

// With a+ on "baaa" and no limit the matches found are [1,4), [2,4) and [3,4); the next start, 4,
// is the limit, so [3,4) is returned.
bool RegexSearch::findLast(const char* text, int length, int limit, int& matchStart, int& matchEnd) {
  if (limit < 0 || limit > length) limit = length;
  // The text is cut at the limit, so no match reaches past it; each match
  // found is tried again one character after its start, and the last one
  // wins.
  uint32_t options = limit < length ? PCRE2_NOTEOL : 0;
  int foundStart = -1;
  int foundEnd = -1;
  int saved[2 * kRegexGroups];
  for (int from = 0; from < limit && match(text, limit, from, options);
       from = nextStart(text, limit, groupStart[0])) {
    foundStart = groupStart[0];
    foundEnd = groupEnd[0];
    std::memcpy(saved, groupStart, sizeof groupStart);
    std::memcpy(saved + kRegexGroups, groupEnd, sizeof groupEnd);
  }
  if (foundStart < 0) return false;
  std::memcpy(groupStart, saved, sizeof groupStart);
  std::memcpy(groupEnd, saved + kRegexGroups, sizeof groupEnd);
  matchStart = foundStart;
  matchEnd = foundEnd;
  return true;
}

// In UTF-8 a two-byte character at 0 gives 2, so no search starts in its middle.
int RegexSearch::nextStart(const char* text, int length, int index) const {
  ++index;
  // Continuation bytes after a lead byte belong to its character; a stray
  // one is passed over as the library passes over it.
  if (compiledUtf8) {
    while (index < length && isContinuation(text[index])) ++index;
  }
  return index;
}

// With group 1 at [2,4) in "x=42", <\1> becomes <42> and returns 4, which needs a capacity of at
// least 5. After -1, out may hold a partial result without a terminator.
int RegexSearch::expand(const char* replacement, const char* text, char* out, int capacity) const {
  if (capacity <= 0) return -1;
  int length = 0;
  auto put = [&](const char* bytes, int count) {
    // One byte stays reserved for the terminator.
    if (length + count > capacity - 1) return false;
    std::memcpy(out + length, bytes, static_cast<size_t>(count));
    length += count;
    return true;
  };
  for (const char* p = replacement ? replacement : ""; *p != 0; ++p) {
    bool fits = true;
    if (p[0] == '\\' && p[1] >= '0' && p[1] <= '9') {
      int group = p[1] - '0';
      if (groupStart[group] >= 0) fits = put(text + groupStart[group], groupEnd[group] - groupStart[group]);
      // Skips the digit; the loop's own step passes the backslash.
      ++p;
    } else if (p[0] == '\\' && p[1] == '\\') {
      fits = put(p, 1);
      ++p;
    } else {
      // A backslash at the very end also lands here, as the terminator after it is neither digit
      // nor backslash.
      fits = put(p, 1);
    }
    if (!fits) return -1;
  }
  out[length] = 0;
  return length;
}
