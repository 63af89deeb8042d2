#include "search/SearchEngine.h"

#include <cstring>

#include "files/Paths.h"

namespace {

unsigned char folded(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

bool sameChar(unsigned char a, unsigned char b, int caseSensitive) {
  return a == b || (!caseSensitive && folded(a) == folded(b));
}

// The next place of c at or after from, or null when the text ends first.
const unsigned char* nextByte(const unsigned char* from, const unsigned char* end, unsigned char c) {
  return from < end
             ? static_cast<const unsigned char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)))
             : nullptr;
}

// How common a byte is in ordinary text, higher for more common: the space,
// then the letters by their frequency in English, then everything else.
struct Commonness {
  unsigned char rank[256];
  constexpr Commonness() : rank() {
    const char* letters = "zqxjkvbpygfwmucldrhsnioate";  // rarest first
    for (int c = 0; c < 256; ++c) rank[c] = 50;
    for (int i = 0; letters[i]; ++i) {
      rank[static_cast<unsigned char>(letters[i])] = static_cast<unsigned char>(60 + i);
      rank[static_cast<unsigned char>(letters[i] - 32)] = static_cast<unsigned char>(60 + i);
    }
    rank[static_cast<unsigned char>(' ')] = 100;
  }
};
constexpr Commonness kCommonness;

// The plain search. Candidates are the places of one byte of the pattern (in
// either case when folding), found with memchr, which is what keeps a search
// through a large text fast: the byte least likely to occur in text, so that
// few candidates need the whole pattern compared. Candidates come in text
// order, so the first match found is the leftmost.
int findPlain(const unsigned char* text, int length, const unsigned char* pattern, int patternLength,
              int start, int caseSensitive, int& matchStart, int& matchEnd) {
  int anchor = 0;
  for (int i = 1; i < patternLength; ++i) {
    if (kCommonness.rank[pattern[i]] < kCommonness.rank[pattern[anchor]]) anchor = i;
  }
  unsigned char first = pattern[anchor];
  unsigned char other = first;
  if (!caseSensitive && first >= 'a' && first <= 'z') other = static_cast<unsigned char>(first - 32);
  if (!caseSensitive && first >= 'A' && first <= 'Z') other = static_cast<unsigned char>(first + 32);
  // The anchor of a match starting at s stands at s + anchor. A candidate
  // too near the end fails at the terminator, which no pattern byte equals.
  if (start + patternLength > length) return 0;
  const unsigned char* from = text + start + anchor;
  const unsigned char* end = text + length;
  const unsigned char* nextFirst = nextByte(from, end, first);
  const unsigned char* nextOther = other == first ? nullptr : nextByte(from, end, other);
  while (nextFirst != nullptr || nextOther != nullptr) {
    bool takeFirst = nextOther == nullptr || (nextFirst != nullptr && nextFirst < nextOther);
    const unsigned char* at = takeFirst ? nextFirst : nextOther;
    const unsigned char* candidate = at - anchor;
    int i = 0;
    while (i < patternLength && sameChar(candidate[i], pattern[i], caseSensitive)) ++i;
    if (i == patternLength) {
      matchStart = static_cast<int>(candidate - text);
      matchEnd = matchStart + patternLength;
      return 1;
    }
    if (takeFirst) {
      nextFirst = nextByte(at + 1, end, first);
    } else {
      nextOther = nextByte(at + 1, end, other);
    }
  }
  return 0;
}

}  // namespace

int findInLine(const char* text, const char* pattern, int start, int wildcards, int caseSensitive,
               int& matchStart, int& matchEnd, int length) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0 || start < 0) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // A start at or beyond the end of the text finds nothing.
  if (start >= length) return 0;
  if (!wildcards) {
    int patternLength = static_cast<int>(std::strlen(pattern));
    return findPlain(reinterpret_cast<const unsigned char*>(text), length,
                     reinterpret_cast<const unsigned char*>(pattern), patternLength, start, caseSensitive,
                     matchStart, matchEnd);
  }
  std::size_t found = 0;
  std::ptrdiff_t end = findWildcard(pattern, text, static_cast<std::size_t>(length),
                                    static_cast<std::size_t>(start), caseSensitive, found);
  if (end < 0) return 0;
  matchStart = static_cast<int>(found);
  matchEnd = static_cast<int>(end);
  return 1;
}

int findLastInLine(const char* text, const char* pattern, int limit, int wildcards, int caseSensitive,
                   int& matchStart, int& matchEnd, int length) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (limit < 0 || limit > length) limit = length;
  int patternLength = static_cast<int>(std::strlen(pattern));
  // The candidates from the limit backwards: the first that matches is the
  // last match, and a search that finds one near the limit stops early.
  for (int p = wildcards ? limit - 1 : limit - patternLength; p >= 0; --p) {
    if (wildcards) {
      const char* end = matchWildcard(pattern, text + p, static_cast<std::size_t>(limit - p), caseSensitive);
      if (end == nullptr) continue;
      matchStart = p;
      matchEnd = static_cast<int>(end - text);
      return 1;
    }
    int i = 0;
    while (i < patternLength && sameChar(static_cast<unsigned char>(text[p + i]),
                                         static_cast<unsigned char>(pattern[i]), caseSensitive)) {
      ++i;
    }
    if (i == patternLength) {
      matchStart = p;
      matchEnd = p + patternLength;
      return 1;
    }
  }
  return 0;
}

int isBlank(const char* text) {
  if (text == nullptr) return 1;
  for (; *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n') return 0;
  }
  return 1;
}
