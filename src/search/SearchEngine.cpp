#include "search/SearchEngine.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "files/Paths.h"
#include "platform/Unicode.h"
#include "search/Commonness.h"

namespace {

bool sameChar(unsigned char a, unsigned char b, int caseSensitive) {
  return a == b || (!caseSensitive && asciiUpper(a) == asciiUpper(b));
}

// The next place of c at or after from, or null when the text ends first.
const unsigned char* nextByte(const unsigned char* from, const unsigned char* end, unsigned char c) {
  return from < end
             ? static_cast<const unsigned char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)))
             : nullptr;
}

// Whether a match found by bytes at [start, end) is one to report.
using Accept = bool (*)(void* context, int start, int end);

// The plain search. Candidates are the places of one byte of the pattern (in
// either case when folding), found with memchr, which is what keeps a search
// through a large text fast: the byte least likely to occur in text, so that
// few candidates need the whole pattern compared. Candidates come in text
// order, so the first match found (and accepted, when accept is given) is
// the leftmost.
bool findPlain(const unsigned char* text, int length, const unsigned char* pattern, int patternLength,
               int start, int caseSensitive, int& matchStart, int& matchEnd, Accept accept = nullptr,
               void* context = nullptr) {
  // The lowest rank first, then its first place: two passes whose steps
  // do not wait for each other, which a search of many short lines feels.
  unsigned char lowest = 255;
  for (int i = 0; i < patternLength; ++i) {
    unsigned char rank = kCommonness.rank[pattern[i]];
    lowest = rank < lowest ? rank : lowest;
  }
  int anchor = 0;
  while (kCommonness.rank[pattern[anchor]] != lowest) ++anchor;
  unsigned char first = pattern[anchor];
  unsigned char other = first;
  if (!caseSensitive && first >= 'a' && first <= 'z') other = asciiUpper(first);
  if (!caseSensitive && first >= 'A' && first <= 'Z') other = static_cast<unsigned char>(first + 32);
  // The anchor of a match starting at s stands at s + anchor. A candidate
  // too near the end fails at the terminator, which no pattern byte equals.
  if (start + patternLength > length) return false;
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
      int found = static_cast<int>(candidate - text);
      if (accept == nullptr || accept(context, found, found + patternLength)) {
        matchStart = found;
        matchEnd = found + patternLength;
        return true;
      }
    }
    if (takeFirst) {
      nextFirst = nextByte(at + 1, end, first);
    } else {
      nextOther = nextByte(at + 1, end, other);
    }
  }
  return false;
}

// The plain search backwards: the candidates from the limit down, so the
// first that matches (and is accepted) is the last match.
bool findLastPlain(const unsigned char* text, int limit, const unsigned char* pattern, int patternLength,
                   int caseSensitive, int& matchStart, int& matchEnd, Accept accept = nullptr,
                   void* context = nullptr) {
  for (int p = limit - patternLength; p >= 0; --p) {
    int i = 0;
    while (i < patternLength && sameChar(text[p + i], pattern[i], caseSensitive)) ++i;
    if (i == patternLength && (accept == nullptr || accept(context, p, p + patternLength))) {
      matchStart = p;
      matchEnd = p + patternLength;
      return true;
    }
  }
  return false;
}

// ---- UTF-8 text ---------------------------------------------------------------

// Where the characters of one line of a UTF-8 text begin, a character being
// what the cursor steps over (textUnitAt: a letter with its marks, an emoji
// sequence, a stray byte). Found as far as they are asked for, once each, so
// a line costs one walk however many places are asked about. An ASCII byte
// begins a character but after a Prepend character (no mark or joiner is
// ASCII), so most questions need no walk at all.
class CharacterStarts {
 public:
  CharacterStarts(const unsigned char* line, int lineLength) : text(line), length(lineLength) {
    if (length >= static_cast<int>(kLineBufferSize)) {
      large.reset(new (std::nothrow) uint64_t[static_cast<std::size_t>(length) / 64 + 1]);
      bits = large.get();
    }
  }

  bool ready() const { return bits != nullptr; }

  // Whether a character begins at index (0 <= index <= length); the end of
  // the line counts as one.
  bool at(int index) {
    if (index >= length || (text[index] < 0x80 && asciiBeginsCharacter(reinterpret_cast<const char*>(text),
                                                                       static_cast<std::size_t>(index))))
      return true;
    reach(index);
    return (bits[index >> 6] >> (index & 63)) & 1;
  }

  // The bytes of the character that begins at index (< length).
  int lengthAt(int index) const {
    if (text[index] < 0x80 && (index + 1 >= length || text[index + 1] < 0x80)) return 1;
    return textUnitAt(reinterpret_cast<const char*>(text) + index, static_cast<std::size_t>(length - index))
        .length;
  }

 private:
  // Walks on until every start up to index is recorded.
  void reach(int index) {
    while (walked <= index) {
      int next = walked + lengthAt(walked);
      // The words up to the next start are cleared before its bit is set.
      while (cleared <= (next >> 6) && cleared <= (length >> 6)) bits[cleared++] = 0;
      bits[walked >> 6] |= uint64_t{1} << (walked & 63);
      walked = next;
    }
  }

  const unsigned char* text;
  int length;
  int walked = 0;   // the first start not yet recorded; those before it are
  int cleared = 0;  // the words of bits made zero so far
  uint64_t local[kLineBufferSize / 64 + 1];
  // For a line longer than any the editor makes; null when there was no
  // memory for it (ready() is then false).
  std::unique_ptr<uint64_t[]> large;
  uint64_t* bits = local;
};

// The code point at text[index] (of length bytes), with its bytes; a byte
// that begins no valid form stands for itself, as a value no code point
// takes.
constexpr uint32_t kStrayByte = 0x110000;
inline uint32_t codePointAt(const unsigned char* text, int length, int index, int& bytes) {
  if (text[index] < 0x80) {
    bytes = 1;
    return text[index];
  }
  uint32_t codePoint = 0;
  int formLength = decodeUtf8(reinterpret_cast<const char*>(text) + index,
                              static_cast<std::size_t>(length - index), codePoint);
  if (formLength <= 0) {
    bytes = 1;
    return kStrayByte + text[index];
  }
  bytes = formLength;
  return codePoint;
}

// The folded form of a code point, ASCII without a call.
inline uint32_t folded(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return foldCase(c);
}

// A pattern for a UTF-8 text, one entry a character: a code point (folded
// when case does not matter), or with wildcards one of the two below.
constexpr uint32_t kAnyOne = 0xFFFFFFFF;
constexpr uint32_t kAnyRun = 0xFFFFFFFE;

class CharacterPattern {
 public:
  // Makes the entries anew unless they are those of the same pattern and
  // rules already. false when a pattern longer than kHeld bytes found no
  // memory for its entries.
  bool prepare(const char* pattern, int wildcards, bool fold) {
    int length = static_cast<int>(std::strlen(pattern));
    if (length == sourceLength && (wildcards != 0) == madeWildcards && fold == madeFold &&
        std::memcmp(source, pattern, static_cast<std::size_t>(length)) == 0) {
      return true;
    }
    sourceLength = -1;
    entries = held;
    large.reset();
    if (length > kHeld) {
      large.reset(new (std::nothrow) uint32_t[static_cast<std::size_t>(length)]);
      if (!large) return false;
      entries = large.get();
    }
    count = 0;
    runs = 0;
    anchor = -1;
    auto bytes = reinterpret_cast<const unsigned char*>(pattern);
    for (int i = 0; i < length;) {
      int taken = 1;
      uint32_t entry = codePointAt(bytes, length, i, taken);
      if (wildcards && entry == '*') {
        if (count == 0 || entries[count - 1] != kAnyRun) ++runs;
        entry = kAnyRun;
      } else if (wildcards && entry == '?') {
        entry = kAnyOne;
      } else if (fold) {
        entry = foldCase(entry);
      }
      entries[count++] = entry;
      i += taken;
    }
    // Without wildcards, the anchor: the entry to look for first, an ASCII
    // one that only its own bytes fold to (not s or k, which the long s and
    // the Kelvin sign fold to), the least common of them.
    for (int i = 0; i < count && !wildcards; ++i) {
      uint32_t e = entries[i];
      if (e >= 0x80 || e == 's' || e == 'k') continue;
      if (anchor < 0 || kCommonness.rank[e] < kCommonness.rank[entries[anchor]]) anchor = i;
    }
    // A pattern that fits is kept for the next line.
    if (length <= kHeld) {
      std::memcpy(source, pattern, static_cast<std::size_t>(length));
      sourceLength = length;
      madeWildcards = wildcards != 0;
      madeFold = fold;
    }
    return true;
  }

  static constexpr int kHeld = 256;  // bytes of a pattern kept made
  uint32_t* entries = held;
  int count = 0;
  int runs = 0;     // groups of stars
  int anchor = -1;  // the entry index to look for first, or -1

 private:
  uint32_t held[kHeld];
  std::unique_ptr<uint32_t[]> large;
  char source[kHeld];
  int sourceLength = -1;  // -1: nothing kept
  bool madeWildcards = false;
  bool madeFold = false;
};

// The matcher of a character pattern against a line from a character start,
// as the byte matcher of wildcards (files/Paths) does it with bytes: a star
// group takes the longest run that lets the rest match, every (group,
// position) is tried at most once across the starts of one search, and the
// match ends where a character begins.
struct CharacterMatcher {
  const CharacterPattern& pattern;
  const unsigned char* text;
  int length;  // of the line
  int limit;   // no match reaches past it
  bool fold;
  CharacterStarts& starts;
  int* failedFrom;  // per star group; limit + 1 while none failed

  int match(int p, int t, int group) {
    while (p < pattern.count) {
      uint32_t entry = pattern.entries[p];
      if (entry == kAnyRun) {
        while (p < pattern.count && pattern.entries[p] == kAnyRun) ++p;
        for (int k = failedFrom[group]; k-- > t;) {
          if (!starts.at(k)) continue;
          int end = match(p, k, group + 1);
          if (end >= 0) return end;
        }
        if (t < failedFrom[group]) failedFrom[group] = t;
        return -1;
      }
      if (t >= limit) return -1;
      if (entry == kAnyOne) {
        if (!starts.at(t)) return -1;
        t += starts.lengthAt(t);
      } else {
        int bytes = 1;
        uint32_t c = codePointAt(text, length, t, bytes);
        if (fold) c = folded(c);
        if (c != entry) return -1;
        t += bytes;
      }
      if (t > limit) return -1;
      ++p;
    }
    return starts.at(t) ? t : -1;
  }
};

// Whether the text character at index, folded as the pattern is, can begin
// a match: a quick look before the matcher is asked.
inline bool mayBegin(const CharacterPattern& pattern, const unsigned char* text, int length, int index,
                     bool fold) {
  uint32_t first = pattern.entries[0];
  if (first == kAnyRun || first == kAnyOne) return true;
  int bytes = 1;
  uint32_t c = codePointAt(text, length, index, bytes);
  return (fold ? folded(c) : c) == first;
}

// The entries of pattern before its anchor matched backwards from the text
// position at (the anchor's), down to no lower than floor: the start of the
// match, or -1. A code point read backwards is the one read forwards: a lead
// byte is never inside another form, and a continuation byte that no form
// ending at its end takes is a stray byte.
int matchBefore(const CharacterPattern& pattern, const unsigned char* text, int length, int at, int floor,
                bool fold) {
  for (int p = pattern.anchor - 1; p >= 0; --p) {
    if (at <= floor) return -1;
    int begin = at - 1;
    while (begin > at - 4 && begin > 0 && (text[begin] & 0xC0) == 0x80) --begin;
    int bytes = 1;
    uint32_t c = codePointAt(text, length, begin, bytes);
    if (begin + bytes != at) {
      begin = at - 1;
      c = kStrayByte + text[begin];
    }
    if (begin < floor || (fold ? folded(c) : c) != pattern.entries[p]) return -1;
    at = begin;
  }
  return at;
}

// The entries from the anchor on matched forwards from at, up to no further
// than limit: the end of the match, or -1.
int matchFrom(const CharacterPattern& pattern, const unsigned char* text, int length, int at, int limit,
              bool fold) {
  for (int p = pattern.anchor; p < pattern.count; ++p) {
    if (at >= limit) return -1;
    int bytes = 1;
    uint32_t c = codePointAt(text, length, at, bytes);
    if ((fold ? folded(c) : c) != pattern.entries[p]) return -1;
    at += bytes;
  }
  return at <= limit ? at : -1;
}

// A plain pattern with an anchor: its places in the line are found with
// memchr in either case, as the byte search finds its candidates, and the
// rest of the pattern is compared around each. The anchor's place grows
// with the start of the match, so the first success is the leftmost match
// and, backwards, the last success the last one.
bool findAnchored(const CharacterPattern& pattern, const unsigned char* text, int length, int from,
                  bool upwards, bool fold, CharacterStarts& starts, int& matchStart, int& matchEnd) {
  unsigned char first = static_cast<unsigned char>(pattern.entries[pattern.anchor]);
  unsigned char other = fold && first >= 'a' && first <= 'z' ? asciiUpper(first) : first;
  int floor = upwards ? 0 : from;
  int limit = upwards ? from : length;
  auto tryAt = [&](int at) {
    int start = matchBefore(pattern, text, length, at, floor, fold);
    if (start < 0 || !starts.at(start)) return false;
    int end = matchFrom(pattern, text, length, at, limit, fold);
    if (end < 0 || !starts.at(end)) return false;
    matchStart = start;
    matchEnd = end;
    return true;
  };
  if (upwards) {
    for (int at = limit - 1; at >= 0; --at) {
      if ((text[at] == first || text[at] == other) && tryAt(at)) return true;
    }
    return false;
  }
  const unsigned char* end = text + length;
  const unsigned char* nextFirst = nextByte(text + from, end, first);
  const unsigned char* nextOther = other == first ? nullptr : nextByte(text + from, end, other);
  while (nextFirst != nullptr || nextOther != nullptr) {
    bool takeFirst = nextOther == nullptr || (nextFirst != nullptr && nextFirst < nextOther);
    const unsigned char* at = takeFirst ? nextFirst : nextOther;
    if (tryAt(static_cast<int>(at - text))) return true;
    if (takeFirst) {
      nextFirst = nextByte(at + 1, end, first);
    } else {
      nextOther = nextByte(at + 1, end, other);
    }
  }
  return false;
}

// The character search of a UTF-8 line, forwards from start or backwards
// from limit (a match lies wholly before it). The pattern is prepared once
// for the lines of one search: each call with the same pattern finds it
// made.
bool findCharacters(const unsigned char* text, int length, const char* patternText, int from, bool upwards,
                    int wildcards, bool fold, int& matchStart, int& matchEnd) {
  thread_local CharacterPattern pattern;
  if (!pattern.prepare(patternText, wildcards, fold) || pattern.count == 0) return false;
  int limit = upwards ? from : length;
  CharacterStarts starts(text, length);
  if (!starts.ready()) return false;
  if (pattern.anchor >= 0) {
    return findAnchored(pattern, text, length, from, upwards, fold, starts, matchStart, matchEnd);
  }
  std::unique_ptr<int[]> manyRuns;
  int fewRuns[16];
  int* failedFrom = fewRuns;
  if (pattern.runs > 16) {
    manyRuns.reset(new (std::nothrow) int[static_cast<std::size_t>(pattern.runs)]);
    if (!manyRuns) return false;
    failedFrom = manyRuns.get();
  }
  for (int g = 0; g < pattern.runs; ++g) failedFrom[g] = limit + 1;
  CharacterMatcher matcher{pattern, text, length, limit, fold, starts, failedFrom};
  auto tryAt = [&](int p) {
    if (!starts.at(p) || !mayBegin(pattern, text, length, p, fold)) return false;
    int end = matcher.match(0, p, 0);
    if (end < 0) return false;
    matchStart = p;
    matchEnd = end;
    return true;
  };
  if (upwards) {
    for (int p = limit - 1; p >= 0; --p) {
      if (tryAt(p)) return true;
    }
    return false;
  }
  for (int p = from; p < length; ++p) {
    if (tryAt(p)) return true;
  }
  return false;
}

// A byte match in a UTF-8 line counts when it begins and ends where
// characters begin.
bool onCharacterStarts(void* context, int start, int end) {
  auto* starts = static_cast<CharacterStarts*>(context);
  return starts->at(start) && starts->at(end);
}

bool isAscii(const char* text) {
  for (; *text != 0; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

// The search of a UTF-8 line. A plain pattern whose bytes are the bytes of
// its matches is looked for by bytes, as in a PC text, and a match that
// would begin or end inside a character is passed over: with case, or an
// ASCII pattern without s and k, which only the long s (C5 BF) and the
// Kelvin sign (E2 84 AA) fold to from outside ASCII (a pattern of nothing
// else goes by bytes too in a line without those). Every other pattern goes
// character by character.
bool findInUtf8(const unsigned char* text, int length, const char* pattern, int from, bool upwards,
                int wildcards, int caseSensitive, int& matchStart, int& matchEnd) {
  bool bytewise = !wildcards && caseSensitive;
  if (!wildcards && !caseSensitive && isAscii(pattern)) {
    std::size_t patternLength = std::strlen(pattern);
    std::size_t foldedInto = std::strspn(pattern, "kKsS");
    auto span = static_cast<std::size_t>(upwards ? from : length);
    bytewise = std::strpbrk(pattern, "kKsS") == nullptr ||
               (foldedInto == patternLength && std::memchr(text, 0xC5, span) == nullptr &&
                std::memchr(text, 0xE2, span) == nullptr);
  }
  if (bytewise) {
    CharacterStarts starts(text, length);
    if (!starts.ready()) return false;
    auto bytes = reinterpret_cast<const unsigned char*>(pattern);
    int patternLength = static_cast<int>(std::strlen(pattern));
    return upwards ? findLastPlain(text, from, bytes, patternLength, caseSensitive, matchStart, matchEnd,
                                   onCharacterStarts, &starts)
                   : findPlain(text, length, bytes, patternLength, from, caseSensitive, matchStart, matchEnd,
                               onCharacterStarts, &starts);
  }
  return findCharacters(text, length, pattern, from, upwards, wildcards, !caseSensitive, matchStart,
                        matchEnd);
}

}  // namespace

bool findInLine(const char* text, const char* pattern, int start, int wildcards, int caseSensitive,
                int& matchStart, int& matchEnd, int length, bool utf8) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0 || start < 0) return false;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // A start at or beyond the end of the text finds nothing.
  if (start >= length) return false;
  if (utf8) {
    return findInUtf8(reinterpret_cast<const unsigned char*>(text), length, pattern, start, false, wildcards,
                      caseSensitive, matchStart, matchEnd);
  }
  if (!wildcards) {
    int patternLength = static_cast<int>(std::strlen(pattern));
    return findPlain(reinterpret_cast<const unsigned char*>(text), length,
                     reinterpret_cast<const unsigned char*>(pattern), patternLength, start, caseSensitive,
                     matchStart, matchEnd);
  }
  std::size_t found = 0;
  std::ptrdiff_t end = findWildcard(pattern, text, static_cast<std::size_t>(length),
                                    static_cast<std::size_t>(start), caseSensitive, found);
  if (end < 0) return false;
  matchStart = static_cast<int>(found);
  matchEnd = static_cast<int>(end);
  return true;
}

bool findLastInLine(const char* text, const char* pattern, int limit, int wildcards, int caseSensitive,
                    int& matchStart, int& matchEnd, int length, bool utf8) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0) return false;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (limit < 0 || limit > length) limit = length;
  if (utf8) {
    return findInUtf8(reinterpret_cast<const unsigned char*>(text), length, pattern, limit, true, wildcards,
                      caseSensitive, matchStart, matchEnd);
  }
  if (!wildcards) {
    return findLastPlain(reinterpret_cast<const unsigned char*>(text), limit,
                         reinterpret_cast<const unsigned char*>(pattern),
                         static_cast<int>(std::strlen(pattern)), caseSensitive, matchStart, matchEnd);
  }
  // The candidates from the limit backwards: the first that matches is the
  // last match, and a search that finds one near the limit stops early.
  for (int p = limit - 1; p >= 0; --p) {
    const char* end = matchWildcard(pattern, text + p, static_cast<std::size_t>(limit - p), caseSensitive);
    if (end == nullptr) continue;
    matchStart = p;
    matchEnd = static_cast<int>(end - text);
    return true;
  }
  return false;
}

bool isBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n') return false;
  }
  return true;
}
