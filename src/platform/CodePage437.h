#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The 256 glyphs of the PC character set (code page 437) as Unicode code
// points: 0x00 is shown as a blank, 0x01-0x1F as their symbols, 0x7F as the
// house, 0xFF as a no-break space.
uint32_t cp437ToUnicode(uint8_t character);

// The PC character for a code point, or -1 when the PC set has none. Plain
// ASCII maps to itself.
int unicodeToCp437(uint32_t codePoint);

// Appends the UTF-8 form of a PC character to out; returns the bytes written
// (1 to 3). out must have room for 3 bytes.
int cp437ToUtf8(uint8_t character, char* out);

// Appends a PC text as UTF-8: ASCII as it is, its control characters too (a
// tab stays a tab), and 0x80-0xFF as the characters their glyphs show.
void appendTextAsUtf8(const char* text, size_t length, std::string& out);
