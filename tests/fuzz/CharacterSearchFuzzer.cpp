// The search of a UTF-8 line against a plain statement of its rules, over
// texts and patterns made of pieces that try them: letters whose folded
// forms differ in length (ſ, K, ẞ), a combining accent, an emoji sequence,
// stray bytes, ASCII beside them. A character is what textUnitAt takes; a
// match begins and ends where characters begin; `?` takes one character,
// `*` the longest run of whole characters that lets the rest match; other
// pattern characters are code points compared after foldCase when case does
// not matter. The reference tries every start and remembers what it found.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Unicode.h"
#include "search/SearchEngine.h"

namespace {

const char* const kPieces[] = {"a",      "A",          "s",      "S",      "\u017F", "\u212A", "k",
                               "e",      "\u00E9",     "\u00C9", "\u0301", "\u03A3", "\u03C3", "\u03C2",
                               "\u65E5", "\xA9",       "\xC3",   "-",      "x",      " ",      "\u00DF",
                               "\u1E9E", "\U0001F469", "\u200D", "*",      "?"};
constexpr int kPieceCount = sizeof kPieces / sizeof kPieces[0];
constexpr int kWildcardPieces = 2;  // the last ones: * and ?, which texts do not take

struct Reference {
  const std::string& pattern;
  const std::string& text;
  int limit;
  bool wildcards;
  bool fold;
  std::vector<bool> starts;  // per byte of the text and its end
  std::vector<int> memo;     // per (pattern byte, text byte): -2 unknown

  Reference(const std::string& p, const std::string& t, int lim, bool w, bool f)
      : pattern(p),
        text(t),
        limit(lim),
        wildcards(w),
        fold(f),
        starts(t.size() + 1, false),
        memo((p.size() + 1) * (t.size() + 1), -2) {
    for (size_t i = 0; i < t.size();) {
      starts[i] = true;
      i += static_cast<size_t>(textUnitAt(t.data() + i, t.size() - i).length);
    }
    starts[t.size()] = true;
  }

  // The code point at s[i] and its bytes; a stray byte as a value past
  // every code point.
  static uint32_t at(const std::string& s, size_t i, int& bytes) {
    uint32_t c = 0;
    int n = decodeUtf8(s.data() + i, s.size() - i, c);
    if (n <= 0) {
      bytes = 1;
      return 0x110000 + static_cast<uint8_t>(s[i]);
    }
    bytes = n;
    return c;
  }

  int match(size_t p, int t) {
    int& known = memo[p * (text.size() + 1) + static_cast<size_t>(t)];
    if (known != -2) return known;
    int result = -1;
    if (p == pattern.size()) {
      result = starts[static_cast<size_t>(t)] ? t : -1;
    } else if (wildcards && pattern[p] == '*') {
      size_t next = p;
      while (next < pattern.size() && pattern[next] == '*') ++next;
      for (int k = limit; k >= t && result < 0; --k) {
        if (starts[static_cast<size_t>(k)]) result = match(next, k);
      }
    } else if (wildcards && pattern[p] == '?') {
      if (t < limit && starts[static_cast<size_t>(t)]) {
        int end = t + textUnitAt(text.data() + t, text.size() - static_cast<size_t>(t)).length;
        if (end <= limit) result = match(p + 1, end);
      }
    } else if (t < limit) {
      int patternBytes = 1;
      int textBytes = 1;
      uint32_t want = at(pattern, p, patternBytes);
      uint32_t have = at(text, static_cast<size_t>(t), textBytes);
      if (fold) {
        want = foldCase(want);
        have = foldCase(have);
      }
      if (want == have && t + textBytes <= limit)
        result = match(p + static_cast<size_t>(patternBytes), t + textBytes);
    }
    return known = result;
  }
};

std::string made(FuzzedDataProvider& in, int most, int pieces) {
  std::string out;
  int count = in.ConsumeIntegralInRange(0, most);
  for (int i = 0; i < count; ++i) out += kPieces[in.ConsumeIntegralInRange(0, pieces - 1)];
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool wildcards = in.ConsumeBool();
  const bool caseSensitive = in.ConsumeBool();
  const bool last = in.ConsumeBool();
  std::string pattern = made(in, 6, kPieceCount);
  std::string text = made(in, 24, kPieceCount - kWildcardPieces);
  const int length = static_cast<int>(text.size());
  int from = in.ConsumeIntegralInRange(-1, length + 1);

  int start = -1;
  int end = -1;
  int found = last ? findLastInLine(text.c_str(), pattern.c_str(), from, wildcards, caseSensitive, start, end,
                                    length, true)
                   : findInLine(text.c_str(), pattern.c_str(), from, wildcards, caseSensitive, start, end,
                                length, true);
  int expectedStart = -1;
  int expectedEnd = -1;
  if (!pattern.empty() && (last || (from >= 0 && from < length))) {
    int limit = last ? (from < 0 || from > length ? length : from) : length;
    Reference reference(pattern, text, limit, wildcards, !caseSensitive);
    if (last) {
      for (int s = limit - 1; s >= 0 && expectedStart < 0; --s) {
        if (!reference.starts[static_cast<size_t>(s)]) continue;
        int e = reference.match(0, s);
        if (e >= 0) expectedStart = s, expectedEnd = e;
      }
    } else {
      for (int s = from; s < length && expectedStart < 0; ++s) {
        if (!reference.starts[static_cast<size_t>(s)]) continue;
        int e = reference.match(0, s);
        if (e >= 0) expectedStart = s, expectedEnd = e;
      }
    }
  }
  if (!found) start = end = -1;
  if (start != expectedStart || end != expectedEnd || found != (expectedStart >= 0 ? 1 : 0)) {
    std::fprintf(
        stderr,
        "pattern \"%s\" text \"%s\" from %d wildcards %d case %d last %d: got [%d, %d), expected [%d, %d)\n",
        pattern.c_str(), text.c_str(), from, wildcards, caseSensitive, last, start, end, expectedStart,
        expectedEnd);
    std::abort();
  }
  return 0;
}
