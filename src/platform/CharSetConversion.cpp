#include "platform/CharSetConversion.h"

#include <cstring>

#include "platform/CodePage437.h"
#include "platform/Unicode.h"

namespace {

// The PC byte 0x80-0xFF whose glyph is codePoint, or -1.
int exactPcByte(uint32_t codePoint) {
  // Mapping the byte back exposes a look-alike, which returns as another code point; the 0x80
  // bound drops both -1 and control glyphs.
  int pc = unicodeToCp437(codePoint);
  if (pc < 0x80 || cp437ToUnicode(static_cast<uint8_t>(pc)) != codePoint) return -1;
  return pc;
}

}  // namespace

bool isAsciiText(const char* text, size_t length) {
  // Eight bytes at a time: a line of a block is checked at memory speed.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    // Copied because text may not be aligned for a 64-bit read; the mask tests each byte's top
    // bit, so byte order is irrelevant.
    std::memcpy(&word, text + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < length; ++i) {
    if (static_cast<uint8_t>(text[i]) >= 0x80) return false;
  }
  return true;
}

long utf8ToPc(const char* text, size_t length, char* out, PcConversion rule, uint32_t* lacking) {
  size_t used = 0;
  for (size_t i = 0; i < length;) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      out[used++] = static_cast<char>(byte);
      ++i;
      continue;
    }
    uint32_t codePoint = 0;
    int size = decodeUtf8(text + i, length - i, codePoint);
    if (size <= 0) {
      // A stray byte is the PC character it shows as.
      out[used++] = static_cast<char>(byte);
      ++i;
      continue;
    }
    int pc = rule == PcConversion::kExact ? exactPcByte(codePoint) : unicodeToCp437(codePoint);
    // A result of 0 counts as lacking too, so no zero byte is written for a multi-byte character.
    if (pc <= 0) {
      if (lacking != nullptr) *lacking = codePoint;
      return -1;
    }
    out[used++] = static_cast<char>(pc);
    i += static_cast<size_t>(size);
  }
  return static_cast<long>(used);
}

bool utf8FitsPc(const char* text, size_t length, PcConversion rule) {
  for (size_t i = 0; i < length;) {
    auto byte = static_cast<uint8_t>(text[i]);
    uint32_t codePoint = 0;
    int size = byte < 0x80 ? 0 : decodeUtf8(text + i, length - i, codePoint);
    if (size <= 0) {
      ++i;
      continue;
    }
    int pc = rule == PcConversion::kExact ? exactPcByte(codePoint) : unicodeToCp437(codePoint);
    if (pc <= 0) return false;
    i += static_cast<size_t>(size);
  }
  return true;
}

size_t pcUtf8Length(const char* text, size_t length) {
  size_t used = 0;
  char bytes[3];
  for (size_t i = 0; i < length; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    used += byte < 0x80 ? 1 : static_cast<size_t>(cp437ToUtf8(byte, bytes));
  }
  return used;
}

long pcToUtf8(const char* text, size_t length, char* out, size_t capacity) {
  size_t used = 0;
  char bytes[3];
  for (size_t i = 0; i < length; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      if (used == capacity) return -1;
      out[used++] = static_cast<char>(byte);
      continue;
    }
    int size = cp437ToUtf8(byte, bytes);
    // Since used never passes capacity, the subtraction cannot wrap. With capacity 4 and used 3, a
    // two-byte character is refused before any of it is written.
    if (capacity - used < static_cast<size_t>(size)) return -1;
    std::memcpy(out + used, bytes, static_cast<size_t>(size));
    used += static_cast<size_t>(size);
  }
  return static_cast<long>(used);
}
