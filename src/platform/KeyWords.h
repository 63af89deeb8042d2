#pragma once

#include <cstdint>

// BIOS key words of a US keyboard: scan code in the high byte, character in
// the low byte. Named once here and used everywhere.

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kCtrlBackspace = 0x0E7F;
constexpr uint16_t kAltBackspace = 0x0E00;
constexpr uint16_t kCtrlEnter = 0x1C0A;
constexpr uint16_t kSpace = 0x3920;

constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000;
constexpr uint16_t kF7 = 0x4100;
constexpr uint16_t kF8 = 0x4200;
constexpr uint16_t kF9 = 0x4300;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kF11 = 0x8500;
constexpr uint16_t kF12 = 0x8600;
constexpr uint16_t kShiftF11 = 0x8700;
constexpr uint16_t kShiftF12 = 0x8800;
constexpr uint16_t kCtrlF11 = 0x8900;
constexpr uint16_t kCtrlF12 = 0x8A00;
constexpr uint16_t kAltF11 = 0x8B00;
constexpr uint16_t kAltF12 = 0x8C00;
constexpr uint16_t kShiftF1 = 0x5400;  // to Shift-F10 0x5D00
constexpr uint16_t kCtrlF1 = 0x5E00;   // to Ctrl-F10 0x6700
constexpr uint16_t kAltF1 = 0x6800;    // to Alt-F10 0x7100
constexpr uint16_t kAltF3 = 0x6A00;
constexpr uint16_t kAltF5 = 0x6C00;
constexpr uint16_t kAltF6 = 0x6D00;

constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlPgDn = 0x7600;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlPgUp = 0x8400;

// A flag in the param of an evKey event (and in a console's keyFlags): the
// key was pressed with Shift. Only the movement keys carry it (Left, Right,
// Up, Down, Home, End, PgUp, PgDn and their Ctrl words), as the BIOS has no
// Shift words for them; their word stays the plain or Ctrl one. It lies above
// every Unicode code point, so a code point can share the param.
constexpr uint32_t kKeyShift = 0x01000000;
// The bits of evKey's param below the flags: the key's Unicode character.
constexpr uint32_t kKeyCodePointMask = 0x001FFFFF;
// Whether an evKey event is a key at all: a word, or a character the PC set
// lacks (word 0, the character in its param).
inline bool isKeyEvent(uint16_t value, uintptr_t param) {
  return value != 0 || (static_cast<uint32_t>(param) & kKeyCodePointMask) != 0;
}

// Ctrl-letter: the letter key's scan code and 1 to 26.
constexpr uint16_t kCtrlA = 0x1E01;
constexpr uint16_t kCtrlB = 0x3002;
constexpr uint16_t kCtrlC = 0x2E03;
constexpr uint16_t kCtrlD = 0x2004;
constexpr uint16_t kCtrlE = 0x1205;
constexpr uint16_t kCtrlF = 0x2106;
constexpr uint16_t kCtrlG = 0x2207;
constexpr uint16_t kCtrlH = 0x2308;
constexpr uint16_t kCtrlI = 0x1709;
constexpr uint16_t kCtrlJ = 0x240A;
constexpr uint16_t kCtrlK = 0x250B;
constexpr uint16_t kCtrlL = 0x260C;
constexpr uint16_t kCtrlM = 0x320D;
constexpr uint16_t kCtrlN = 0x310E;
constexpr uint16_t kCtrlO = 0x180F;
constexpr uint16_t kCtrlP = 0x1910;
constexpr uint16_t kCtrlQ = 0x1011;
constexpr uint16_t kCtrlR = 0x1312;
constexpr uint16_t kCtrlS = 0x1F13;
constexpr uint16_t kCtrlT = 0x1414;
constexpr uint16_t kCtrlU = 0x1615;
constexpr uint16_t kCtrlV = 0x2F16;
constexpr uint16_t kCtrlW = 0x1117;
constexpr uint16_t kCtrlX = 0x2D18;
constexpr uint16_t kCtrlY = 0x1519;
constexpr uint16_t kCtrlZ = 0x2C1A;
constexpr uint16_t kCtrlLeftBracket = 0x1A1B;  // Ctrl-[ where the terminal tells it from Esc
constexpr uint16_t kCtrlBackslash = 0x2B1C;
constexpr uint16_t kCtrlRightBracket = 0x1B1D;
constexpr uint16_t kCtrlCaret = 0x071E;       // Ctrl-6
constexpr uint16_t kCtrlUnderscore = 0x0C1F;  // Ctrl-minus
constexpr uint16_t kCtrlAt = 0x0300;          // Ctrl-2, the NUL character

// Alt-letter and Alt-digit: the key's scan code and character 0.
constexpr uint16_t kAltE = 0x1200;
constexpr uint16_t kAltF = 0x2100;
constexpr uint16_t kAltW = 0x1100;
constexpr uint16_t kAltX = 0x2D00;

// Scan codes of the keys that carry characters on a US keyboard, indexed by
// ASCII 0x20-0x7E; used for printable keys, Ctrl-letters and Alt keys.
uint8_t scanCodeOfAscii(uint8_t ascii);

// The Alt key word for a letter or digit (either case), or 0 for another
// character.
uint16_t altKeyOf(uint8_t ascii);

// The key word of a printable ASCII character.
inline uint16_t printableKey(uint8_t ascii) {
  return static_cast<uint16_t>(scanCodeOfAscii(ascii) << 8 | ascii);
}
