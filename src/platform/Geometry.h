#pragma once

// The screen's geometry, named once: its size, the menu row, the status row,
// the desktop between them, and where the fixed boxes and dialogs sit. Code
// reads it through these functions each time it needs it and keeps no copy,
// so that the size can follow the terminal while the program runs.

// The cells that screen memory and every copy of it hold. The screen is this
// size for now; fixed-size arrays of cells are sized by these constants,
// everything else asks the functions below.
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenColumns * kScreenRows;
constexpr int kScreenBytes = kScreenCells * 2;

// The screen the fixed boxes and dialogs are laid out for; on a larger
// screen they move by half the difference, rounded down.
constexpr int kLayoutColumns = 80;
constexpr int kLayoutRows = 25;

int screenWidth();
int screenHeight();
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
