#pragma once

#include <utf8proc.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Unicode.h"

// Unicode's own cases of grapheme cluster boundaries (GraphemeBreakTest.txt
// of Debian's unicode-data), read where the system keeps them: each a text
// in UTF-8 and the byte offsets of its breaks, 0 and its end among them.
// Cases that a line of text never holds (CR, LF) or UTF-8 cannot
// (surrogates) are left out.
struct GraphemeBreakCase {
  std::string line;  // the case as the file gives it, for messages
  std::string text;
  std::vector<size_t> breaks;
};

// The cases, or none with why in skipReason: the file is not installed, or
// is of another Unicode version than utf8proc's, whose answers would differ
// where the rules or the properties changed.
inline std::vector<GraphemeBreakCase> graphemeBreakCases(std::string& skipReason) {
  const char* path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
  std::vector<GraphemeBreakCase> cases;
  std::ifstream file(path);
  if (!file) {
    skipReason = std::string(path) + " is not installed (Debian's unicode-data)";
    return cases;
  }
  std::string line;
  std::getline(file, line);
  const std::string version = utf8proc_unicode_version();
  if (line.find("GraphemeBreakTest-" + version + ".txt") == std::string::npos) {
    skipReason = std::string(path) + " is not of Unicode " + version + ", utf8proc's: " + line;
    return cases;
  }
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    if (line.empty() || line[0] != '\xC3') continue;  // every case begins with the break sign
    std::istringstream words(line);
    std::string word;
    GraphemeBreakCase c{line, {}, {}};
    bool usable = true;
    while (words >> word) {
      if (word == "\xC3\xB7") {  // ÷
        c.breaks.push_back(c.text.size());
      } else if (word != "\xC3\x97") {  // not ×: a code point
        auto codePoint = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
        if (codePoint == 0x0A || codePoint == 0x0D || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
          usable = false;
        char bytes[4];
        if (usable) c.text.append(bytes, static_cast<size_t>(encodeUtf8(codePoint, bytes)));
      }
    }
    if (usable) cases.push_back(std::move(c));
  }
  return cases;
}
