#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Clusters.h"
#include "platform/Geometry.h"

// The stand-in for the PC's text screen memory, BIOS video and keyboard
// services and mouse driver. Everything above the platform reaches the
// terminal only through this interface; TerminalConsole drives the real
// terminal, MemoryConsole serves the tests.

// The screen's second plane: per cell, a Unicode character shown there in
// place of the cell's PC byte, or 0 for none (the PC byte shows). The PC byte
// and the attribute stay what was written; writing a PC byte clears the
// cell's entry, changing only the attribute keeps it. An entry is one code
// point (bits 0-20), or a grapheme cluster of several by reference
// (kClusterReference, platform/Clusters.h). A character of several cells
// takes them all: the first holds it with kWideHead, each other kWideTail.
// A wide code point takes two cells, a cluster the cells it was interned for.
constexpr uint32_t kWideTail = 0x80000000u;
constexpr uint32_t kWideHead = 0x40000000u;
constexpr uint32_t kPlaneCodePoint = 0x1FFFFFu;

// The BIOS answer of the keyboard services when no key is waiting.
constexpr uint16_t kNoKey = 0xFFFF;
// Words no BIOS key has, in the keyboard buffer where a bracketed paste came
// in: its text waits for takePaste; or it was too big to keep and is gone.
constexpr uint16_t kPasteKey = 0xFFFE;
constexpr uint16_t kPasteRefusedKey = 0xFFFD;

// How long an idle pass of the dispatch loop waits for input.
constexpr int kIdleWaitMilliseconds = 2;

// Video modes the BIOS video state reports.
constexpr int kColourTextMode = 3;
constexpr int kMonochromeTextMode = 7;

// The mouse driver's state: button bits (1 left, 2 right, 4 middle) and the
// position in 1/8 cell. wheel is non-zero only in a state of its own, the
// turn of the wheel at that position (-1 a notch up, 1 a notch down); the
// state after it has 0 again.
struct MouseState {
  uint16_t buttons = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  int16_t wheel = 0;
};

class Console {
 public:
  Console();
  virtual ~Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen memory: screenWidth() x screenHeight() cells, character then
  // attribute, the cell (column, row) at byte (row * screenWidth() + column) * 2.
  // It moves when the screen is resized.
  uint8_t* screenMemory() { return cells.data(); }
  // The second plane, one entry per cell in the order of the cells.
  uint32_t* screenPlane() { return plane.data(); }

  // The terminal's size in cells as last seen (0 when unknown), which the
  // screen follows when the program relays out.
  int terminalColumns() const { return wantedColumns; }
  int terminalRows() const { return wantedRows; }
  // Whether the screen laid out for the terminal's size differs from the
  // screen's size now, or the screen was laid out before the widths of
  // emoji sequences last changed (widthsChanged).
  bool screenNeedsResize() const;
  // Whether the widths of emoji sequences changed (the terminal answered a
  // probe, platform/Unicode.h) since the screen was last resized: every
  // text is to be measured and drawn again.
  bool widthsChanged() const;
  // Makes the screen the size laid out for a terminal of columns x rows (the
  // geometry's size too), all blank. Throws std::bad_alloc without memory;
  // the screen is then as it was.
  virtual void resizeScreen(int columns, int rows);

  // BIOS video services, emulated on the screen memory and a hardware
  // cursor state.
  int videoMode() const { return mode; }
  int activePage() const { return page; }
  void setVideoMode(int newMode);  // clears the screen to attribute 7
  void setActivePage(int newPage);
  // Scan lines of the hardware cursor; a start line above the end line (the
  // BIOS's 0xFF, 0) hides it.
  void setCursorScanLines(uint8_t start, uint8_t end);
  uint8_t cursorStartLine() const { return cursorStart; }
  uint8_t cursorEndLine() const { return cursorEnd; }
  void setCursorPosition(int column, int row);
  int cursorColumn() const { return cursorX; }
  int cursorRow() const { return cursorY; }
  // Service 0x06: lines 0 clears the rectangle to blanks with attribute,
  // lines n scrolls it up by n rows, blank rows entering at the bottom.
  void scrollUp(int x1, int y1, int x2, int y2, int lines, uint8_t attribute);

  // Shows the screen memory and the hardware cursor on the terminal.
  virtual void flush() = 0;

  // Keyboard: one BIOS key word, or kNoKey; never waits.
  virtual uint16_t readKey() = 0;
  // The Unicode character of the key readKey returned last: 0 for a key
  // without one, the character itself for printable ASCII. For a non-ASCII
  // one the word's character byte is its PC byte, or 0 where the PC set has
  // none.
  uint32_t keyCodePoint() const { return lastCodePoint; }
  // The text of the paste whose kPasteKey readKey returned last (lines
  // ended by LF); empty when there is none.
  virtual std::string takePaste() { return {}; }
  // Reads what input has arrived and takes the first Esc out of the keyboard
  // buffer, leaving every other key in it; whether there was one. Long work
  // asks so that Esc can stop it.
  virtual bool takeEscape() = 0;
  // The flags of the key readKey returned last (kKeyShift, platform/KeyWords.h).
  virtual uint32_t keyFlags() { return 0; }
  // Whether a key or mouse report is already waiting to be read.
  virtual bool inputPending() = 0;

  // Mouse driver. reset tells whether a mouse is present.
  virtual bool mouseReset() = 0;
  virtual void mouseShow() {}
  virtual void mouseHide() {}
  // Function 3; each call takes at most one queued change of state.
  virtual MouseState mouseState() = 0;
  virtual void mouseSetPosition(int x, int y) = 0;

  // Waits for input for at most the given time.
  virtual void idleWait(int milliseconds) = 0;
  virtual void delay(int milliseconds) = 0;
  virtual time_t now() = 0;
  // A monotonic clock in milliseconds, for what repeats at a pace (a drag
  // held beyond the text).
  virtual int64_t milliseconds() = 0;

  // The user's own screen (the terminal's normal screen) and back.
  virtual void toUserScreen() = 0;
  virtual void toAppScreen() = 0;
  // Runs a command through the user's shell on the user screen; returns its
  // wait status as system does, or -1.
  virtual int runCommand(const char* command) = 0;

  // The terminal's own clipboard: whether there is one that setClipboard
  // reaches, and putting a UTF-8 text on it, sent with the next flush. The
  // caller keeps the text within kClipboardSequenceLimit
  // (platform/ClipboardSequence.h); a longer one is not sent.
  virtual bool hasClipboard() { return false; }
  virtual void setClipboard(const std::string&) {}

  // Taking the terminal over for the application and giving it back; the
  // latter is safe to run more than once.
  virtual void takeOver() {}
  virtual void giveBack() {}

 protected:
  std::vector<uint8_t> cells;
  std::vector<uint32_t> plane;
  // The plane's clusters are kept by every sweep.
  class PlaneHolder : public ClusterHolder {
   public:
    explicit PlaneHolder(const std::vector<uint32_t>& held) : entries(held) {}
    void markClusters() const override { ::markClusters(entries.data(), entries.size()); }

   private:
    const std::vector<uint32_t>& entries;
  };
  PlaneHolder planeHolder{plane};
  int wantedColumns = 0;
  int wantedRows = 0;
  uint32_t laidOutWidths = 0;
  int mode = kColourTextMode;
  int page = 0;
  uint8_t cursorStart = 6;
  uint8_t cursorEnd = 7;
  int cursorX = 0;
  int cursorY = 0;
  uint32_t lastCodePoint = 0;
};

// The console everything draws on; null until one is set up.
Console* activeConsole();
void setActiveConsole(Console* console);
