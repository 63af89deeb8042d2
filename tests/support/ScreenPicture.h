#pragma once

#include <cstdint>
#include <string>

#include "platform/MemoryConsole.h"

// A rectangle of the in-memory screen as text, one line per row, with the
// frame, close box and pattern characters of the PC set shown as ASCII
// stand-ins so that a snapshot reads as a picture:
//   double frame  # corners, = horizontal, H vertical
//   single frame  + corners, - horizontal, | vertical
//   0xF7 x (close mark), 0xB1 . (desktop pattern), 0xDB @ (grip; its corner 0xD9 shows as +),
//   0x1E ^ and 0x1F v (zoom arrow), 0x00 space.
inline char pictureCharacter(uint8_t c) {
  switch (c) {
    case 0xC9:
    case 0xBB:
    case 0xBC:
    case 0xC8:
      return '#';
    case 0xCD:
      return '=';
    case 0xBA:
      return 'H';
    case 0xDA:
    case 0xBF:
    case 0xD9:
    case 0xC0:
      return '+';
    case 0xC4:
      return '-';
    case 0xB3:
      return '|';
    case 0xF7:
      return 'x';
    case 0xB1:
      return '.';
    case 0xDB:
      return '@';
    case 0x1E:
      return '^';
    case 0x1F:
      return 'v';
    case 0x00:
      return ' ';
    default:
      return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
}

inline std::string picture(const MemoryConsole& console, int x1, int y1, int x2, int y2) {
  std::string text;
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) text += pictureCharacter(console.characterAt(column, row));
    text += '\n';
  }
  return text;
}

// The whole screen memory, characters and attributes, for cell-for-cell
// comparisons.
inline std::string screenBytes(MemoryConsole& console) {
  return std::string(reinterpret_cast<const char*>(console.screenMemory()), kScreenBytes);
}
