#pragma once

#include <cstdint>

// The status line, the screen's last row: a stack of hints. Whoever takes the keyboard
// pushes its hint and pops it when it lets go, so the previous hint comes
// back by itself. Texts are kept by pointer and must stay valid while they
// are shown or stacked.

constexpr int kStatusStackSize = 20;
constexpr uint8_t kStatusAttr = 0x70;

// The hints: the one shown and those stacked under it. Static storage with
// constant initialisation, so that a hint can be pushed before anything is
// built and the stack outlives every object that pops its hint.
struct StatusLine {
  const char* text = nullptr;  // the text now shown; null before the first setStatusText
  const char* stack[kStatusStackSize] = {};
  int depth = 0;

  // No hint and an empty stack, as at start.
  void reset() { *this = StatusLine{}; }
};

extern StatusLine statusLine;

// A hint may go on, after a tab, with keys shown only where the screen is
// wider than the classic 80 columns: a newcomer's keys that the hint itself
// lacks, each after a tab of its own ("...|^Z| Undo\t|F1| Help\t|F2| Save").
// At 80 columns the hint is exactly its text before the first tab; wider,
// each extra key follows it, a blank apart, as long as it fits whole.
constexpr char kWideKeys = '\t';

// Writes a marked text at (column, row): '|', '~' and '&' are not shown but
// each switches its own highlight (LightGray/Red, Blue/White, LightGray/Blue)
// on and off; switching one off returns to the base attribute. Returns the
// number of characters shown. Does not clip. A tab ends the text.
int printMarked(int column, int row, const char* text, uint8_t baseAttr);

// Clears the status row to 0x70 and shows the text there.
void setStatusText(const char* text);
// Shows a text and keeps the one shown before; false (and nothing changes) when
// 20 are stacked already.
bool pushStatus(const char* text);
// Shows the text stacked last again; false with an empty stack.
bool popStatus();

// A message shown over the status line: the hints and their stack stay as
// they are, and the next setStatusText (so also a push or a pop) or
// clearStatusMessage brings the hint back. The text must stay valid while
// it is shown.
void showStatusMessage(const char* text);
// Shows the hint again where a message covers it; nothing otherwise.
void clearStatusMessage();
// Draws the line again as it stands (hint or message), after the screen
// changed its size.
void redrawStatusLine();

// Long work's share done, " NN%", after the hint shown (the status row is
// drawn anew, a message over it goes); a negative share: the work has
// ended, the line is drawn again without it.
void showStatusProgress(int percent);
// The same for work of unknown size: " N lines read" after the hint.
void showStatusCount(int64_t lines);
