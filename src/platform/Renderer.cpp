#include "platform/Renderer.h"

#include <cstring>

#include "platform/CodePage437.h"

namespace {

// The PC's colour numbers have blue in bit 0 and red in bit 2; the
// terminal's have them the other way round.
int ansiColour(int pc) { return (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

// Monochrome rules of the PC: the foreground's low three bits and the
// background's three colour bits decide between nothing shown, underline,
// reverse and normal; bit 3 brightens, bit 7 blinks.
bool monochromeInvisible(uint8_t attribute) { return (attribute & 0x77) == 0x00; }
bool monochromeUnderline(uint8_t attribute) { return (attribute & 0x77) == 0x01; }
bool monochromeReverse(uint8_t attribute) { return (attribute & 0x77) == 0x70; }

// Glyphs the terminal might draw two cells wide (symbols that have emoji
// forms); after one, the next cell is placed explicitly.
bool mayBeWide(uint8_t character) { return (character >= 0x01 && character < 0x20) || character == 0x7F; }

void appendNumber(std::string& out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

constexpr int kGapFillLimit = 4;  // unchanged cells rewritten rather than jumped over

}  // namespace

CursorShape cursorShapeOf(uint8_t startLine, uint8_t endLine) {
  if ((startLine & 0x20) != 0 || startLine > endLine) return CursorShape::hidden;
  if ((endLine - startLine + 1) * 2 >= endLine + 1) return CursorShape::block;
  return CursorShape::underline;
}

Renderer::Renderer(bool colourTerminal) : colour(colourTerminal) {
  for (int a = 0; a < 256; ++a) renditions[a] = renditionOf(static_cast<uint8_t>(a));
  for (int a = 0; a < 256; ++a) {
    int look = a;
    for (int b = 0; b < a; ++b) {
      if (renditions[b] == renditions[a]) {
        look = b;
        break;
      }
    }
    lookOf[a] = static_cast<uint8_t>(look);
  }
  for (int c = 0; c < 256; ++c) {
    char bytes[4] = {};
    int length = cp437ToUtf8(static_cast<uint8_t>(c), bytes);
    if (length < 1 || length > 3) {
      bytes[0] = ' ';
      length = 1;
    }
    std::memcpy(glyphs[c], bytes, sizeof bytes);
    glyphLength[c] = static_cast<uint8_t>(length);
  }
  std::memset(shown, 0, sizeof shown);
}

std::string Renderer::renditionOf(uint8_t attribute) const {
  std::string sgr = "0";
  if (colour) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4 & 0x07;
    if (attribute & 0x80) sgr += ";5";
    sgr += ';';
    appendNumber(sgr, (foreground < 8 ? 30 : 90) + ansiColour(foreground & 7));
    sgr += ';';
    appendNumber(sgr, 40 + ansiColour(background));
    return sgr;
  }
  if (monochromeInvisible(attribute)) return sgr;
  if (attribute & 0x08) sgr += ";1";
  if (monochromeUnderline(attribute)) sgr += ";4";
  if (attribute & 0x80) sgr += ";5";
  if (monochromeReverse(attribute)) sgr += ";7";
  return sgr;
}

void Renderer::setTerminalSize(int columns, int rows) {
  int newColumns = columns < kScreenColumns ? columns : kScreenColumns;
  int newRows = rows < kScreenRows ? rows : kScreenRows;
  if (newColumns < 0) newColumns = 0;
  if (newRows < 0) newRows = 0;
  if (newColumns != visibleColumns || newRows != visibleRows) invalidate();
  visibleColumns = newColumns;
  visibleRows = newRows;
}

void Renderer::invalidate() {
  fullRepaint = true;
  currentAttribute = -1;
  terminalColumn = -1;
  terminalRow = -1;
  shapeKnown = false;
  visibleKnown = false;
}

void Renderer::moveTo(int column, int row, std::string& out) {
  if (column == terminalColumn && row == terminalRow) return;
  out += "\x1b[";
  if (row > 0 || column > 0) appendNumber(out, row + 1);
  if (column > 0) {
    out += ';';
    appendNumber(out, column + 1);
  }
  out += 'H';
  terminalColumn = column;
  terminalRow = row;
}

void Renderer::setAttribute(uint8_t attribute, std::string& out) {
  int look = lookOf[attribute];
  if (look == currentAttribute) return;
  out += "\x1b[";
  if (colour && currentAttribute >= 0) {
    // Only the parts that differ; the rendition otherwise stays as it is.
    uint8_t previous = static_cast<uint8_t>(currentAttribute);
    bool first = true;
    auto part = [&](int value) {
      if (!first) out += ';';
      appendNumber(out, value);
      first = false;
    };
    if ((previous ^ attribute) & 0x80) part(attribute & 0x80 ? 5 : 25);
    if ((previous ^ attribute) & 0x0F) {
      int foreground = attribute & 0x0F;
      part((foreground < 8 ? 30 : 90) + ansiColour(foreground & 7));
    }
    if ((previous ^ attribute) & 0x70) part(40 + ansiColour(attribute >> 4 & 7));
  } else {
    out += renditions[attribute];
  }
  out += 'm';
  currentAttribute = look;
}

void Renderer::writeCell(int column, uint8_t character, uint8_t attribute, std::string& out) {
  setAttribute(attribute, out);
  if (!colour && monochromeInvisible(attribute)) character = ' ';
  out.append(glyphs[character], glyphLength[character]);
  if (column + 1 >= visibleColumns || mayBeWide(character)) {
    // In the last column the cursor stays put (auto-wrap is off); after a
    // symbol its place depends on how wide the terminal drew it.
    terminalColumn = -1;
    terminalRow = -1;
  } else {
    terminalColumn = column + 1;
  }
}

void Renderer::render(const uint8_t* cells, const HardwareCursor& cursor, std::string& out) {
  bool all = fullRepaint;
  if (all) {
    out += "\x1b[0m\x1b[2J";
    currentAttribute = -1;
    terminalColumn = -1;
    terminalRow = -1;
  }
  for (int row = 0; row < visibleRows; ++row) {
    const uint8_t* line = cells + row * kScreenColumns * 2;
    uint8_t* before = shown + row * kScreenColumns * 2;
    if (!all && std::memcmp(line, before, visibleColumns * 2) == 0) continue;
    for (int column = 0; column < visibleColumns; ++column) {
      int at = column * 2;
      if (!all && line[at] == before[at] && line[at + 1] == before[at + 1]) continue;
      if (terminalRow == row && terminalColumn >= 0 && terminalColumn < column &&
          column - terminalColumn <= kGapFillLimit) {
        // A short run of unchanged cells in the current rendition costs less
        // to write again than a cursor move over it.
        bool cheap = true;
        for (int gap = terminalColumn; gap < column && cheap; ++gap) {
          uint8_t c = line[gap * 2];
          cheap = lookOf[line[gap * 2 + 1]] == currentAttribute && glyphLength[c] == 1 && !mayBeWide(c) &&
                  (colour || !monochromeInvisible(line[gap * 2 + 1]));
        }
        if (cheap) {
          for (int gap = terminalColumn; gap < column; ++gap) out += glyphs[line[gap * 2]][0];
          terminalColumn = column;
        }
      }
      moveTo(column, row, out);
      writeCell(column, line[at], line[at + 1], out);
    }
  }
  std::memcpy(shown, cells, kScreenBytes);
  fullRepaint = false;
  renderCursor(cursor, out);
}

void Renderer::renderCursor(const HardwareCursor& cursor, std::string& out) {
  CursorShape shape = cursor.shape;
  if (cursor.column < 0 || cursor.column >= visibleColumns || cursor.row < 0 || cursor.row >= visibleRows)
    shape = CursorShape::hidden;
  if (shape == CursorShape::hidden) {
    if (!visibleKnown || sentVisible) out += "\x1b[?25l";
    visibleKnown = true;
    sentVisible = false;
    return;
  }
  moveTo(cursor.column, cursor.row, out);
  if (cursorShapes && (!shapeKnown || sentShape != shape)) {
    // Blinking, as the PC's cursor is.
    out += shape == CursorShape::block ? "\x1b[1 q" : "\x1b[3 q";
    shapeKnown = true;
    sentShape = shape;
  }
  if (!visibleKnown || !sentVisible) out += "\x1b[?25h";
  visibleKnown = true;
  sentVisible = true;
}
