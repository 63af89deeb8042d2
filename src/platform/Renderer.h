#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clusters.h"
#include "platform/Console.h"

// Turns screen memory into the bytes that bring an xterm-compatible terminal
// up to date. It remembers what the terminal shows (cells, the current
// rendition, where the terminal's cursor is, the cursor's visibility and
// shape) and sends only the differences. Pure: no terminal, no system calls,
// so it is tested and measured on its own.
//
// The terminal is assumed to have auto-wrap off, so writing the last column
// never scrolls; the screen is drawn at its top-left corner, and cells
// beyond a smaller terminal's edge are not sent at all.
//
// To keep the bytes few (a terminal may be at the end of a slow line) it
// picks the shortest cursor move (absolute, within the row, relative, CR LF),
// erases runs of blanks with ECH instead of sending them, shifts the rest of
// a row with ICH or DCH where a character was inserted or deleted (only when
// the terminal is no wider than the screen, so nothing beyond it moves), and
// moves rows that scrolled up or down with DL or IL inside a scroll region
// (rows keep their full width, so a window's side frames move along), and
// draws the cursor's row first: once the terminal's cursor stands where the
// hardware cursor goes, DECSC there and DECRC at the end bring back both the
// position and the rendition for two bytes each.

enum class CursorShape { hidden, underline, block };

// The shape the PC shows for a cursor of these scan lines: hidden when the
// start line lies below the end line or has the BIOS's "off" bit, a block when
// it covers at least half of the cell, an underline otherwise.
CursorShape cursorShapeOf(uint8_t startLine, uint8_t endLine);

struct HardwareCursor {
  int column = 0;
  int row = 0;
  CursorShape shape = CursorShape::underline;
};

class Renderer {
 public:
  explicit Renderer(bool colour);

  // The terminal's size in cells; drawing is clipped to it. A change of size
  // asks for a full repaint.
  void setTerminalSize(int columns, int rows);
  // The size of the screen memory render reads (the layout's until set); a
  // change asks for a full repaint. Throws std::bad_alloc without memory.
  void setScreenSize(int columns, int rows);

  // Forgets everything the terminal is thought to show: the next render clears
  // the terminal and sends every cell, the rendition and the whole cursor
  // state again (after a resize, a return from the user screen, or a resume).
  void invalidate();

  // Appends to out what brings the terminal from what it shows to cells
  // (the screen size's cells of character and attribute) and the cursor; afterwards the
  // renderer takes that as shown. Nothing is appended when nothing changed.
  // plane, when given, is the screen's second plane (Console.h): a cell with
  // an entry shows its Unicode character or cluster, sent as UTF-8 with an
  // absolute move after it, so a terminal that draws it at another width
  // shifts nothing else; one of several cells, or of several code points,
  // goes onto cells blanked first. A character one of whose cells was
  // overwritten shows its PC byte instead, and so does a cluster the table
  // no longer holds.
  void render(const uint8_t* cells, const HardwareCursor& cursor, std::string& out,
              const uint32_t* plane = nullptr);

  // The rendition that shows a PC attribute, as the parameters of one SGR
  // sequence starting from the default rendition ("0;97;44", "0;1;4").
  std::string renditionOf(uint8_t attribute) const;

  // Whether the terminal understands cursor shape requests; without them
  // only the cursor's position and visibility are sent.
  void setCursorShapes(bool supported) { cursorShapes = supported; }

 private:
  void moveTo(int column, int row, std::string& out);
  void renderRow(int row, const uint8_t* line, bool all, std::string& out);
  void shiftRow(int row, const uint8_t* line, std::string& out);
  void scrollRows(const uint8_t* cells, std::string& out);
  void setAttribute(uint8_t attribute, std::string& out);
  void writeCell(int column, uint8_t character, uint8_t attribute, std::string& out);
  void writeUnicode(uint32_t entry, uint8_t attribute, std::string& out);
  // The entry of a cell as shown this render (0: its PC byte).
  uint32_t entryAt(int row, int column) const {
    return planeShown ? effective[static_cast<std::size_t>(row) * screenColumns + column] : 0;
  }
  uint32_t shownEntryAt(int row, int column) const {
    return shownPlaneUsed ? shownPlane[static_cast<std::size_t>(row) * screenColumns + column] : 0;
  }
  void renderCursor(const HardwareCursor& cursor, std::string& out);
  void saveAtCursor(std::string& out);

  bool colour;
  bool cursorShapes = true;
  // Per attribute: the lowest attribute with the same rendition, so that
  // attributes that look alike (many do on a monochrome terminal) need no
  // change of rendition between them.
  uint8_t lookOf[256];
  std::string renditions[256];
  // Per PC character: its UTF-8 bytes.
  char glyphs[256][4];
  uint8_t glyphLength[256];

  void clipToTerminal();

  int screenColumns = kLayoutColumns;
  int screenRows = kLayoutRows;
  int visibleColumns = kLayoutColumns;
  int visibleRows = kLayoutRows;
  int terminalColumns = kLayoutColumns;  // the terminal's own width
  int terminalRows = kLayoutRows;

  // During a render: where the hardware cursor goes (column -1 when it is
  // hidden), and whether DECSC saved that place and which rendition.
  int finalColumn = -1;
  int finalRow = -1;
  bool saved = false;
  int savedAttribute = -1;

  // What the terminal shows. When fullRepaint is set the terminal's contents
  // are unknown and shown[] means nothing.
  std::vector<uint8_t> shown;
  bool fullRepaint = true;
  // The plane entries the terminal shows, as effective entries, and whether
  // any is set; the effective entries of the render under way.
  std::vector<uint32_t> shownPlane;
  bool shownPlaneUsed = false;
  // The clusters the terminal shows are kept by every sweep.
  class ShownHolder : public ClusterHolder {
   public:
    explicit ShownHolder(const std::vector<uint32_t>& held) : entries(held) {}
    void markClusters() const override { ::markClusters(entries.data(), entries.size()); }

   private:
    const std::vector<uint32_t>& entries;
  };
  ShownHolder shownHolder{shownPlane};
  std::vector<uint32_t> effective;
  bool planeShown = false;
  // Room for one render's working copies, kept so that a render allocates
  // nothing: a screen's cells, a row's, two hashes and a mark per row.
  std::vector<uint8_t> movedRows;
  std::vector<uint8_t> movedRow;
  std::vector<uint64_t> rowHashes;
  std::vector<uint8_t> changedRows;

  // The terminal's current rendition as a PC attribute, or -1 when unknown.
  int currentAttribute = -1;
  // Where the terminal's cursor is, or -1 when unknown (after a glyph in the
  // last column, or one the terminal might draw at a different width).
  int terminalColumn = -1;
  int terminalRow = -1;
  // The cursor shape last sent, and whether anything was sent yet.
  CursorShape sentShape = CursorShape::underline;
  bool shapeKnown = false;
  bool visibleKnown = false;
  bool sentVisible = false;
};
