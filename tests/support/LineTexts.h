#pragma once

#include <string>
#include <vector>

#include "text/Line.h"
#include "text/LineBuffer.h"

// The texts of the buffer's lines, first to last.
inline std::vector<std::string> lineTexts(const LineBuffer& buffer) {
  std::vector<std::string> texts;
  for (const Line* line = buffer.first; line != nullptr; line = line->next) texts.emplace_back(line->text);
  return texts;
}

// The buffer's text as a save writes it: every line ended by CR LF.
inline std::string savedText(const LineBuffer& buffer) {
  std::string text;
  for (const Line* line = buffer.first; line != nullptr; line = line->next)
    text += std::string(line->text) + "\r\n";
  return text;
}
