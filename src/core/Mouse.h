#pragma once

#include <cstdint>

#include "core/Dispatch.h"

// The mouse driver on the active console. Positions are in 1/8 cell. Every
// primitive does nothing while dispatch.mousePresent is 0, so the program works the
// same from the keyboard alone.

// dispatch.mousePresent (core/Dispatch.h) is 1 when the driver answered the
// last mouseReset, else 0.

// Resets the driver and sets dispatch.mousePresent; with a mouse, moves it to cell
// (0, 0). Whether a mouse answered (false with no console).
bool mouseReset();

// Show and hide the mouse cursor; the driver counts them, so every hide is
// paired with a show.
void mouseShow();
void mouseHide();

// Moves the mouse to a cell; column and row are taken as 8-bit values.
void mouseSetPosition(int column, int row);
