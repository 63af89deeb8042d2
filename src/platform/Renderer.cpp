#include "platform/Renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/Clusters.h"
#include "platform/CodePage437.h"
#include "platform/Unicode.h"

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

constexpr int kGapFillLimit = 4;     // unchanged cells rewritten rather than jumped over
constexpr int kLongestShift = 8;     // cells inserted or deleted at once (a tab is 8)
constexpr int kShiftedStretch = 12;  // unchanged cells a shift must bring back in a row

// The control sequence CSI value final, with the value left out when it is
// the default 1.
void appendSequence(std::string& out, int value, char final) {
  out += "\x1b[";
  if (value != 1) appendNumber(out, value);
  out += final;
}

bool sameCell(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

// The cells a plane entry's character takes: a cluster those it was interned
// for (0 when the table does not hold it), a code point 2 with kWideHead.
int cellsOf(uint32_t entry) {
  if (isClusterReference(entry)) return clusterWidth(entry & ~kWideHead);
  return (entry & kWideHead) ? 2 : 1;
}

}  // namespace

CursorShape cursorShapeOf(uint8_t startLine, uint8_t endLine) {
  if ((startLine & 0x20) != 0 || startLine > endLine) return CursorShape::hidden;
  if ((endLine - startLine + 1) * 2 >= endLine + 1) return CursorShape::block;
  return CursorShape::underline;
}

Renderer::Renderer(bool colourTerminal) : colour(colourTerminal) {
  // Each attribute's look is the first attribute with the same rendition.
  // The renditions are told apart by a hash first: comparing the strings of
  // every pair took over 0.1 ms of every start, in colour where no two are
  // alike. (A hash map costs more resident pages than it saves.)
  uint64_t hashes[256];
  for (int a = 0; a < 256; ++a) {
    renditions[a] = renditionOf(static_cast<uint8_t>(a));
    uint64_t hash = 14695981039346656037ull;
    for (char c : renditions[a]) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    hashes[a] = hash;
    int look = a;
    for (int b = 0; b < a; ++b) {
      if (hashes[b] == hash && renditions[b] == renditions[a]) {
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
  setScreenSize(kLayoutColumns, kLayoutRows);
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
  terminalColumns = columns;
  terminalRows = rows;
  clipToTerminal();
}

void Renderer::setScreenSize(int columns, int rows) {
  if (columns == screenColumns && rows == screenRows && !shown.empty()) return;
  std::size_t cells = static_cast<std::size_t>(columns) * rows;
  shown.assign(cells * 2, 0);
  shownPlane.assign(cells, 0);
  effective.assign(cells, 0);
  shownPlaneUsed = false;
  movedRows.assign(cells * 2, 0);
  movedRow.assign(static_cast<std::size_t>(columns) * 2, 0);
  rowHashes.assign(static_cast<std::size_t>(rows) * 2, 0);
  changedRows.assign(static_cast<std::size_t>(rows), 0);
  screenColumns = columns;
  screenRows = rows;
  invalidate();
  clipToTerminal();
}

void Renderer::clipToTerminal() {
  int newColumns = terminalColumns < screenColumns ? terminalColumns : screenColumns;
  int newRows = terminalRows < screenRows ? terminalRows : screenRows;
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

// Called before the terminal's cursor leaves where it stands: if that is
// where the hardware cursor goes, DECSC keeps the place (and the rendition)
// for a DECRC at the end of the render.
void Renderer::saveAtCursor(std::string& out) {
  if (saved || finalColumn < 0 || terminalColumn != finalColumn || terminalRow != finalRow) return;
  out +=
      "\x1b"
      "7";
  saved = true;
  savedAttribute = currentAttribute;
}

void Renderer::moveTo(int column, int row, std::string& out) {
  if (column == terminalColumn && row == terminalRow) return;
  saveAtCursor(out);
  std::string best = "\x1b[";
  if (row > 0 || column > 0) appendNumber(best, row + 1);
  if (column > 0) {
    best += ';';
    appendNumber(best, column + 1);
  }
  best += 'H';
  if (terminalColumn >= 0 && terminalRow >= 0) {
    std::string other;
    auto consider = [&] {
      if (other.size() < best.size()) best = other;
      other.clear();
    };
    if (row == terminalRow) {
      if (column == 0) {
        other = "\r";
      } else if (column > terminalColumn) {
        appendSequence(other, column - terminalColumn, 'C');
      } else {
        appendSequence(other, terminalColumn - column, 'D');
      }
      consider();
      appendSequence(other, column + 1, 'G');
      consider();
    } else if (column == terminalColumn) {
      appendSequence(other, row > terminalRow ? row - terminalRow : terminalRow - row,
                     row > terminalRow ? 'B' : 'A');
      consider();
    }
    if (row == terminalRow + 1) {
      // CR LF never scrolls here: the row below is on the screen.
      other = "\r\n";
      if (column > 0) appendSequence(other, column, 'C');
      consider();
      // Nor LF alone; an absolute column after it holds whether or not the
      // terminal also returns to the margin there.
      if (column > 0) {
        other = "\n";
        appendSequence(other, column + 1, 'G');
        consider();
      }
    }
  }
  out += best;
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
  saveAtCursor(out);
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

// A character inserted or deleted inside a row moves everything after it; on
// the terminal ICH or DCH does that for a few bytes, and the cells that come
// out different afterwards (the inserted ones, the row's end) are sent as
// usual. Taken only when it saves cells, and never over a glyph whose width
// the terminal might see differently.
void Renderer::shiftRow(int row, const uint8_t* line, std::string& out) {
  if (terminalColumns > screenColumns) return;
  int width = visibleColumns;
  uint8_t* before = shown.data() + row * screenColumns * 2;
  int first = 0;
  while (first < width && sameCell(line + first * 2, before + first * 2)) ++first;
  if (width - first <= kLongestShift) return;
  // The changed part ends at last; a shift pays only by what it brings back
  // inside first..last. Beyond it the row is as shown already, and blanks
  // that match shifted as well as unshifted (a row's empty tail) bring back
  // nothing: counting them took a shift for rows of unrelated text.
  int last = width - 1;
  while (last > first && sameCell(line + last * 2, before + last * 2)) --last;
  auto matchesShifted = [&](int column, int shift) {
    int from = column - shift;
    return from >= first && from < width && sameCell(line + column * 2, before + from * 2);
  };
  // Whether a stretch of kShiftedStretch cells inside first..last matches
  // the row shifted. Such a stretch holds one of the columns probed, every
  // kShiftedStretch-th from first on, so a row of new text costs a few
  // probes a shift instead of a pass over its width.
  auto bringsBackAStretch = [&](int shift) {
    for (int probe = first + kShiftedStretch - 1; probe <= last; probe += kShiftedStretch) {
      if (!matchesShifted(probe, shift)) continue;
      int from = probe;
      int to = probe;
      while (from > first && matchesShifted(from - 1, shift)) --from;
      while (to < last && matchesShifted(to + 1, shift)) ++to;
      if (to - from + 1 >= kShiftedStretch) return true;
      probe = to;
    }
    return false;
  };
  // Roughly the bytes that bring the terminal from shows to line: the glyphs,
  // a move for every run of changed cells, a rendition for every change of
  // it among them.
  auto cost = [&](const uint8_t* shows) {
    int bytes = 0;
    int look = -1;
    bool inRun = false;
    for (int column = first; column < width; ++column) {
      const uint8_t* cell = line + column * 2;
      if (sameCell(cell, shows + column * 2)) {
        inRun = false;
        continue;
      }
      if (!inRun) bytes += 6;
      inRun = true;
      if (lookOf[cell[1]] != look) bytes += 8;
      look = lookOf[cell[1]];
      bytes += glyphLength[cell[0]];
    }
    return bytes;
  };
  // What the terminal shows after a shift; the cells it blanked (in a colour
  // that depends on the terminal) are marked as differing from anything.
  uint8_t* moved = movedRow.data();
  auto shifted = [&](int shift) {
    for (int column = first; column < width; ++column) {
      int from = column - shift;
      bool blank = shift > 0 ? from < first : from >= width;
      moved[column * 2] = blank ? static_cast<uint8_t>(line[column * 2] ^ 1) : before[from * 2];
      moved[column * 2 + 1] = blank ? line[column * 2 + 1] : before[from * 2 + 1];
    }
  };
  int bestShift = 0;  // cells, positive inserted, negative deleted
  int bestCost = -1;
  for (int shift = -kLongestShift; shift <= kLongestShift; ++shift) {
    // An insertion or deletion leaves a long stretch of the row as it was,
    // only moved; a row of new text that matches here and there does not.
    if (shift == 0 || !bringsBackAStretch(shift)) continue;
    if (bestCost < 0) bestCost = cost(before) - 10;  // the sequence and a move
    shifted(shift);
    int after = cost(moved);
    if (after < bestCost) {
      bestCost = after;
      bestShift = shift;
    }
  }
  if (bestShift == 0) return;
  for (int column = first; column < width; ++column) {
    if (mayBeWide(before[column * 2])) return;
  }
  moveTo(first, row, out);
  appendSequence(out, bestShift > 0 ? bestShift : -bestShift, bestShift > 0 ? '@' : 'P');
  shifted(bestShift);
  std::memcpy(before + first * 2, moved + first * 2, static_cast<std::size_t>(width - first) * 2);
}

// Rows that stand where other rows stood before (the text scrolled by a line
// or a few): the terminal moves them with DL or IL inside a scroll region,
// and the rows that region blanked are marked as differing from anything,
// to be drawn as usual. Taken when the rows moved would cost more to send
// again than the sequences.
void Renderer::scrollRows(const uint8_t* cells, std::string& out) {
  const std::size_t rowBytes = static_cast<std::size_t>(visibleColumns) * 2;
  auto newRow = [&](int row) { return cells + row * screenColumns * 2; };
  auto oldRow = [&](int row) { return shown.data() + row * screenColumns * 2; };
  auto changedCells = [&](int row) {
    int count = 0;
    for (int column = 0; column < visibleColumns; ++column) {
      count += !sameCell(newRow(row) + column * 2, oldRow(row) + column * 2);
    }
    return count;
  };
  // A move pays only when it saves more cells than it costs, and it saves at
  // most the cells that changed: typing changes a few.
  constexpr int kLeastSaving = 60;
  int changedTotal = 0;
  for (int row = 0; row < visibleRows && changedTotal <= kLeastSaving; ++row) {
    if (std::memcmp(newRow(row), oldRow(row), rowBytes) != 0) changedTotal += changedCells(row);
  }
  if (changedTotal <= kLeastSaving) return;
  // Rows are told apart by a hash first: the search compares every row with
  // every other, and runs on each render that changed something.
  auto hashOf = [&](const uint8_t* row) {
    uint64_t hash = 0;
    std::size_t k = 0;
    for (; k + 8 <= rowBytes; k += 8) {
      uint64_t word;
      std::memcpy(&word, row + k, sizeof word);
      hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
      hash ^= hash >> 29;
    }
    for (; k < rowBytes; ++k) hash = (hash ^ row[k]) * 0x9E3779B97F4A7C15u;
    return hash;
  };
  uint64_t* newHash = rowHashes.data();
  uint64_t* oldHash = newHash + screenRows;
  for (int row = 0; row < visibleRows; ++row) {
    newHash[row] = hashOf(newRow(row));
    oldHash[row] = hashOf(oldRow(row));
  }
  auto sameRow = [&](int row, int from) {
    return newHash[row] == oldHash[from] && std::memcmp(newRow(row), oldRow(from), rowBytes) == 0;
  };
  int bestShift = 0, bestFirst = 0, bestLast = 0, bestSaving = kLeastSaving;
  for (int shift = -(visibleRows - 2); shift <= visibleRows - 2; ++shift) {
    if (shift == 0) continue;
    // Runs of rows r whose new contents are the old contents of row r + shift.
    for (int row = 0; row < visibleRows; ++row) {
      int from = row + shift;
      if (from < 0 || from >= visibleRows) continue;
      if (!sameRow(row, from)) continue;
      int last = row;
      int saving = 0;
      while (last < visibleRows && last + shift >= 0 && last + shift < visibleRows &&
             sameRow(last, last + shift)) {
        saving += changedCells(last);
        ++last;
      }
      --last;
      if (saving > bestSaving) {
        bestSaving = saving;
        bestShift = shift;
        bestFirst = row;
        bestLast = last;
      }
      row = last;
    }
  }
  if (bestShift == 0) return;
  // The region spans the rows moved and the rows they came from.
  int top = bestShift > 0 ? bestFirst : bestFirst + bestShift;
  int bottom = bestShift > 0 ? bestLast + bestShift : bestLast;
  int count = bestShift > 0 ? bestShift : -bestShift;
  saveAtCursor(out);
  out += "\x1b[";
  appendNumber(out, top + 1);
  out += ';';
  appendNumber(out, bottom + 1);
  out += 'r';
  terminalColumn = -1;
  terminalRow = -1;
  moveTo(0, top, out);
  appendSequence(out, count, bestShift > 0 ? 'M' : 'L');
  out += "\x1b[r";  // the whole screen again; the cursor goes home
  terminalColumn = 0;
  terminalRow = 0;
  // What the terminal shows now.
  auto moved = [&](int row) { return movedRows.data() + row * screenColumns * 2; };
  for (int row = top; row <= bottom; ++row) {
    int from = row + bestShift;
    if (from >= top && from <= bottom) {
      std::memcpy(moved(row), oldRow(from), rowBytes);
    } else {
      for (int column = 0; column < visibleColumns; ++column) {
        moved(row)[column * 2] = static_cast<uint8_t>(newRow(row)[column * 2] ^ 1);
        moved(row)[column * 2 + 1] = newRow(row)[column * 2 + 1];
      }
    }
  }
  for (int row = top; row <= bottom; ++row) std::memcpy(oldRow(row), moved(row), rowBytes);
}

void Renderer::renderRow(int row, const uint8_t* line, bool all, std::string& out) {
  uint8_t* before = shown.data() + row * screenColumns * 2;
  bool withPlane = planeShown || shownPlaneUsed;
  if (!all && !withPlane) shiftRow(row, line, out);
  for (int column = 0; column < visibleColumns; ++column) {
    int at = column * 2;
    uint32_t entry = entryAt(row, column);
    if (!all && line[at] == before[at] && line[at + 1] == before[at + 1] &&
        entry == shownEntryAt(row, column))
      continue;
    if (entry == kWideTail) continue;  // drawn with the wide character before it
    if (entry != 0) {
      moveTo(column, row, out);
      writeUnicode(entry, line[at + 1], out);
      continue;
    }
    if (terminalRow == row && terminalColumn >= 0 && terminalColumn < column &&
        column - terminalColumn <= kGapFillLimit) {
      // A short run of unchanged cells in the current rendition costs less
      // to write again than a cursor move over it.
      bool cheap = true;
      for (int gap = terminalColumn; gap < column && cheap; ++gap) {
        uint8_t c = line[gap * 2];
        cheap = entryAt(row, gap) == 0 && lookOf[line[gap * 2 + 1]] == currentAttribute &&
                glyphLength[c] == 1 && !mayBeWide(c) && (colour || !monochromeInvisible(line[gap * 2 + 1]));
      }
      if (cheap) {
        for (int gap = terminalColumn; gap < column; ++gap) out += glyphs[line[gap * 2]][0];
        terminalColumn = column;
      }
    }
    if (colour && glyphs[line[at]][0] == ' ' && glyphLength[line[at]] == 1) {
      // A run of blanks in one rendition (unchanged ones inside it too) is
      // erased with ECH, which leaves the cursor where it is: worth it when
      // the run is longer than the sequence and a move after it.
      uint8_t look = lookOf[line[at + 1]];
      int last = column;
      int end = column;
      while (end < visibleColumns && glyphs[line[end * 2]][0] == ' ' && glyphLength[line[end * 2]] == 1 &&
             lookOf[line[end * 2 + 1]] == look && entryAt(row, end) == 0) {
        if (all || !sameCell(line + end * 2, before + end * 2) || shownEntryAt(row, end) != 0) last = end;
        ++end;
      }
      bool more = false;
      for (int next = last + 1; next < visibleColumns && !more; ++next) {
        more = all || !sameCell(line + next * 2, before + next * 2) ||
               entryAt(row, next) != shownEntryAt(row, next);
      }
      int run = last - column + 1;
      if (run > (more ? 10 : 5)) {
        moveTo(column, row, out);
        setAttribute(line[at + 1], out);
        appendSequence(out, run, 'X');
        column = last;
        continue;
      }
    }
    moveTo(column, row, out);
    writeCell(column, line[at], line[at + 1], out);
  }
}

void Renderer::writeUnicode(uint32_t entry, uint8_t attribute, std::string& out) {
  saveAtCursor(out);
  setAttribute(attribute, out);
  int width = cellsOf(entry);
  if (!colour && monochromeInvisible(attribute)) {
    out.append(static_cast<std::size_t>(width), ' ');
  } else if (isClusterReference(entry)) {
    // Its cells are blanked first (ECH leaves the cursor where it is): a
    // terminal that draws the cluster narrower leaves blanks, never what
    // stood there before.
    appendSequence(out, width, 'X');
    std::size_t count = 0;
    const char* bytes = clusterBytes(entry, count);
    out.append(bytes, count);
  } else {
    if (width > 1) appendSequence(out, width, 'X');
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(encodeUtf8(entry & kPlaneCodePoint, bytes)));
  }
  terminalColumn = -1;
  terminalRow = -1;
}

void Renderer::render(const uint8_t* cells, const HardwareCursor& cursor, std::string& out,
                      const uint32_t* plane) {
  // The effective entries: a character of several cells needs all of them,
  // on the terminal, and each of its other cells needs it; a cluster needs
  // its entry in the table.
  planeShown = false;
  if (plane != nullptr) {
    for (int row = 0; row < visibleRows; ++row) {
      const uint32_t* from = plane + static_cast<std::size_t>(row) * screenColumns;
      uint32_t* to = effective.data() + static_cast<std::size_t>(row) * screenColumns;
      // Most rows hold no entry at all; this test takes a few instructions
      // for a row of any width, where the loop below takes a dozen a cell.
      uint32_t any = 0;
      for (int column = 0; column < visibleColumns; ++column) any |= from[column];
      if (any == 0) {
        std::memset(to, 0, static_cast<std::size_t>(visibleColumns) * sizeof *to);
        continue;
      }
      for (int column = 0; column < visibleColumns; ++column) {
        uint32_t entry = from[column];
        int width = 1;
        if (entry == kWideTail) {
          entry = 0;
        } else if (entry != 0) {
          width = cellsOf(entry);
          bool whole =
              width > 0 && column + width <= visibleColumns && ((entry & kWideHead) != 0) == (width > 1);
          for (int tail = 1; tail < width && whole; ++tail) whole = from[column + tail] == kWideTail;
          if (!whole) {
            entry = 0;
            width = 1;
          }
        }
        to[column] = entry;
        for (int tail = 1; tail < width; ++tail) to[column + tail] = kWideTail;
        column += width - 1;
        planeShown = planeShown || entry != 0;
      }
    }
  }
  bool all = fullRepaint;
  if (all) {
    out += "\x1b[0m\x1b[2J";
    currentAttribute = -1;
    terminalColumn = -1;
    terminalRow = -1;
  }
  bool cursorShown = cursor.shape != CursorShape::hidden && cursor.column >= 0 &&
                     cursor.column < visibleColumns && cursor.row >= 0 && cursor.row < visibleRows;
  finalColumn = cursorShown ? cursor.column : -1;
  finalRow = cursor.row;
  saved = false;
  // Rows with Unicode characters are not moved on the terminal: their cells
  // are compared with their entries.
  bool withPlane = planeShown || shownPlaneUsed;
  if (!all && !withPlane) scrollRows(cells, out);
  uint8_t* changed = changedRows.data();
  for (int row = 0; row < visibleRows; ++row) {
    const uint8_t* line = cells + row * screenColumns * 2;
    changed[row] = all || std::memcmp(line, shown.data() + row * screenColumns * 2, visibleColumns * 2) != 0;
    if (!changed[row] && withPlane) {
      const std::size_t at = static_cast<std::size_t>(row) * screenColumns;
      const std::size_t bytes = static_cast<std::size_t>(visibleColumns) * sizeof(uint32_t);
      if (planeShown && shownPlaneUsed) {
        changed[row] = std::memcmp(effective.data() + at, shownPlane.data() + at, bytes) != 0;
      } else {
        const uint32_t* entries = (planeShown ? effective : shownPlane).data() + at;
        uint32_t any = 0;
        for (int column = 0; column < visibleColumns; ++column) any |= entries[column];
        changed[row] = any != 0;
      }
    }
  }
  // The rows from the cursor's round to the end and back, so that the
  // cursor's own row (where typing shows) comes first.
  int start = cursorShown && !all ? cursor.row : 0;
  for (int i = 0; i < visibleRows; ++i) {
    int row = (start + i) % visibleRows;
    if (changed[row]) renderRow(row, cells + row * screenColumns * 2, all, out);
  }
  if (saved) {
    out +=
        "\x1b"
        "8";
    terminalColumn = finalColumn;
    terminalRow = finalRow;
    currentAttribute = savedAttribute;
    saved = false;
  }
  finalColumn = -1;
  // What the terminal shows now. Where the whole screen is visible, the rows
  // that did not change are shown already, and the entries of this render
  // are swapped in whole, since the next render writes every entry anew.
  bool whole = visibleColumns == screenColumns && visibleRows == screenRows;
  if (whole) {
    const std::size_t rowBytes = static_cast<std::size_t>(screenColumns) * 2;
    for (int row = 0; row < visibleRows; ++row) {
      if (changed[row]) std::memcpy(shown.data() + row * rowBytes, cells + row * rowBytes, rowBytes);
    }
  } else {
    std::memcpy(shown.data(), cells, shown.size());
  }
  if (planeShown) {
    if (whole) {
      shownPlane.swap(effective);
    } else {
      shownPlane = effective;
    }
  } else if (shownPlaneUsed) {
    std::fill(shownPlane.begin(), shownPlane.end(), 0);
  }
  shownPlaneUsed = planeShown;
  planeShown = false;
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
