#include "syntax/RegexTranslation.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// POSIX guarantees intervals up to 255; GNU allows 32767, PCRE2 65535.
constexpr long kIntervalMost = 32767;

bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One byte as a PCRE2 literal, inside a class or outside. Letters, digits
// and bytes of 128 and above stand for themselves (after a backslash a
// letter would be an escape); control bytes are written in hex, and every
// other byte is quoted with a backslash, which PCRE2 takes literally before
// any character that is not a letter or digit.
void putLiteral(std::string& out, unsigned char c) {
  if (isAlnum(c) || c >= 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7F) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  } else {
    out += '\\';
    out += static_cast<char>(c);
  }
}

bool knownClass(const char* name, size_t length) {
  static const char* const kClasses[] = {"alpha", "digit", "alnum", "upper", "lower", "space",
                                         "blank", "punct", "print", "graph", "cntrl", "xdigit"};
  for (const char* known : kClasses) {
    if (std::strlen(known) == length && std::memcmp(known, name, length) == 0) return true;
  }
  return false;
}

// Reads the bracket expression whose [ is at p[at] into out as a PCRE2
// class; at is left after its closing ].
bool translateBracket(const char* p, size_t length, size_t& at, std::string& out, const char** error) {
  ++at;
  out += '[';
  if (at < length && p[at] == '^') {
    out += '^';
    ++at;
  }
  bool first = true;
  for (;;) {
    if (at >= length) {
      *error = "Unmatched [ or [^";
      return false;
    }
    if (p[at] == ']' && !first) {
      ++at;
      break;
    }
    first = false;
    // One end of a range, or a class: a byte, [.c.], [=c=] or [:name:].
    auto endpoint = [&](int& byte, bool& isClass) {
      isClass = false;
      if (p[at] == '[' && at + 1 < length && (p[at + 1] == '.' || p[at + 1] == '=' || p[at + 1] == ':')) {
        char kind = p[at + 1];
        size_t from = at + 2;
        size_t close = from;
        while (close + 1 < length && !(p[close] == kind && p[close + 1] == ']')) ++close;
        if (close + 1 >= length) {
          *error = "Unmatched [ or [^";
          return false;
        }
        at = close + 2;
        if (kind == ':') {
          if (!knownClass(p + from, close - from)) {
            *error = "Invalid character class name";
            return false;
          }
          out += "[:";
          out.append(p + from, close - from);
          out += ":]";
          isClass = true;
          return true;
        }
        // Only single bytes collate here: the C locale's elements.
        if (close - from != 1) {
          *error = "Invalid collation character";
          return false;
        }
        byte = static_cast<unsigned char>(p[from]);
        return true;
      }
      byte = static_cast<unsigned char>(p[at]);
      ++at;
      return true;
    };
    int low = 0;
    bool lowIsClass = false;
    if (!endpoint(low, lowIsClass)) return false;
    if (lowIsClass) continue;
    // A - that is last (before the closing ]) is literal, as is a first one.
    if (at + 1 < length && p[at] == '-' && p[at + 1] != ']') {
      ++at;
      int high = 0;
      bool highIsClass = false;
      if (!endpoint(high, highIsClass)) return false;
      if (highIsClass || high < low) {
        *error = "Invalid range end";
        return false;
      }
      putLiteral(out, static_cast<unsigned char>(low));
      out += '-';
      putLiteral(out, static_cast<unsigned char>(high));
    } else {
      putLiteral(out, static_cast<unsigned char>(low));
    }
  }
  out += ']';
  return true;
}

// Reads an interval {m}, {m,}, {m,n} or GNU's {,n} at p[at]; false when
// the { opens none (it is then a literal).
bool readInterval(const char* p, size_t length, size_t& at, long& low, long& high) {
  size_t i = at + 1;
  auto number = [&](long& value) {
    size_t from = i;
    value = 0;
    while (i < length && p[i] >= '0' && p[i] <= '9') {
      if (value <= kIntervalMost) value = value * 10 + (p[i] - '0');
      ++i;
    }
    return i > from;
  };
  bool hasLow = number(low);
  if (!hasLow) low = 0;
  high = low;
  if (i < length && p[i] == ',') {
    ++i;
    if (!number(high)) high = -1;
    if (!hasLow && high < 0) return false;
  } else if (!hasLow) {
    return false;
  }
  if (i >= length || p[i] != '}') return false;
  at = i + 1;
  return true;
}

}  // namespace

bool translateRegex(const char* p, size_t length, std::string& out, const char** error) {
  out.clear();
  out.reserve(length + length / 2 + 8);
  *error = nullptr;
  // Where the item a quantifier would repeat begins in out; kNone where
  // nothing can be repeated (at the start, after ( or |, after an anchor).
  size_t atom = kNone;
  bool afterQuantifier = false;
  std::vector<size_t> groups;  // where each open group begins in out
  // A quantifier after a quantifier repeats the repeated item in POSIX; in
  // PCRE2 it would make the first lazy or possessive, so the item is put in
  // a group of its own first.
  auto quantify = [&](const char* text, size_t count) {
    if (afterQuantifier) {
      out.insert(atom, "(?:");
      out += ')';
    }
    out.append(text, count);
    afterQuantifier = true;
  };
  for (size_t at = 0; at < length;) {
    const unsigned char c = static_cast<unsigned char>(p[at]);
    if ((c == '*' || c == '+' || c == '?') && atom != kNone) {
      quantify(p + at, 1);
      ++at;
      continue;
    }
    if (c == '{' && atom != kNone) {
      size_t next = at;
      long low = 0;
      long high = 0;
      if (readInterval(p, length, next, low, high)) {
        if (low > kIntervalMost || high > kIntervalMost || (high >= 0 && high < low)) {
          *error = "Invalid content of \\{\\}";
          return false;
        }
        char interval[32];
        int count = high < 0 ? std::snprintf(interval, sizeof interval, "{%ld,}", low)
                             : std::snprintf(interval, sizeof interval, "{%ld,%ld}", low, high);
        quantify(interval, static_cast<size_t>(count));
        at = next;
        continue;
      }
    }
    afterQuantifier = false;
    switch (c) {
      case '\\': {
        if (at + 1 >= length) {
          *error = "Trailing backslash";
          return false;
        }
        const unsigned char n = static_cast<unsigned char>(p[at + 1]);
        at += 2;
        atom = kNone;
        switch (n) {
          case '<':
            out += "\\b(?=\\w)";
            break;
          case '>':
            out += "\\b(?<=\\w)";
            break;
          case 'b':
            out += "\\b";
            break;
          case 'B':
            out += "\\B";
            break;
          case '`':
            out += "\\A";
            break;
          case '\'':
            out += "\\z";
            break;
          case 'w':
          case 'W':
          case 's':
          case 'S':
            atom = out.size();
            out += '\\';
            out += static_cast<char>(n);
            break;
          default:
            atom = out.size();
            if (n >= '1' && n <= '9') {
              // \g{n}: a digit after it stays a digit.
              out += "\\g{";
              out += static_cast<char>(n);
              out += '}';
            } else {
              putLiteral(out, n);
            }
        }
        continue;
      }
      case '[':
        atom = out.size();
        if (!translateBracket(p, length, at, out, error)) return false;
        continue;
      case '(':
        groups.push_back(out.size());
        out += '(';
        atom = kNone;
        break;
      case ')':
        if (groups.empty()) {
          atom = out.size();
          out += "\\)";
        } else {
          atom = groups.back();
          groups.pop_back();
          out += ')';
        }
        break;
      case '|':
        out += '|';
        atom = kNone;
        break;
      case '^':
      case '$':
        out += static_cast<char>(c);
        atom = kNone;
        break;
      case '.':
        atom = out.size();
        out += '.';
        break;
      default:
        // Also a quantifier or { with nothing to repeat: literal in POSIX.
        atom = out.size();
        putLiteral(out, c);
    }
    ++at;
  }
  if (!groups.empty()) {
    *error = "Unmatched ( or \\(";
    return false;
  }
  return true;
}
