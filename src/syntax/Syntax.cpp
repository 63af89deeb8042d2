/*
 * Runs compiled rules over one line at a time, painting attributes and carrying open regions from
 * line to line as a bit mask. A palette made by paletteFor supplies each rule's attribute;
 * highlightLine paints with it, while nextState walks the same regions without painting. Both go
 * through followRegion, so their states agree. Each match writes into the mode's one match data
 * block, so two threads must not match in the same mode of a Syntax at once, const though the
 * methods are.
 */
#include "syntax/Syntax.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <new>

namespace {

pcre2_code* codeOf(void* p) { return static_cast<pcre2_code*>(p); }

}  // namespace

CompiledRegex::~CompiledRegex() { pcre2_code_free(codeOf(code)); }

CompiledRegex& CompiledRegex::operator=(CompiledRegex&& other) noexcept {
  // Without this test a move onto itself would free the expression and end with null.
  if (this != &other) {
    pcre2_code_free(codeOf(code));
    code = other.code;
    required = other.required;
    // Ownership has moved; the other's destructor then frees null, which PCRE2 ignores.
    other.code = nullptr;
  }
  return *this;
}

Syntax::~Syntax() {
  for (Mode& mode : modes) {
    pcre2_match_data_free(static_cast<pcre2_match_data*>(mode.matchData));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(mode.matchContext));
    pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(mode.jitStack));
  }
}

bool Syntax::paletteFor(uint8_t windowAttribute, SyntaxPalette& palette) const {
  try {
    palette.rules.resize(rules.size());
  } catch (const std::bad_alloc&) {
    palette.rules.clear();
    return false;
  }
  palette.window = windowAttribute;
  for (size_t r = 0; r < rules.size(); ++r)
    palette.rules[r] = static_cast<int16_t>(syntaxAttribute(rules[r].color, windowAttribute));
  return true;
}

bool Syntax::find(const Mode& mode, const CompiledRegex& regex, const char* text, int length, int from,
                  bool nonEmpty, int& found, int& foundEnd) const {
  if (regex.code == nullptr || from > length) return false;
  if (regex.required >= 0 &&
      std::memchr(text + from, regex.required, static_cast<size_t>(length - from)) == nullptr)
    return false;
  // The whole line is passed with from as an offset, not a pointer moved on, so that ^ and \b
  // still judge by the bytes before from.
  auto* data = static_cast<pcre2_match_data*>(mode.matchData);
  // A match that cannot be decided within the limits counts as none.
  int result =
      pcre2_match(codeOf(regex.code), reinterpret_cast<PCRE2_SPTR>(text), static_cast<PCRE2_SIZE>(length),
                  static_cast<PCRE2_SIZE>(from), nonEmpty ? PCRE2_NOTEMPTY : 0, data,
                  static_cast<pcre2_match_context*>(mode.matchContext));
  if (result < 0) return false;
  PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  found = static_cast<int>(offsets[0]);
  foundEnd = static_cast<int>(offsets[1]);
  // \K can put a match's start after its end; such a match is empty here.
  if (foundEnd < found) foundEnd = found;
  return true;
}

bool Syntax::followRegion(const Mode& mode, size_t r, bool open, const char* text, int length, uint8_t* paint,
                          int attribute) const {
  // The region is followed even when nothing is painted, since the state must not depend on a
  // window's colours.
  auto fill = [&](int from, int to) {
    if (paint != nullptr && attribute >= 0 && to > from)
      std::memset(paint + from, attribute, static_cast<size_t>(to - from));
  };
  const CompiledRegex& start = mode.starts[r];
  const CompiledRegex& end = mode.ends[r];
  int at = 0;
  int s = 0;
  int e = 0;
  if (open) {
    // An end may be empty: $ closes the region at the end of the line it is on.
    if (!find(mode, end, text, length, 0, false, s, e)) {
      fill(0, length);
      return true;
    }
    fill(0, e);
    at = e;
  }
  // A start is never empty, so each round moves on: the end is looked for
  // after the start's match, and the next start after the end's.
  while (find(mode, start, text, length, at, true, s, e)) {
    // The end is sought from e, so a start never serves as its own end. With a quote as both, the
    // line a "b" c has its start at [2, 3) and its end at [4, 5); [2, 5) is painted and the search
    // goes on from 5.
    int regionStart = s;
    int endStart = 0;
    int endEnd = 0;
    if (!find(mode, end, text, length, e, false, endStart, endEnd)) {
      fill(regionStart, length);
      return true;
    }
    fill(regionStart, endEnd);
    at = endEnd;
  }
  return false;
}

SyntaxState Syntax::highlightLine(const SyntaxPalette& palette, bool utf8, SyntaxState state,
                                  const char* text, int length, uint8_t* attributes) const {
  if (length > 0) std::memset(attributes, palette.window, static_cast<size_t>(length));
  const Mode& mode = modes[utf8];
  if (!mode.prepared || palette.rules.size() != rules.size()) return state;
  // A region that did not compile has nothing that could close it, so its bit is dropped.
  state &= mode.live;
  if (length > kSyntaxLineLimit) {
    for (size_t r = 0; r < rules.size(); ++r) {
      if (rules[r].region && (state >> rules[r].regionBit & 1) && palette.rules[r] >= 0)
        std::memset(attributes, palette.rules[r], static_cast<size_t>(length));
    }
    return state;
  }
  SyntaxState next = state;
  for (size_t r = 0; r < rules.size(); ++r) {
    const SyntaxRule& rule = rules[r];
    const int attribute = palette.rules[r];
    if (rule.region) {
      if (mode.ends[r].code == nullptr) continue;
      SyntaxState bit = SyntaxState{1} << rule.regionBit;
      if (followRegion(mode, r, (state & bit) != 0, text, length, attributes, attribute))
        next |= bit;
      else
        next &= ~bit;
      continue;
    }
    // A single expression leaves no state behind, so unlike a region it can be skipped whole.
    if (attribute < 0) continue;
    int s = 0;
    int e = 0;
    for (int at = 0; find(mode, mode.starts[r], text, length, at, true, s, e); at = e > at ? e : at + 1)
      std::memset(attributes + s, attribute, static_cast<size_t>(e - s));
  }
  return next;
}

SyntaxState Syntax::nextState(bool utf8, SyntaxState state, const char* text, int length) const {
  const Mode& mode = modes[utf8];
  if (!mode.prepared) return state;
  state &= mode.live;
  // These exits give the state highlightLine gives: a long line passes it on, and without live
  // regions it is already 0.
  if (length > kSyntaxLineLimit || mode.live == 0) return state;
  SyntaxState next = state;
  // Regions missing from this list have their bits cleared by live above, so leaving them out
  // changes nothing.
  for (int i = 0; i < mode.regionRuleCount; ++i) {
    const size_t r = mode.regionRules[i];
    SyntaxState bit = SyntaxState{1} << rules[r].regionBit;
    if (followRegion(mode, r, (state & bit) != 0, text, length, nullptr, -1))
      next |= bit;
    else
      next &= ~bit;
  }
  return next;
}
