#pragma once

#include <cstddef>
#include <cstdint>

// A fast 64-bit hash of a run of bytes fed in pieces of any size: the value
// depends only on the bytes and their order, never on where the pieces were
// cut. It tells whether a file still holds the bytes it held, not a
// defence against anyone forging them. Four lanes of 8 bytes are mixed
// side by side, so that a file's bytes are hashed about as fast as memory
// gives them.
class ByteHash {
 public:
  void feed(const void* bytes, std::size_t count);
  uint64_t value() const;

 private:
  void stripe(const unsigned char* bytes);

  uint64_t lanes[4] = {0x243F6A8885A308D3, 0x13198A2E03707344, 0xA4093822299F31D0, 0x082EFA98EC4E6C89};
  uint64_t total = 0;
  unsigned char held[32] = {};
  std::size_t heldCount = 0;
};
