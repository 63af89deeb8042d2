#include "platform/Console.h"

#include <cstring>

#include "platform/Unicode.h"

namespace {

Console* current = nullptr;

void blankCells(uint8_t* cells, uint32_t* plane, int from, int count, uint8_t attribute) {
  for (int i = 0; i < count; ++i) {
    cells[(from + i) * 2] = ' ';
    cells[(from + i) * 2 + 1] = attribute;
    plane[from + i] = 0;
  }
}

}  // namespace

Console* activeConsole() { return current; }
void setActiveConsole(Console* console) { current = console; }

// Every console starts with a screen of the layout's size; the geometry is
// the newest console's.
Console::Console() { resizeScreen(kLayoutColumns, kLayoutRows); }

bool Console::widthsChanged() const { return laidOutWidths != widthGeneration(); }

bool Console::screenNeedsResize() const {
  if (widthsChanged()) return true;
  if (wantedColumns <= 0 || wantedRows <= 0) return false;
  return laidOutColumns(wantedColumns) != screenWidth() || laidOutRows(wantedRows) != screenHeight();
}

void Console::resizeScreen(int columns, int rows) {
  // Taken as laid out even when memory runs out below: the screen is drawn
  // again at its old size, and not asked for again and again.
  laidOutWidths = widthGeneration();
  std::size_t count = static_cast<std::size_t>(laidOutColumns(columns)) * laidOutRows(rows);
  std::vector<uint8_t> resized(count * 2);
  std::vector<uint32_t> resizedPlane(count);
  cells.swap(resized);
  plane.swap(resizedPlane);
  setScreenSize(columns, rows);
  blankCells(cells.data(), plane.data(), 0, screenCells(), 7);
}

void Console::setVideoMode(int newMode) {
  mode = newMode;
  page = 0;
  blankCells(cells.data(), plane.data(), 0, screenCells(), 7);
}

void Console::setActivePage(int newPage) { page = newPage; }

void Console::setCursorScanLines(uint8_t start, uint8_t end) {
  cursorStart = start;
  cursorEnd = end;
}

void Console::setCursorPosition(int column, int row) {
  cursorX = column;
  cursorY = row;
}

void Console::scrollUp(int x1, int y1, int x2, int y2, int lines, uint8_t attribute) {
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  int columns = screenWidth();
  if (x2 >= columns) x2 = columns - 1;
  if (y2 >= screenHeight()) y2 = screenHeight() - 1;
  if (x1 > x2 || y1 > y2) return;
  int height = y2 - y1 + 1;
  int width = x2 - x1 + 1;
  // With lines equal to height the copy loop does not run and the whole rectangle is blanked.
  if (lines <= 0 || lines >= height) lines = height;
  // Rows are copied from the top down, so each is read before it is overwritten. For rows 2 to 5
  // and one line, rows 3 to 5 move to 2 to 4 and row 5 is blanked.
  for (int row = y1; row + lines <= y2; ++row) {
    std::memmove(cells.data() + (row * columns + x1) * 2, cells.data() + ((row + lines) * columns + x1) * 2,
                 width * 2);
    std::memmove(plane.data() + row * columns + x1, plane.data() + (row + lines) * columns + x1,
                 width * sizeof(uint32_t));
  }
  for (int row = y2 - lines + 1; row <= y2; ++row)
    blankCells(cells.data(), plane.data(), row * columns + x1, width, attribute);
}
