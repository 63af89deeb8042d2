// The wildcard matcher against a plain statement of its rules: a star takes
// the longest run of characters that lets the rest of the pattern match,
// `?` takes one character, anything else itself (a-z folded to A-Z unless
// case matters); the match is anchored at the start of the text only, and an
// empty pattern matches only an empty text. The reference tries every run
// and remembers what it found, so any pattern stays cheap.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/Paths.h"

namespace {

struct Reference {
  const std::string& pattern;
  const std::string& text;
  bool caseSensitive;
  // memo[p * (text + 1) + t]: -2 unknown, -1 no match, else the end.
  std::vector<int> memo;

  Reference(const std::string& p, const std::string& t, bool cs)
      : pattern(p), text(t), caseSensitive(cs), memo((p.size() + 1) * (t.size() + 1), -2) {}

  static unsigned char fold(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
  }
  bool same(unsigned char a, unsigned char b) const { return caseSensitive ? a == b : fold(a) == fold(b); }

  long match(size_t p, size_t t) {
    int& known = memo[p * (text.size() + 1) + t];
    if (known != -2) return known;
    int result;
    if (p == pattern.size()) {
      result = static_cast<int>(t);
    } else if (pattern[p] == '*') {
      result = -1;
      for (size_t k = text.size() + 1; k-- > t && result < 0;) result = match(p + 1, k);
    } else if (t < text.size() && (pattern[p] == '?' || same(pattern[p], text[t]))) {
      result = match(p + 1, t + 1);
    } else {
      result = -1;
    }
    return known = result;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool caseSensitive = in.ConsumeBool();
  std::string pattern = in.ConsumeRandomLengthString(300);
  std::string text = in.ConsumeRandomLengthString(2000);
  // C strings: the matcher sees each up to its first zero byte.
  pattern = pattern.substr(0, pattern.find('\0'));
  text = text.substr(0, text.find('\0'));

  const char* end = matchWildcard(pattern.c_str(), text.c_str(), caseSensitive ? 1 : 0);
  long expected;
  if (pattern.empty()) {
    expected = text.empty() ? 0 : -1;
  } else {
    Reference reference(pattern, text, caseSensitive);
    expected = reference.match(0, 0);
  }
  const long got = end == nullptr ? -1 : end - text.c_str();
  if (got != expected) {
    std::fprintf(stderr, "pattern \"%s\" text \"%s\" case %d: got %ld, expected %ld\n", pattern.c_str(),
                 text.c_str(), caseSensitive, got, expected);
    std::abort();
  }
  if (hasWildcards(pattern.c_str()) != (pattern.find_first_of("*?") != std::string::npos)) std::abort();
  return 0;
}
