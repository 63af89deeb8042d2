#pragma once

#include <string>
#include <vector>

#include "platform/Unicode.h"
#include "text/Line.h"
#include "text/LineBuffer.h"

// The texts of the buffer's lines, first to last.
inline std::vector<std::string> lineTexts(const LineBuffer& buffer) {
  std::vector<std::string> texts;
  for (const Line* line = buffer.first; line != nullptr; line = line->next)
    texts.emplace_back(line->text, lineLength(line));
  return texts;
}

// The buffer's text as a save writes it: every line with its own end, none
// after the last.
inline std::string savedText(const LineBuffer& buffer) {
  std::string text;
  for (const Line* line = buffer.first; line != nullptr; line = line->next) {
    text.append(line->text, lineLength(line));
    if (line->next != nullptr) text += lineEndBytes(lineEndOf(line));
  }
  return text;
}

// A line limit for the tests of what a full line does: a line of
// kMaxLineLength bytes is more than a test should make, so they give the
// editor this limit instead.
constexpr int kTestLineLimit = 300;

// How a text file's bytes load: each line's text and end, one character at
// a time (an LF ends a line, CR LF when a CR stands before it; the last line
// ends in nothing; an empty file is one empty line).
struct LineShape {
  std::string text;
  LineEnd end;
  bool operator==(const LineShape&) const = default;
};
inline std::vector<LineShape> expectedShapes(const std::string& bytes) {
  std::vector<LineShape> lines;
  std::string line;
  auto take = [&](LineEnd end) {
    lines.push_back({line, end});
    line.clear();
  };
  for (char c : bytes) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      take(LineEnd::kCrLf);
    } else {
      take(LineEnd::kLf);
    }
  }
  take(LineEnd::kNothing);
  return lines;
}
inline std::vector<LineShape> lineShapes(const LineBuffer& buffer) {
  std::vector<LineShape> shapes;
  for (const Line* line = buffer.first; line != nullptr; line = line->next)
    shapes.push_back({std::string(line->text, lineLength(line)), lineEndOf(line)});
  return shapes;
}
