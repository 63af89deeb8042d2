#pragma once

#include <cstdint>

// Menu texts are constant strings in which '|' marks the next character as
// the hot letter; the marker itself is not shown. Texts carry their own
// surrounding spaces and the name of the shortcut key.

// The save buffers of the bar and the boxes hold this many cells, so no
// displayed text is longer.
constexpr int kMenuTextMax = 49;

// The number of characters shown: every character but the markers.
int menuTextLength(const char* text);

// Writes the text at (x1, y), one step per column up to x2 inclusive: a
// marker uses its step but writes nothing and switches to hotAttr for the
// next character; other characters are written in normalAttr; an exhausted
// text is padded with spaces in the attribute in force. So a text with one
// marker fills x2 - x1 cells. Returns the hot letter drawn, or 0.
uint8_t drawMenuText(int x1, int y, int x2, uint8_t normalAttr, uint8_t hotAttr, const char* text);

// Whether a key's character byte selects a hot letter: equal after folding
// a to z to upper case. Characters of 128 or more, and the 0 of a text
// without a marker, never match.
bool hotLetterMatches(uint16_t key, uint8_t hotLetter);
