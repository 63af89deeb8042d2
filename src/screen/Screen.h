#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Clusters.h"
#include "platform/Geometry.h"

// Direct access to the text screen (its size in platform/Geometry.h). Everything draws by writing cells
// into screen memory at screenState.outPos with screenState.textAttr; clearing and the hardware cursor
// go through the (emulated) BIOS video services. There is no off-screen copy:
// what is written is what the console shows at its next flush.

constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;
constexpr int kCursorBlock = 2;

// The palette: fourteen colour values, remapped on a monochrome display. They
// are variables, set by the display detection, not constants: attributes are
// built from them where they are drawn.
struct Palette {
  uint8_t black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6, lightGray = 7,
          darkGray = 8, lightBlue = 9, lightGreen = 10, lightRed = 12, yellow = 14, white = 15;
};

// The state every drawing routine shares. Static storage with constant
// initialisation, so that drawing before a Screen is built (or after it is
// gone) finds null pointers rather than garbage; the Screen object, built by
// GlobalObjects, fills it in by the display detection.
struct ScreenState {
  uint8_t* screenBase = nullptr;  // first cell of screen memory
  // The second plane of screen memory (platform/Console.h, kWideTail): one
  // entry per cell, 0 where the cell's PC byte shows.
  uint32_t* planeBase = nullptr;
  int colourScreen = 0;      // 1 on a colour display
  uint8_t cursorStart = 11;  // scan lines of the normal cursor
  uint8_t cursorEnd = 12;
  int cursorShape = kCursorNormal;  // last shape set
  uint8_t textAttr = 7;             // attribute of every character write
  uint8_t* outPos = nullptr;        // the output position, a cell of screen memory
  Palette palette;

  // Back to the state before any display detection (the colour palette, no
  // screen memory). The console the pointers pointed into may be gone.
  void reset() { *this = ScreenState{}; }
};

extern ScreenState screenState;
// The palette part of the screen state by its short name, as attributes are
// written with it everywhere.
inline constinit Palette& palette = screenState.palette;

// The marked colour: what the text itself cannot show plainly (a zero byte,
// the end of a piece of a long line) stands out in it.
constexpr uint8_t kMarkedColour = 0x4E;      // yellow on red
constexpr uint8_t kMarkedMonochrome = 0x70;  // reverse
inline uint8_t markedAttribute() { return screenState.colourScreen ? kMarkedColour : kMarkedMonochrome; }

// Attribute from background and foreground palette values.
inline uint8_t attr(uint8_t background, uint8_t foreground) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

// The global screen object; its constructor runs the display detection on
// the active console's video state (setting mode 3 page 0 or mode 7 where
// needed), points screenState.screenBase at its screen memory, sets the palette (colour
// values, then the monochrome remap on a monochrome display), the normal
// cursor, screenState.textAttr 7, cursor shape 1 and screenState.outPos at the top-left cell.
// Precondition: the console is set active (setActiveConsole) before it is
// built; without one, drawing goes to a detached buffer and the video
// services do nothing. Building another Screen repeats the detection from
// scratch, so tests can build one per console.
class Screen {
 public:
  Screen();
  ~Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
};

// Points screenState.screenBase (and screenState.outPos) at the screen memory again after the
// console resized it.
void screenResized();

void gotoXY(int column, int row);
void setTextAttr(uint8_t attribute);
void putChar(uint8_t character);
void putCharAt(int column, int row, uint8_t character);
// Writes a Unicode character at screenState.outPos in screenState.textAttr, taking width cells (1 or
// 2) and advancing screenState.outPos past them. The cells' PC bytes become its PC glyph
// (or '?' where the set has none) and a blank for the second half.
void putUnicode(uint32_t codePoint, int width);
// The plane entry of a cell (0 off the screen).
uint32_t planeAt(int column, int row);
void writeString(int column, int row, int lastColumn, const char* text);
// Writes a UTF-8 text (a file name) as writeString writes a PC one: each
// character at its cells, a wide one in two (blanks where lastColumn cuts
// it), an ASCII byte as its PC glyph; a byte that fits no UTF-8 form shows
// as its PC glyph in the marked colour, so a name that is not UTF-8 still
// shows every byte, and none reaches the terminal raw.
void writeUtf8(int column, int row, int lastColumn, const char* text);
// The same for count bytes of text.
void writeUtf8(int column, int row, int lastColumn, const char* text, std::size_t count);
void printAt(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fillAttr(int row, int firstColumn, int lastColumn, uint8_t attribute);
void clearRect(int x1, int y1, int x2, int y2, int lines, uint8_t attribute);
void setCursor(int column, int row);
void getCursor(int& column, int& row);
void setCursorShape(int shape);
int getCursorShape();

// Coordinates are not checked against the rectangle a caller means, but no
// operation reaches memory outside the screen's cells: what lies off the
// screen is skipped (and saved as blanks).

// Screen save areas: a header of width - 1 and height - 1, 16 bits each, low
// byte first, then the cells row by row, character and attribute, then the
// cells' plane entries row by row, 4 bytes each in the machine's order.
// allocSaveArea returns null when memory is exhausted (or the rectangle is
// empty); freeSaveArea takes null too. The clusters an area refers to are
// kept for as long as it lives: an allocated one until it is freed, one
// inside an object (SaveAreaOf) with the object.
[[nodiscard]] uint8_t* allocSaveArea(int x1, int y1, int x2, int y2);
void freeSaveArea(uint8_t* area);
int saveAreaSize(int x1, int y1, int x2, int y2);
constexpr int kSaveAreaHeader = 4;
constexpr int saveAreaBytes(int width, int height) { return width * height * 6 + kSaveAreaHeader; }
int saveAreaWidth(const uint8_t* area);
// Marks the clusters a save area refers to, during a sweep.
void markSaveArea(const uint8_t* area);
// A save area of at most columns x rows cells kept inside an object; it
// passes for the area's bytes.
template <int columns, int rows>
class SaveAreaOf : public ClusterHolder {
 public:
  operator uint8_t*() { return bytes; }
  void markClusters() const override { markSaveArea(bytes); }

 private:
  uint8_t bytes[saveAreaBytes(columns, rows)] = {};
};
int saveAreaHeight(const uint8_t* area);
void setSaveAreaSize(uint8_t* area, int width, int height);
void saveRect(int x1, int y1, int x2, int y2, uint8_t* area);
void restoreRect(int x, int y, const uint8_t* area);
void swapRect(int x, int y, uint8_t* area);
