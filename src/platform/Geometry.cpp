/*
 * Holds the one screen size that the drawing code reads, and limits requested sizes to the
 * supported range.
 */
#include "platform/Geometry.h"

namespace {

// The size of the screen the program draws; every other place asks for it.
struct ScreenSize {
  int width = kLayoutColumns;
  int height = kLayoutRows;
};

ScreenSize screenSize;

}  // namespace

int screenWidth() { return screenSize.width; }

int screenHeight() { return screenSize.height; }

// 70 columns give 80, 100 stay 100 and 3000 give 2000.
int laidOutColumns(int terminalColumns) {
  return terminalColumns < kMinimumColumns   ? kMinimumColumns
         : terminalColumns > kMaximumColumns ? kMaximumColumns
                                             : terminalColumns;
}

int laidOutRows(int terminalRows) {
  return terminalRows < kMinimumRows   ? kMinimumRows
         : terminalRows > kMaximumRows ? kMaximumRows
                                       : terminalRows;
}

// Applies the same limits resizeScreen uses for its cell count, so raw terminal sizes can be
// passed and memory and geometry still agree.
void setScreenSize(int columns, int rows) {
  screenSize.width = laidOutColumns(columns);
  screenSize.height = laidOutRows(rows);
}
