#pragma once

// The screen's geometry, named once: its size, the menu row, the status row,
// the desktop between them, and where the fixed boxes and dialogs sit. Code
// reads it through these functions each time it needs it and keeps no copy,
// so that the size can follow the terminal while the program runs.

// The screen the fixed boxes and dialogs are laid out for; on a larger
// screen they move by half the difference, rounded down. It is also the size
// of the screen before a console says otherwise.
constexpr int kLayoutColumns = 80;
constexpr int kLayoutRows = 25;

// The smallest screen laid out, each side on its own: a smaller terminal
// shows the top-left part of a screen of this size.
constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 24;
// The largest, so that every position fits the views' 16-bit coordinates
// and a mouse report's packed position.
constexpr int kMaximumColumns = 2000;
constexpr int kMaximumRows = 2000;

// The size of screen memory, in cells. It changes only through
// Console::resizeScreen, which makes the memory that size with it.
int screenWidth();
int screenHeight();
inline int screenCells() { return screenWidth() * screenHeight(); }
// The size laid out for a terminal of the given size: at least the minimum
// and at most the maximum on each side.
int laidOutColumns(int terminalColumns);
int laidOutRows(int terminalRows);
// Sets the size (kept between the minimum and the maximum); for the console
// alone.
void setScreenSize(int columns, int rows);
inline int rightColumn() { return screenWidth() - 1; }
inline int bottomRow() { return screenHeight() - 1; }

// Row 0 belongs to the menu bar, the last row to the status line, the rows
// between to the desktop and its windows, across the whole width.
inline int menuRow() { return 0; }
inline int statusRow() { return bottomRow(); }
inline int desktopTop() { return menuRow() + 1; }
inline int desktopBottom() { return statusRow() - 1; }

// How far the fixed boxes and dialogs move from their places on the layout
// screen; 0 on a screen of the layout's size.
inline int boxColumnOffset() { return (screenWidth() - kLayoutColumns) / 2; }
inline int boxRowOffset() { return (screenHeight() - kLayoutRows) / 2; }

// The column the message, question and input boxes are centred on; the error
// box is centred one column to its right.
constexpr int kBoxCentreColumn = 37;

// The left column of a box around a text of the given width: half the width
// (integer half) left of a centre column of the layout screen, moved with the
// fixed boxes. Every box centred on the screen is placed through this.
inline int centredLeft(int centreColumn, int width) { return boxColumnOffset() + centreColumn - width / 2; }
