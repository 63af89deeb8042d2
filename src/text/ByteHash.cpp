/*
 * Folds whole 32-byte stripes into four lanes; feed carries an incomplete stripe over to the next
 * call, and value mixes lanes, length and leftover bytes without changing them, so feeding can go
 * on afterwards.
 */
#include "text/ByteHash.h"

#include <cstring>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4F;

// bits must be 1 to 63: 0 would shift by 64, which is undefined.
uint64_t rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

uint64_t mixLane(uint64_t lane, uint64_t word) { return rotate(lane + word * kPrime2, 31) * kPrime1; }

uint64_t finalMix(uint64_t value) {
  value ^= value >> 33;
  value *= kPrime2;
  value ^= value >> 29;
  value *= kPrime1;
  value ^= value >> 32;
  return value;
}

}  // namespace

void ByteHash::stripe(const unsigned char* bytes) {
  for (int i = 0; i < 4; ++i) {
    uint64_t word;
    // Copied because bytes may be unaligned; the word follows the machine's byte order.
    std::memcpy(&word, bytes + 8 * i, sizeof word);
    lanes[i] = mixLane(lanes[i], word);
  }
}

void ByteHash::feed(const void* bytes, std::size_t count) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  total += count;
  if (heldCount > 0) {
    // With 20 bytes held and 50 fed, 12 complete the stripe, 32 are mixed straight from the input
    // and 6 are held.
    std::size_t take = sizeof held - heldCount < count ? sizeof held - heldCount : count;
    std::memcpy(held + heldCount, at, take);
    heldCount += take;
    at += take;
    count -= take;
    if (heldCount < sizeof held) return;
    stripe(held);
    heldCount = 0;
  }
  for (; count >= sizeof held; at += sizeof held, count -= sizeof held) stripe(at);
  std::memcpy(held, at, count);
  heldCount = count;
}

uint64_t ByteHash::value() const {
  uint64_t value = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18);
  for (uint64_t lane : lanes) value = (value ^ mixLane(0, lane)) * kPrime1;
  value += total;
  // At most 31 bytes remain here, since feed mixes held as soon as it fills.
  for (std::size_t i = 0; i < heldCount; ++i) value = rotate(value ^ (held[i] * kPrime1), 11) * kPrime2;
  return finalMix(value);
}
