#include "platform/Unicode.h"

#include <cstring>

namespace {

inline bool isContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The first byte at or after from that is not ASCII, or end. Most texts are
// mostly ASCII: eight bytes are looked at in one step, which also costs
// little when the next non-ASCII byte is near, as in accented text.
inline const uint8_t* skipAscii(const uint8_t* from, const uint8_t* end) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  while (end - from >= 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    word &= kHighBits;
    if (word != 0) return from + (__builtin_ctzll(word) >> 3);
    from += 8;
  }
  while (from < end && *from < 0x80) ++from;
  return from;
}

}  // namespace

int decodeUtf8(const char* text, size_t count, uint32_t& codePoint) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (count == 0) return 0;
  uint8_t lead = bytes[0];
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length;
  uint32_t value;
  // The range the second byte must lie in: narrower after E0, ED, F0 and F4,
  // which is what rules out overlong forms, surrogates and values past
  // U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) >= count) return -1;
    uint8_t byte = bytes[i];
    if (i == 1 ? (byte < low || byte > high) : !isContinuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  codePoint = value;
  return length;
}

int encodeUtf8(uint32_t codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

void CharSetTally::feed(const char* text, size_t count) {
  const auto* from = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = from + count;
  uint32_t codePoint;
  if (heldCount > 0) {
    // The held bytes are a valid beginning: a lead byte and continuation
    // bytes. Completed, they are one character; otherwise every one of them
    // is stray (a continuation byte on its own always is).
    char joined[8];
    std::memcpy(joined, held, static_cast<size_t>(heldCount));
    size_t taken = count < 4 ? count : 4;
    std::memcpy(joined + heldCount, text, taken);
    int length = decodeUtf8(joined, static_cast<size_t>(heldCount) + taken, codePoint);
    if (length < 0) {
      std::memcpy(held, joined, static_cast<size_t>(heldCount) + taken);
      heldCount += static_cast<int>(taken);
      return;
    }
    if (length > 0) {
      ++multiByte;
      from += length - heldCount;
    } else {
      stray += static_cast<uint64_t>(heldCount);
    }
    heldCount = 0;
  }
  for (;;) {
    from = skipAscii(from, end);
    if (from == end) return;
    int length = decodeUtf8(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from), codePoint);
    if (length > 0) {
      ++multiByte;
      from += length;
    } else if (length == 0) {
      ++stray;
      ++from;
    } else {
      heldCount = static_cast<int>(end - from);
      std::memcpy(held, from, static_cast<size_t>(heldCount));
      return;
    }
  }
}

void CharSetTally::finish() {
  stray += static_cast<uint64_t>(heldCount);
  heldCount = 0;
}

CharSet CharSetTally::decide() const {
  if (multiByte == 0 && stray == 0) return CharSet::kUnset;
  return multiByte >= 10 * stray && multiByte > 0 ? CharSet::kUtf8 : CharSet::kPc;
}

CharSet detectCharSet(const char* bytes, size_t count) {
  CharSetTally tally;
  tally.feed(bytes, count);
  tally.finish();
  return tally.decide();
}
