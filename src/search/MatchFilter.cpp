#include "search/MatchFilter.h"

#include <cstring>

#include "platform/Unicode.h"
#include "search/Commonness.h"

namespace {

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The runs of characters a match takes in a row, as the pattern is read;
// the longest so far is kept. A run longer than the room keeps its first
// bytes, which a match takes in a row as well.
struct Runs {
  static constexpr int kRoom = 64;
  explicit Runs(bool caseBlindText) : caseBlindUtf8(caseBlindText) {}
  bool caseBlindUtf8;
  unsigned char best[kRoom];
  int bestLength = 0;
  unsigned char run[kRoom];
  int runLength = 0;

  // Whether a byte of the pattern is one its matches hold as it is (or in
  // either case): with case folding in a UTF-8 text only ASCII other than k
  // and s, which the Kelvin sign and the long s fold to.
  bool holdable(unsigned char c) const {
    return c != 0 && !(caseBlindUtf8 && (c >= 0x80 || std::strchr("kKsS", c) != nullptr));
  }
  void end() {
    if (runLength > bestLength) {
      std::memcpy(best, run, static_cast<std::size_t>(runLength));
      bestLength = runLength;
    }
    runLength = 0;
  }
  // One character of the pattern (its bytes) that a match takes next.
  void add(const unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) {
      if (!holdable(bytes[i])) {
        end();
        return;
      }
    }
    for (int i = 0; i < count && runLength < kRoom; ++i) run[runLength++] = bytes[i];
  }
};

// The end of the class that begins at p (its '['), or null when it does not
// end or holds what is not followed here. Read as the library reads it: a
// ']' first is a member, and "[:name:]" (or [.x.] [=x=]) a named set when its
// terminator comes before any ']'.
const unsigned char* skipClass(const unsigned char* p) {
  ++p;
  if (*p == '^') ++p;
  if (*p == ']') ++p;
  while (*p != ']') {
    if (*p == 0) return nullptr;
    if (*p == '\\') {
      if (p[1] == 0 || p[1] == 'Q' || p[1] == 'E') return nullptr;
      p += 2;
      continue;
    }
    if (*p == '[' && (p[1] == ':' || p[1] == '.' || p[1] == '=')) {
      unsigned char terminator = p[1];
      const unsigned char* q = p + 2;
      for (; *q != 0; ++q) {
        if (*q == '\\' && (q[1] == ']' || q[1] == '\\')) {
          ++q;
        } else if ((*q == '[' && q[1] == terminator) || *q == ']') {
          q = nullptr;
          break;
        } else if (*q == terminator && q[1] == ']') {
          break;
        }
      }
      if (q != nullptr && *q != 0) {
        p = q + 2;
        continue;
      }
    }
    ++p;
  }
  return p + 1;
}

// The end of the group that begins at p (its '('), or null when it does not
// end or holds a comment or a quote, whose brackets do not nest.
const unsigned char* skipGroup(const unsigned char* p) {
  int depth = 0;
  for (;;) {
    if (*p == 0) return nullptr;
    if (*p == '\\') {
      if (p[1] == 0 || p[1] == 'Q' || p[1] == 'E') return nullptr;
      p += 2;
      continue;
    }
    if (*p == '[') {
      p = skipClass(p);
      if (p == nullptr) return nullptr;
      continue;
    }
    if (*p == '(') {
      if (p[1] == '?' && p[2] == '#') return nullptr;
      ++depth;
    } else if (*p == ')' && --depth == 0) {
      return p + 1;
    }
    ++p;
  }
}

// The runs of a regular expression. Only what is certain counts: a part it
// cannot read for sure ends the run it is in, and a pattern whose parts it
// cannot tell apart gives none (false).
bool readExpression(const unsigned char* p, bool utf8, Runs& runs) {
  while (*p != 0) {
    const unsigned char* atom = p;
    int atomLength = 0;  // the bytes of a literal character; 0: not one
    unsigned char c = *p;
    if (c == '|' || c == ')') return false;
    if (c == '(') {
      // Options, verbs, look-arounds and the like: not followed here.
      if (p[1] == '?' || p[1] == '*') return false;
      p = skipGroup(p);
      if (p == nullptr) return false;
    } else if (c == '[') {
      p = skipClass(p);
      if (p == nullptr) return false;
    } else if (c == '\\') {
      unsigned char e = p[1];
      if (e == 0) return false;
      if (e < 0x80 && !isAsciiAlnum(e)) {
        atom = p + 1;
        atomLength = 1;
      } else if (!(std::strchr("dDwWsSbBhHvVRAzZGXCtnrfae", e) != nullptr || (e == 'N' && p[2] != '{'))) {
        return false;
      }
      p += 2;
    } else if (c >= 0x80) {
      atomLength = 1;
      if (utf8) {
        while (atomLength < 4 && (p[atomLength] & 0xC0) == 0x80) ++atomLength;
      }
      p += atomLength;
    } else {
      // A quantifier out of place, or a bracket that may or may not be a
      // literal, takes part in no run.
      if (std::strchr(".^$*+?{}]", c) == nullptr) atomLength = 1;
      ++p;
    }
    bool optional = false;
    bool repeated = false;
    if (*p == '*' || *p == '?') {
      optional = true;
      ++p;
    } else if (*p == '+') {
      repeated = true;
      ++p;
    } else if (*p == '{') {
      // A count; a brace that holds anything else is a literal and is read
      // as one in the next turn.
      const unsigned char* close = p + 1;
      while (*close != 0 && std::strchr("0123456789, ", *close) != nullptr) ++close;
      if (*close == '}') {
        optional = true;
        p = close + 1;
      }
    }
    if (optional || repeated) {
      while (*p == '+' || *p == '?') ++p;
    }
    if (atomLength == 0 || optional) {
      runs.end();
    } else if (repeated) {
      // The run takes the character once, and the next run begins with its
      // last repetition.
      runs.add(atom, atomLength);
      runs.end();
      runs.add(atom, atomLength);
    } else {
      runs.add(atom, atomLength);
    }
  }
  runs.end();
  return true;
}

}  // namespace

void MatchFilter::prepare(const char* pattern, bool wildcards, bool regex, bool caseSensitive, bool utf8) {
  length = 0;
  fold = !caseSensitive;
  if (pattern == nullptr) return;
  Runs runs(!caseSensitive && utf8);
  auto bytes = reinterpret_cast<const unsigned char*>(pattern);
  if (regex) {
    if (!readExpression(bytes, utf8, runs)) return;
  } else {
    for (const unsigned char* p = bytes; *p != 0; ++p) {
      if (wildcards && (*p == '*' || *p == '?')) {
        runs.end();
      } else {
        runs.add(p, 1);
      }
    }
    runs.end();
  }
  static_assert(Runs::kRoom == kLongest);
  length = runs.bestLength;
  for (int i = 0; i < length; ++i) literal[i] = fold ? asciiUpper(runs.best[i]) : runs.best[i];
  anchor = 0;
  for (int i = 1; i < length; ++i) {
    if (kCommonness.rank[literal[i]] < kCommonness.rank[literal[anchor]]) anchor = i;
  }
}

bool MatchFilter::mayHold(const char* begin, const char* end) const {
  if (length == 0) return true;
  auto from = reinterpret_cast<const unsigned char*>(begin);
  auto to = reinterpret_cast<const unsigned char*>(end);
  if (to - from < length) return false;
  // The anchor of a literal at s stands at s + anchor; the candidates for it
  // lie in [first, last).
  const unsigned char* first = from + anchor;
  const unsigned char* last = to - (length - anchor) + 1;
  auto holdsAt = [&](const unsigned char* at) {
    const unsigned char* s = at - anchor;
    for (int i = 0; i < length; ++i) {
      if ((fold ? asciiUpper(s[i]) : s[i]) != literal[i]) return false;
    }
    return true;
  };
  unsigned char cases[2] = {literal[anchor], literal[anchor]};
  if (fold && cases[0] >= 'A' && cases[0] <= 'Z') cases[1] = static_cast<unsigned char>(cases[0] + 32);
  for (int k = 0; k < (cases[1] != cases[0] ? 2 : 1); ++k) {
    for (const unsigned char* at = first; at < last; ++at) {
      at = static_cast<const unsigned char*>(std::memchr(at, cases[k], static_cast<std::size_t>(last - at)));
      if (at == nullptr) break;
      if (holdsAt(at)) return true;
    }
  }
  return false;
}
