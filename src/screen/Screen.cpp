/*
 * Keeps the program's picture of the text screen: two bytes per cell, a character and its
 * attribute, with a parallel plane of 32-bit entries for characters the PC set cannot carry.
 * Constructing a Screen chooses the video mode and points the shared screenState at the console's
 * memory, or at private buffers when there is no console. putChar and putUnicode write at outPos
 * and advance it, while the string writers take a column and row and leave outPos alone.
 * Rectangles are saved, restored and swapped with both layers together, in areas that carry their
 * own size. Whatever changes a cell's character must also set its plane entry, or the old
 * character would remain there.
 */
#include "screen/Screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/Mouse.h"
#include "platform/CodePage437.h"
#include "platform/Console.h"
#include "platform/Unicode.h"

constinit ScreenState screenState;

namespace {

// Stands in for screen memory when no console is active, so that drawing
// can never write through a null pointer.
std::vector<uint8_t> detachedScreen;
std::vector<uint32_t> detachedPlane;

// The one-row buffer through which swapRect exchanges cells; a row of the
// screen at its widest so far.
std::vector<uint8_t> scratchRow;
std::vector<uint32_t> scratchPlane;

int rowBytes() { return screenWidth() * 2; }

// Must run again whenever the screen's memory or size may have changed, since all cell addresses
// derive from the two bases set here. It also sends outPos back to the top left cell, so a
// position set earlier is lost.
void pointAtScreenMemory() {
  if (Console* console = activeConsole()) {
    screenState.screenBase = console->screenMemory();
    screenState.planeBase = console->screenPlane();
  } else {
    detachedScreen.assign(static_cast<std::size_t>(screenCells()) * 2, 0);
    detachedPlane.assign(static_cast<std::size_t>(screenCells()), 0);
    screenState.screenBase = detachedScreen.data();
    screenState.planeBase = detachedPlane.data();
  }
  // The scratch rows only grow, so swapRect can rely on room for a full row without checking.
  if (scratchRow.size() < static_cast<std::size_t>(rowBytes())) scratchRow.resize(rowBytes());
  if (scratchPlane.size() < static_cast<std::size_t>(screenWidth())) scratchPlane.resize(screenWidth());
  screenState.outPos = screenState.screenBase;
}

// Keeps the mouse cursor off the cells while screen memory is touched.
class MouseHidden {
 public:
  MouseHidden() { mouseHide(); }
  ~MouseHidden() { mouseShow(); }
  MouseHidden(const MouseHidden&) = delete;
  MouseHidden& operator=(const MouseHidden&) = delete;
};

// Does no range check: a column past the right edge lands in a later row. On 80 columns, column 5
// of row 2 is at byte 2 * 160 + 10 = 330.
uint8_t* cellAt(int column, int row) { return screenState.screenBase + row * rowBytes() + column * 2; }

bool onScreen(const uint8_t* cell) {
  return cell >= screenState.screenBase && cell < screenState.screenBase + screenCells() * 2;
}

// Both layers have the same cell order, so the byte offset halved is the plane index: byte 330
// gives entry 165, which is row 2, column 5 at 80 columns.
uint32_t* planeOf(const uint8_t* cell) { return screenState.planeBase + (cell - screenState.screenBase) / 2; }

// The plane of a save area: after its cells, one entry of 4 bytes (not
// aligned) per cell.
uint8_t* areaPlane(uint8_t* area, int width, int height) {
  // A 3 by 2 area has 12 bytes of cells after the header, then 24 bytes of plane. The entries may
  // be unaligned, so they are copied with memcpy and not read through a uint32_t pointer.
  return area + kSaveAreaHeader + width * height * 2;
}
const uint8_t* areaPlane(const uint8_t* area, int width, int height) {
  return area + kSaveAreaHeader + width * height * 2;
}

void setMonochromePalette() {
  Palette& p = screenState.palette;
  p.blue = p.brown = p.black;
  p.green = p.red = p.darkGray;
  p.cyan = p.magenta = p.lightGray;
  p.lightBlue = p.lightGreen = p.lightRed = p.yellow = p.white;
}

// The part of a row of cells from column x on, width cells wide, that lies
// on the screen: [first, last] in screen columns, empty when first > last.
// Rectangles are the caller's to keep on the screen; this only keeps a
// stray one from reaching memory beyond it.
struct RowSpan {
  int first;
  int last;
};

// With 80 columns, x = -2 and width 5 give [0, 2], and x = 78 and width 5 give [78, 79]. A span
// wholly to the left ends below 0 and one wholly to the right begins past the last column, so both
// come out empty.
RowSpan visibleSpan(int x, int row, int width) {
  if (row < 0 || row >= screenHeight()) return {0, -1};
  int first = x < 0 ? 0 : x;
  int last = x + width - 1;
  if (last >= screenWidth()) last = screenWidth() - 1;
  return {first, last};
}

}  // namespace

// The order matters: the state is reset first, then the mode is settled, and only then are the
// memory pointers taken and the palette chosen from colourScreen.
Screen::Screen() {
  Console* console = activeConsole();
  // From scratch: the colour palette, the normal cursor, attribute 7.
  screenState.reset();
  if (console) {
    int mode = console->videoMode();
    if (mode < kMonochromeTextMode) {
      screenState.colourScreen = 1;
      screenState.cursorStart = 6;
      screenState.cursorEnd = 7;
      // Only modes 2 and 3 are text of the screen's size: the 40-column text
      // modes 0 and 1 would show the cells at the wrong places, so they are switched as
      // well as the graphics modes.
      bool eightyColumnText = mode == 2 || mode == kColourTextMode;
      if (console->activePage() != 0 || !eightyColumnText) {
        console->setVideoMode(kColourTextMode);
        console->setActivePage(0);
      }
    } else if (mode > kMonochromeTextMode) {
      console->setVideoMode(kMonochromeTextMode);
    }
  }
  pointAtScreenMemory();
  if (!screenState.colourScreen) setMonochromePalette();
  if (console) console->setCursorScanLines(screenState.cursorStart, screenState.cursorEnd);
}

// Call after the console's size has changed and before any further drawing; outPos starts again at
// the top left.
void screenResized() { pointAtScreenMemory(); }

// Any position is accepted here; putChar and putUnicode test it when they write.
void gotoXY(int column, int row) { screenState.outPos = cellAt(column, row); }

void setTextAttr(uint8_t attribute) { screenState.textAttr = attribute; }

void putChar(uint8_t character) {
  if (onScreen(screenState.outPos)) {
    MouseHidden hidden;
    screenState.outPos[0] = character;
    screenState.outPos[1] = screenState.textAttr;
    *planeOf(screenState.outPos) = 0;
  }
  // Advances even when nothing was written, so a run that starts before the screen comes into view
  // at the right cell. At the end of a row it goes on in the next one.
  screenState.outPos += 2;
}

// Writes the code point to the plane and the nearest PC byte to the cell, '?' when there is none.
// A width of 2 takes two cells, marked as head and tail in the plane.
void putUnicode(uint32_t codePoint, int width) {
  int shown = unicodeToCp437(codePoint);
  uint8_t byte = shown > 0 ? static_cast<uint8_t>(shown) : '?';
  if (onScreen(screenState.outPos)) {
    MouseHidden hidden;
    screenState.outPos[0] = byte;
    screenState.outPos[1] = screenState.textAttr;
    *planeOf(screenState.outPos) = codePoint;
    // The second half: a blank of the same attribute to the PC screen. A
    // wide character cut by the screen's edge shows its PC byte alone.
    uint8_t* tail = screenState.outPos + 2;
    if (width == 2) {
      // The tail must be in the same row as the head. At 80 columns a head in column 79 of row 0
      // has its tail at cell 80, and 80 % 80 is 0, so the character counts as cut.
      if (onScreen(tail) && (tail - screenState.screenBase) / 2 % screenWidth() != 0) {
        tail[0] = ' ';
        tail[1] = screenState.textAttr;
        *planeOf(tail) = kWideTail;
        *planeOf(screenState.outPos) = codePoint | kWideHead;
      } else {
        *planeOf(screenState.outPos) = 0;
      }
    }
  }
  // Moves on by the full width even when the character was cut, so the caller's column count stays
  // in step with outPos.
  screenState.outPos += 2 * (width == 2 ? 2 : 1);
}

// The entry comes back raw, with the wide head or tail mark still in it; 0 means that the cell's
// PC byte says everything, and is also the answer off the screen.
uint32_t planeAt(int column, int row) {
  if (column < 0 || column >= screenWidth() || row < 0 || row >= screenHeight()) return 0;
  return screenState.planeBase[row * screenWidth() + column];
}

void putCharAt(int column, int row, uint8_t character) {
  gotoXY(column, row);
  putChar(character);
}

// Each byte of text is one PC character in one cell, up to and including lastColumn.
void writeString(int column, int row, int lastColumn, const char* text) {
  if (row < 0 || row >= screenHeight()) return;
  if (lastColumn >= screenWidth()) lastColumn = screenWidth() - 1;
  MouseHidden hidden;
  for (; column <= lastColumn && *text; ++column, ++text) {
    // Characters left of the screen are used up without being drawn: from column -2, "abcd" shows
    // "cd" from column 0.
    if (column < 0) continue;
    uint8_t* cell = cellAt(column, row);
    cell[0] = static_cast<uint8_t>(*text);
    cell[1] = screenState.textAttr;
    *planeOf(cell) = 0;
  }
}

void writeUtf8(int column, int row, int lastColumn, const char* text) {
  writeUtf8(column, row, lastColumn, text, std::strlen(text));
}

// Goes by count and not by a terminator, so a zero byte is drawn like any other. Columns follow
// the width of each unit, and a unit of width 0 is passed over without touching a cell.
void writeUtf8(int column, int row, int lastColumn, const char* text, std::size_t count) {
  if (row < 0 || row >= screenHeight()) return;
  if (lastColumn >= screenWidth()) lastColumn = screenWidth() - 1;
  MouseHidden hidden;
  for (std::size_t at = 0; at < count && column <= lastColumn;) {
    TextUnit unit = textUnitAt(text + at, count - at);
    uint8_t first = static_cast<uint8_t>(text[at]);
    at += static_cast<std::size_t>(unit.length);
    // A character that does not fit entirely is replaced by blanks in the cells it does reach.
    // With lastColumn 79, a unit of width 2 at column 79 would need column 80, so column 79 gets a
    // space and no plane entry.
    bool whole = column >= 0 && column + unit.width - 1 <= lastColumn;
    for (int part = 0; part < unit.width; ++part, ++column) {
      if (column < 0 || column > lastColumn) continue;
      uint8_t* cell = cellAt(column, row);
      cell[1] = unit.marked ? markedAttribute() : screenState.textAttr;
      uint32_t entry = 0;
      if (!whole || part > 0) {
        cell[0] = ' ';
        if (whole) entry = kWideTail;
      } else if ((first < 0x80 && unit.length == 1) || unit.shown == 0) {
        cell[0] = first;  // ASCII, or a stray byte: its PC glyph
      } else {
        int pc = unicodeToCp437(unit.shown);
        cell[0] = static_cast<uint8_t>(pc > 0 ? pc : '?');
        // at has already moved past the unit, so its length is taken off again to find its first
        // byte.
        entry = unitEntry(unit, text + at - unit.length) | (unit.width > 1 ? kWideHead : 0);
      }
      *planeOf(cell) = entry;
    }
  }
}

// Starts at outPos but does not move it. The text is cut at 255 bytes and at the right edge of the
// row, and its bytes are taken as PC characters.
void printAt(const char* format, ...) {
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  long cell = (screenState.outPos - screenState.screenBase) / 2;
  writeString(static_cast<int>(cell % screenWidth()), static_cast<int>(cell / screenWidth()),
              screenWidth() - 1, buffer);
}

// Changes the attribute bytes alone; characters and plane entries stay. A lastColumn before
// firstColumn gives an empty span.
void fillAttr(int row, int firstColumn, int lastColumn, uint8_t attribute) {
  RowSpan span = visibleSpan(firstColumn, row, lastColumn - firstColumn + 1);
  MouseHidden hidden;
  for (int column = span.first; column <= span.last; ++column) cellAt(column, row)[1] = attribute;
}

void clearRect(int x1, int y1, int x2, int y2, int lines, uint8_t attribute) {
  Console* console = activeConsole();
  if (!console) return;
  MouseHidden hidden;
  console->scrollUp(x1, y1, x2, y2, lines, attribute);
}

void setCursor(int column, int row) {
  if (Console* console = activeConsole()) console->setCursorPosition(column, row);
}

void getCursor(int& column, int& row) {
  Console* console = activeConsole();
  column = console ? console->cursorColumn() : 0;
  row = console ? console->cursorRow() : 0;
}

// The shape is remembered even without a console, so getCursorShape returns the last one asked
// for.
void setCursorShape(int shape) {
  screenState.cursorShape = shape;
  Console* console = activeConsole();
  if (!console) return;
  switch (shape) {
    case kCursorHidden:
      // A start line below the end line gives the cursor no lines to show, which hides it.
      console->setCursorScanLines(0xFF, 0);
      break;
    case kCursorNormal:
      console->setCursorScanLines(screenState.cursorStart, screenState.cursorEnd);
      break;
    case kCursorBlock:
      console->setCursorScanLines(0, screenState.cursorEnd);
      break;
    default:
      break;
  }
}

int getCursorShape() { return screenState.cursorShape; }

// Both corners belong to the rectangle, hence the + 1: columns 10 to 12 are 3 cells wide.
int saveAreaSize(int x1, int y1, int x2, int y2) { return saveAreaBytes(x2 - x1 + 1, y2 - y1 + 1); }

namespace {

// Allocated save areas stand in a list, each after a link of its own, so
// that a sweep finds the clusters they refer to.
struct AreaLink {
  AreaLink* previous;
  AreaLink* next;
};

class AllocatedAreas : public ClusterHolder {
 public:
  void markClusters() const override {
    for (const AreaLink* link = first; link; link = link->next)
      markSaveArea(reinterpret_cast<const uint8_t*>(link + 1));
  }
  AreaLink* first = nullptr;
};

AllocatedAreas allocatedAreas;

}  // namespace

// Returns null for an inverted rectangle or when memory runs out. The pointer handed out lies just
// past the link, so it must go back through freeSaveArea and no other way of freeing.
uint8_t* allocSaveArea(int x1, int y1, int x2, int y2) {
  if (x2 < x1 || y2 < y1) return nullptr;
  auto* link = static_cast<AreaLink*>(::operator new(
      sizeof(AreaLink) + static_cast<std::size_t>(saveAreaSize(x1, y1, x2, y2)), std::nothrow));
  if (!link) return nullptr;
  link->previous = nullptr;
  link->next = allocatedAreas.first;
  if (link->next) link->next->previous = link;
  allocatedAreas.first = link;
  auto* area = reinterpret_cast<uint8_t*>(link + 1);
  // Nothing is saved yet: one cell that refers to nothing.
  std::memset(area, 0, static_cast<std::size_t>(saveAreaBytes(1, 1)));
  return area;
}

// Steps back to the link in front of the area and takes it out of the list before the memory goes,
// so that markClusters never walks into a freed area. Null is accepted.
void freeSaveArea(uint8_t* area) {
  if (!area) return;
  AreaLink* link = reinterpret_cast<AreaLink*>(area) - 1;
  if (link->previous) link->previous->next = link->next;
  if (link->next) link->next->previous = link->previous;
  if (allocatedAreas.first == link) allocatedAreas.first = link->next;
  ::operator delete(link);
}

// Reads the size from the header to find the plane, so the header must describe what the area
// really holds.
void markSaveArea(const uint8_t* area) {
  int width = saveAreaWidth(area);
  int height = saveAreaHeight(area);
  markClusterBytes(areaPlane(area, width, height), static_cast<std::size_t>(width) * height);
}

// The area must have at least saveAreaSize bytes for the same corners; nothing here checks it.
void saveRect(int x1, int y1, int x2, int y2, uint8_t* area) {
  int width = x2 - x1 + 1;
  int height = y2 - y1 + 1;
  setSaveAreaSize(area, width, height);
  uint8_t* cells = area + kSaveAreaHeader;
  uint8_t* plane = areaPlane(area, width, height);
  MouseHidden hidden;
  for (int row = y1; row <= y2; ++row, cells += width * 2, plane += width * 4) {
    RowSpan span = visibleSpan(x1, row, width);
    // Cells off the screen are saved as blanks, so the area never holds
    // leftovers of the heap.
    for (int i = 0; i < width; ++i) {
      cells[i * 2] = ' ';
      cells[i * 2 + 1] = 7;
    }
    std::memset(plane, 0, static_cast<std::size_t>(width) * 4);
    if (span.first <= span.last) {
      // The offset keeps clipped cells in their place: with x1 = -2 the first visible column is 0,
      // so copying starts 4 bytes into the row of cells and 8 bytes into the row of plane.
      std::memcpy(cells + (span.first - x1) * 2, cellAt(span.first, row), (span.last - span.first + 1) * 2);
      std::memcpy(plane + (span.first - x1) * 4, planeOf(cellAt(span.first, row)),
                  (span.last - span.first + 1) * 4);
    }
  }
}

// Takes the size from the area but the place from the caller, so a rectangle may return somewhere
// else than it was saved. The area is only read and can be restored again.
void restoreRect(int x, int y, const uint8_t* area) {
  int width = saveAreaWidth(area);
  int height = saveAreaHeight(area);
  const uint8_t* cells = area + kSaveAreaHeader;
  const uint8_t* plane = areaPlane(area, width, height);
  MouseHidden hidden;
  for (int row = y; row < y + height; ++row, cells += width * 2, plane += width * 4) {
    RowSpan span = visibleSpan(x, row, width);
    if (span.first <= span.last) {
      std::memcpy(cellAt(span.first, row), cells + (span.first - x) * 2, (span.last - span.first + 1) * 2);
      std::memcpy(planeOf(cellAt(span.first, row)), plane + (span.first - x) * 4,
                  (span.last - span.first + 1) * 4);
    }
  }
}

// Afterwards the area holds what the screen showed, and a second call at the same place undoes the
// first. Area cells that fall off the screen keep their contents.
void swapRect(int x, int y, uint8_t* area) {
  int width = saveAreaWidth(area);
  int height = saveAreaHeight(area);
  uint8_t* cells = area + kSaveAreaHeader;
  uint8_t* plane = areaPlane(area, width, height);
  MouseHidden hidden;
  for (int row = y; row < y + height; ++row, cells += width * 2, plane += width * 4) {
    RowSpan span = visibleSpan(x, row, width);
    if (span.first > span.last) continue;
    int bytes = (span.last - span.first + 1) * 2;
    uint8_t* screenCells = cellAt(span.first, row);
    uint8_t* areaCells = cells + (span.first - x) * 2;
    std::memcpy(scratchRow.data(), screenCells, bytes);
    std::memcpy(screenCells, areaCells, bytes);
    std::memcpy(areaCells, scratchRow.data(), bytes);
    uint32_t* screenPlane = planeOf(screenCells);
    uint8_t* areaEntries = plane + (span.first - x) * 4;
    // A plane entry takes 4 bytes where a cell takes 2, so 10 cells are 20 bytes of cells and 40
    // of plane.
    std::memcpy(scratchPlane.data(), screenPlane, bytes * 2);
    std::memcpy(screenPlane, areaEntries, bytes * 2);
    std::memcpy(areaEntries, scratchPlane.data(), bytes * 2);
  }
}

int saveAreaWidth(const uint8_t* area) { return (area[0] | area[1] << 8) + 1; }

int saveAreaHeight(const uint8_t* area) { return (area[2] | area[3] << 8) + 1; }

// Each size is stored less one in two bytes, low byte first, which allows 1 to 65536. A width of
// 300 is kept as 299, bytes 43 and 1, and read back as 43 + 256 + 1. A zeroed header therefore
// means one cell, not none.
void setSaveAreaSize(uint8_t* area, int width, int height) {
  area[0] = static_cast<uint8_t>((width - 1) & 0xFF);
  area[1] = static_cast<uint8_t>((width - 1) >> 8);
  area[2] = static_cast<uint8_t>((height - 1) & 0xFF);
  area[3] = static_cast<uint8_t>((height - 1) >> 8);
}
