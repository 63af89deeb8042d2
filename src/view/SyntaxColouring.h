#pragma once

#include <cstdint>
#include <vector>

#include "platform/Unicode.h"
#include "syntax/Syntax.h"
#include "text/Line.h"

class LineBuffer;
class SyntaxSet;

// The program's syntax rules, which every view colours by; null (the
// default) colours nothing. Not owned.
SyntaxSet* syntaxRules();
void setSyntaxRules(SyntaxSet* rules);

// The syntax colour of one text view: which syntax it is coloured by, the
// attribute of every byte of the lines it draws, and the start state of
// lines (the regions open where a line begins), which a line's colour
// depends on and which only the lines before it decide.
//
// The states are kept per group of the text's line index: the start state
// of each group's first line, in a table by group id that holds the serial
// of the group it was found for, so that a group made since (a split, or a
// freed id made anew) is known to have none. A line's state is found by
// scanning from its group's first line (at most a group's lines), or from
// the nearest group before it with a state known, keeping the states of the
// groups it passes. Nothing is found before it is needed: a text is
// scanned only as far down as a view shows it, never whole when it is read.
//
// An edit of a line changes the states of the lines after it only. It is
// followed at once, the line's old and new end states down the lines after
// it side by side, until the two agree: from there on every state is as it
// was. That walk ends after a screen and a group of lines at most; the line
// it reached becomes the frontier, below which the table holds what the
// text had before the edit, and the walk goes on from there when a state
// below is asked for (and stops, with every state true again, where the two
// agree). What the table holds below the frontier is kept for that alone.
// When an edit lands where that can no longer be known (below the
// frontier, far below every state known, or a second frontier above the
// first) the table below the frontier is counted as unknown and found
// anew.
//
// A state that would take long to find (a jump far down a big text) is
// found with the progress of long work; Esc there leaves it unknown and
// the view uncoloured until findMore has found it, a part at a time.
//
// Memory: a table entry per group (16 bytes for each 128 lines at most) and
// the attributes of the lines of the last draw, a byte for each of their
// bytes up to kSyntaxLineLimit. Without memory the colour goes away; the
// text is never touched.
class SyntaxColouring {
 public:
  SyntaxColouring() = default;
  SyntaxColouring(const SyntaxColouring&) = delete;
  SyntaxColouring& operator=(const SyntaxColouring&) = delete;

  // The syntax the text is coloured by (null: none); every state found for
  // another one is forgotten.
  void setSyntax(Syntax* syntax);
  Syntax* syntax() const { return chosen; }
  // Ctrl-T H: colour on or off (on to start with); off, edits cost nothing
  // and every state is found anew when it is turned on again.
  void setEnabled(bool on);
  bool enabled() const { return on; }
  // Whether edits are followed: a syntax, colour on and memory.
  bool following() const { return chosen != nullptr && on && !broken; }

  // The text's lines went, or were all read anew.
  void clear();

  // The buffer's operations tell of each change of the text's lines, as it
  // happens: `replacing` before the line is replaced (its old text still
  // there) and `replaced` after; `inserted` after a line was linked in;
  // `deleting` before a line is unlinked. rows is the view's height: the
  // walk after an edit goes that far and a group further at most.
  void replacing(LineBuffer& text, Line* line);
  void replaced(LineBuffer& text, Line* oldLine, Line* newLine, int rows);
  void inserted(LineBuffer& text, Line* line, int rows);
  void deleting(LineBuffer& text, Line* line, int rows);

  // A draw of the lines from top on begins; false when they are to be
  // drawn plain: no syntax, colour off, a monochrome screen, no memory, or
  // top's state not known (Esc stopped the search, which findMore goes on
  // with). window is the view's own attribute.
  bool beginDraw(LineBuffer& text, Line* top, uint8_t window);
  // The attributes of the line drawn next (the one after the last, from
  // top), one per byte; a line longer than kSyntaxLineLimit has one colour,
  // so its bytes from there on take attributeAt's. Valid until the next
  // call.
  const uint8_t* colourLine(const Line* line, uint32_t length);
  static uint8_t attributeAt(const uint8_t* attributes, int32_t index) {
    return attributes[index <= kSyntaxLineLimit ? index : 0];
  }

  // The start state of a line of the text as a draw finds it, as far as
  // it takes; false when there is none to find (no syntax, colour off, no
  // memory) or Esc stopped the search.
  bool stateOf(LineBuffer& text, const Line* line, SyntaxState& state);

  // After Esc stopped the search for a state: whether it is still wanted.
  bool searching() const { return wanted != nullptr; }
  // Goes on searching for it, through lines lines at most; true when it is
  // found (the view is then to be drawn again).
  bool findMore(LineBuffer& text, int32_t lines);

  // Lines passed to find states since the view began (nextState and the
  // walks after edits; drawing not counted), for tests of what an edit
  // costs.
  int64_t scanned() const { return scannedLines; }

 private:
  struct Entry {
    uint32_t serial = 0;  // of the group it was found for; 0: none
    SyntaxState state = 0;
  };
  // How a state is searched for: only when it is a few groups away at
  // most; through partLines lines at most; or as far as it takes, with the
  // progress of long work.
  enum class Search { kQuick, kPart, kLong };

  bool utf8Of(const LineBuffer& text) const;
  // The states are of this character set's mode, and the syntax is ready.
  bool ready(LineBuffer& text);
  SyntaxState step(LineBuffer& text, SyntaxState state, const Line* line);
  // The start state of line; false when it is not found (Esc, or beyond a
  // quick search's reach).
  bool stateAt(LineBuffer& text, const Line* line, SyntaxState& state, Search search);
  // The start state the search walks from to reach line: line's group's,
  // or that of the nearest group before with one known; at the text's first
  // line, 0. Below the frontier: the frontier's.
  const Line* anchorFor(LineBuffer& text, const Line* line, SyntaxState& state, int32_t& distance);
  bool known(LineBuffer& text, uint32_t group) const;
  void keep(LineBuffer& text, const Line* line, SyntaxState state);
  // Whether a lies after b in the text.
  static bool after(LineBuffer& text, const Line* a, const Line* b);
  // The walk after an edit from line, whose start state was before and is
  // now, down at most limit lines.
  void follow(LineBuffer& text, const Line* line, SyntaxState before, SyntaxState now, int32_t limit);
  // Moves the frontier down to line (below it), its state found on the way.
  bool advanceTo(LineBuffer& text, const Line* line, Search search);
  // The start state of a line an edit is about, found quickly; false when
  // it is not (the table is then not trusted below it, the edit
  // unfollowed).
  bool editedStart(LineBuffer& text, const Line* line, SyntaxState& state);
  void forget();

  Syntax* chosen = nullptr;
  bool on = true;
  bool broken = false;  // memory ran out: no colour until a new syntax or clear
  bool utf8 = false;    // the mode the states are of
  // The text's character set when they were last found.
  CharSet statesSet = CharSet::kUnset;
  std::vector<Entry> table;
  // The frontier: null, or a line whose start state is frontierNow; the
  // table is true down to it, and below it holds what it held when that
  // line's state was frontierBefore (while stillOld; otherwise nothing
  // usable).
  const Line* frontier = nullptr;
  SyntaxState frontierNow = 0;
  SyntaxState frontierBefore = 0;
  bool stillOld = false;
  // The lines of the last draw with their start states, good while no line
  // changed since (changes counts them); and the start state of the line
  // the last edit left, good for the next edit alone.
  struct Shown {
    const Line* line;
    SyntaxState state;
  };
  std::vector<Shown> shown;
  // The first line of the last draw and its start state, kept through the
  // edits of lines it shows (which change no state above them).
  const Line* topLine = nullptr;
  SyntaxState topState = 0;
  // Whether the line is one of the last draw's, with nothing changed since.
  bool isShown(const Line* line) const;
  // An edit of line (or after it) begins: the first line's state is kept
  // only when line is shown.
  void editing(const Line* line);
  uint32_t changes = 0;
  uint32_t drawnChanges = UINT32_MAX;
  const Line* lastEdited = nullptr;
  SyntaxState lastEditedState = 0;
  uint32_t lastEditedChange = 0;
  // The line being replaced, its start state and its old end state.
  const Line* pendingLine = nullptr;
  SyntaxState pendingStart = 0;
  SyntaxState pendingBefore = 0;
  int32_t partLines = 0;
  // The draw under way.
  SyntaxState drawState = 0;
  SyntaxPalette palette;
  bool paletteMade = false;
  std::vector<uint8_t> attributes;
  // The colours of the lines of the last draws by row, kept for the next:
  // a line's colours follow from its text and its start state alone, and an
  // edit of a line drops its row (a long line keeps its address through
  // one), so a row that shows the same line from the same state is not
  // coloured again. An
  // entry goes when its line does, and all of them with the palette.
  struct Row {
    const Line* line = nullptr;
    SyntaxState state = 0;
    SyntaxState next = 0;
    std::vector<uint8_t> attributes;
  };
  std::vector<Row> drawn;
  size_t drawRow = 0;  // the row of drawn the next line takes
  void dropRow(const Line* line);
  // The line whose state Esc left unknown.
  const Line* wanted = nullptr;
  int64_t scannedLines = 0;
};
