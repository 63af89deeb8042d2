// Rule files and their expressions, three ways.
// Against the C library: expressions made of pieces that try the
// translation (brackets, GNU's operators, quantifiers in odd places) must,
// where both compile them, find their first match at the same place as the
// C library's POSIX matcher in the C locale does; only its end may differ,
// as POSIX takes the longest match and PCRE2 the first. Back references
// are left out: which text a group holds is where the two differ; so is
// \B, which the C library misplaces after a repeated item: it finds \.*\B
// in "1^.a" at 3, the edge of a word, though \B alone it finds at 2.
// A literal: bytes written as a POSIX expression that must match exactly
// them, each byte quoted at random as itself, with a backslash or in a
// bracket expression; the translation must keep every one literal.
// A rule file: any bytes read as rules (includes off), every syntax
// prepared for bytes and for UTF-8, and lines coloured from it: each byte
// takes the window's attribute or one of its palette's, a state holds only
// bits of the syntax's regions, and the state alone agrees with the
// colouring's. The text before the first form feed is the rule file, the
// lines after it are the lines coloured.

#include <fuzzer/FuzzedDataProvider.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <regex.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "syntax/RegexTranslation.h"
#include "syntax/SyntaxSet.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& input) {
  std::fprintf(stderr, "%s: \"", what);
  for (unsigned char c : input) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool special(unsigned char c) { return std::strchr(".[]()*+?{}|^$\\", c) != nullptr && c != 0; }

bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void literal(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(24);
  std::string posix;
  for (unsigned char c : text) {
    int form = in.ConsumeIntegralInRange(0, 2);
    // ^ first in brackets negates, and a backslash before a letter, a digit
    // or one of GNU's < > ` ' makes an operator; those forms do not quote.
    if (form == 1 && c != '^') {
      posix += '[';
      posix += static_cast<char>(c);
      posix += ']';
    } else if (form == 2 && !isAlnum(c) && std::strchr("<>`'", c) == nullptr) {
      posix += '\\';
      posix += static_cast<char>(c);
    } else if (!special(c)) {
      posix += static_cast<char>(c);
    } else {
      posix += '\\';
      posix += static_cast<char>(c);
    }
  }
  std::string pcre;
  const char* error = nullptr;
  if (!translateRegex(posix.data(), posix.size(), pcre, &error)) broken(error, posix);
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre.data()), pcre.size(), PCRE2_ANCHORED,
                                 &code, &offset, nullptr);
  if (re == nullptr) broken("does not compile", posix);
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  int result = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
  bool whole = result >= 0 && pcre2_get_ovector_pointer(data)[1] == text.size();
  pcre2_match_data_free(data);
  pcre2_code_free(re);
  if (!whole) broken("does not match itself", posix);
}

const char* const kPatternPieces[] = {
    "a",   "b",   "_",   " ",   "-",   "]",   "[",         "^",         "$",     ".",     "*",    "+",
    "?",   "(",   ")",   "|",   "{",   "}",   "1",         ",",         "\\",    "\\<",   "\\>",  "\\b",
    "\\w", "\\W", "\\s", "\\S", "\\`", "\\'", "[:alpha:]", "[:digit:]", "[=a=]", "[.-.]", "\xC3", "\\."};
const char* const kTextPieces[] = {"a",  "b", "_", " ", "-",    "]",    "[", "^", "1", ",",
                                   "\\", "*", "{", "}", "\xC3", "\xA9", ".", "(", ")"};

template <size_t N>
std::string pieces(FuzzedDataProvider& in, const char* const (&from)[N], int most) {
  std::string out;
  int count = in.ConsumeIntegralInRange(0, most);
  for (int i = 0; i < count; ++i) out += from[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
  return out;
}

void againstTheCLibrary(FuzzedDataProvider& in) {
  std::string posix = pieces(in, kPatternPieces, 10);
  std::string text = pieces(in, kTextPieces, 12);
  for (size_t i = 0; i + 1 < posix.size(); ++i) {
    if (posix[i] == '\\' && posix[i + 1] >= '1' && posix[i + 1] <= '9') return;
  }
  regex_t reference;
  if (regcomp(&reference, posix.c_str(), REG_EXTENDED) != 0) return;
  regmatch_t match;
  int referenceStart =
      regexec(&reference, text.c_str(), 1, &match, 0) == 0 ? static_cast<int>(match.rm_so) : -1;
  regfree(&reference);
  std::string pcre;
  const char* error = nullptr;
  if (!translateRegex(posix.data(), posix.size(), pcre, &error)) return;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre.data()), pcre.size(), PCRE2_DOLLAR_ENDONLY,
                                 &code, &offset, nullptr);
  if (re == nullptr) return;
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  int result = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
  int start = result >= 0 ? static_cast<int>(pcre2_get_ovector_pointer(data)[0]) : -1;
  pcre2_match_data_free(data);
  pcre2_code_free(re);
  // A pattern like a******, quantifiers stacked on an item that can match
  // nothing, backtracks past PCRE2's match limit: it gives no answer, which
  // is no answer to compare (the editor's rule then paints nothing).
  if (result < 0 && result != PCRE2_ERROR_NOMATCH) return;
  if (start != referenceStart) {
    std::fprintf(stderr, "in \"%s\": PCRE2 \"%s\" finds %d, POSIX %d\n", text.c_str(), pcre.c_str(), start,
                 referenceStart);
    broken("the first match moved", posix);
  }
}

void rules(FuzzedDataProvider& in) {
  const uint8_t window = in.ConsumeIntegral<uint8_t>();
  std::string input = in.ConsumeRemainingBytesAsString();
  size_t split = input.find('\f');
  std::string file = input.substr(0, split);
  std::string lines = split == std::string::npos ? std::string() : input.substr(split + 1);

  SyntaxSet set;
  set.allowIncludes(false);
  set.loadText("fuzz.nanorc", file.data(), file.size());
  set.choose(lines.c_str(), lines.data(), static_cast<int>(lines.size()));
  for (int i = 0; i < set.syntaxCount(); ++i) {
    Syntax& syntax = set.syntax(i);
    SyntaxPalette palette;
    if (!syntax.paletteFor(window, palette)) continue;
    const SyntaxState all =
        syntax.regionCount() == 64 ? ~SyntaxState{0} : (SyntaxState{1} << syntax.regionCount()) - 1;
    for (bool utf8 : {false, true}) {
      if (!set.prepare(syntax, utf8)) continue;
      SyntaxState state = 0;
      for (size_t at = 0; at <= lines.size();) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const int length = static_cast<int>(end - at);
        std::vector<uint8_t> attributes(static_cast<size_t>(length) + 1, 0xAA);
        SyntaxState next =
            syntax.highlightLine(palette, utf8, state, lines.data() + at, length, attributes.data());
        if (attributes[static_cast<size_t>(length)] != 0xAA) broken("painted past the line", input);
        for (int b = 0; b < length; ++b) {
          bool known = attributes[static_cast<size_t>(b)] == window;
          for (int16_t a : palette.rules) known = known || a == attributes[static_cast<size_t>(b)];
          if (!known) broken("an attribute of no rule", input);
        }
        if ((next & ~all) != 0) broken("a state bit of no region", input);
        if (syntax.nextState(utf8, state, lines.data() + at, length) != next)
          broken("states disagree", input);
        state = next;
        at = end + 1;
      }
    }
  }
  for (const char* failure = set.takeFailure(); failure != nullptr; failure = set.takeFailure()) {
    if (std::strncmp(failure, "fuzz.nanorc:", 12) != 0 &&
        std::strcmp(failure, "Not enough memory for the syntax rules") != 0)
      broken("a failure without its place", failure);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 1:
      literal(in);
      break;
    case 2:
      againstTheCLibrary(in);
      break;
    default:
      rules(in);
  }
  return 0;
}
