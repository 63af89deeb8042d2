#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "syntax/SyntaxColor.h"

// A line's start state: one bit per start/end rule of its syntax (bit n for
// the n-th such rule in file order), set while that rule's region is open.
using SyntaxState = uint64_t;
constexpr int kSyntaxRegionMost = 64;
// A longer line is coloured only by the regions open at its start, and
// passes its start state on unchanged: a minified file costs no more than a
// plain one.
constexpr int kSyntaxLineLimit = 10000;

// A compiled PCRE2 expression (null: none), freed with its owner.
class CompiledRegex {
 public:
  CompiledRegex() = default;
  ~CompiledRegex();
  CompiledRegex(CompiledRegex&& other) noexcept : code(other.code), required(other.required) {
    other.code = nullptr;
  }
  CompiledRegex& operator=(CompiledRegex&& other) noexcept;
  CompiledRegex(const CompiledRegex&) = delete;
  CompiledRegex& operator=(const CompiledRegex&) = delete;

  void* code = nullptr;  // pcre2_code_8
  // A byte that every match holds (-1: none known): a line without it is
  // passed over without a call to the matcher, which most lines are.
  int required = -1;
};

// One `color` or `icolor` rule: a single expression that colours each of
// its matches in a line, or a start/end pair that colours from a match of
// start to the first match of end after it, over as many lines as it takes.
struct SyntaxRule {
  std::string start;  // the PCRE2 pattern (translated)
  std::string end;    // the end's PCRE2 pattern; used only by a region
  bool region = false;
  bool caseless = false;
  SyntaxColor color;
  int regionBit = -1;  // a region's bit in the state
  int file = 0;        // where it was written: the set's file number and the line
  int line = 0;
};

// An expression of a syntax's file name or header list, with where it was
// written.
struct SyntaxPattern {
  std::string pattern;  // PCRE2 (translated)
  int file = 0;
  int line = 0;
};

// The attribute each rule of a syntax paints with in one window (-1: the
// rule paints nothing there), and the window's own, for the bytes no rule
// colours. Made by Syntax::paletteFor for each window attribute.
struct SyntaxPalette {
  uint8_t window = 0x07;
  std::vector<int16_t> rules;
};

// One syntax: its name, how a file is recognised as being of it, and its
// rules in file order, later ones painting over earlier ones. Its
// expressions are compiled on first use, for bytes (a PC text) or for UTF-8
// (a UTF-8 text, whose stray bytes match nothing) on their own, by
// SyntaxSet::prepare; a rule that does not compile is left out.
class Syntax {
 public:
  Syntax() = default;
  ~Syntax();
  Syntax(const Syntax&) = delete;
  Syntax& operator=(const Syntax&) = delete;

  const std::string& name() const { return syntaxName; }
  int regionCount() const { return regions; }
  int ruleCount() const { return static_cast<int>(rules.size()); }
  bool prepared(bool utf8) const { return modes[utf8].prepared; }

  // Fills palette for a window of this attribute; false without memory.
  bool paletteFor(uint8_t windowAttribute, SyntaxPalette& palette) const;

  // Colours text[0, length), one line without its line end, from the start
  // state: attributes[i] becomes the attribute of byte i. Returns the next
  // line's start state. Allocates nothing. Without prepare (or for a
  // palette of another syntax) every byte gets the window's attribute and
  // the state passes on unchanged.
  SyntaxState highlightLine(const SyntaxPalette& palette, bool utf8, SyntaxState state, const char* text,
                            int length, uint8_t* attributes) const;
  // The next line's start state alone: what highlightLine returns.
  SyntaxState nextState(bool utf8, SyntaxState state, const char* text, int length) const;

 private:
  friend class SyntaxSet;

  struct Mode {
    bool prepared = false;
    // Per rule: its start (or only) expression, then its end; null where
    // it did not compile.
    std::vector<CompiledRegex> starts;
    std::vector<CompiledRegex> ends;
    void* matchData = nullptr;     // pcre2_match_data_8 of one pair
    void* matchContext = nullptr;  // pcre2_match_context_8 with the limits, or null
    void* jitStack = nullptr;      // pcre2_jit_stack_8 of the context, or null
    SyntaxState live = 0;          // the bits of the regions that compiled
    // The rules of those regions, in file order.
    uint32_t regionRules[kSyntaxRegionMost] = {};
    int regionRuleCount = 0;
  };

  // The first match in text[0, length) at or after from: [found, foundEnd).
  bool find(const Mode& mode, const CompiledRegex& regex, const char* text, int length, int from,
            bool nonEmpty, int& found, int& foundEnd) const;
  // Tracks the region of rule r through the line (painting it with
  // attribute when paint is not null); true when it is open at the end.
  bool followRegion(const Mode& mode, size_t r, bool open, const char* text, int length, uint8_t* paint,
                    int attribute) const;

  std::string syntaxName;
  std::vector<SyntaxPattern> names;
  std::vector<SyntaxPattern> headers;
  std::vector<SyntaxRule> rules;
  int regions = 0;
  int file = 0;  // where the syntax command was written
  int line = 0;
  // The file name and header expressions, compiled when a syntax is first
  // chosen (in byte mode); null where they did not compile.
  bool recognisable = false;
  std::vector<CompiledRegex> nameCodes;
  std::vector<CompiledRegex> headerCodes;
  Mode modes[2];  // bytes, UTF-8
};
