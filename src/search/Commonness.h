#pragma once

// How common a byte is in ordinary text, higher for more common: the space,
// then the letters by their frequency in English, then everything else. A
// search looks first for the byte of its pattern least likely to occur.
struct Commonness {
  unsigned char rank[256];
  constexpr Commonness() : rank() {
    const char* letters = "zqxjkvbpygfwmucldrhsnioate";  // rarest first
    for (int c = 0; c < 256; ++c) rank[c] = 50;
    for (int i = 0; letters[i]; ++i) {
      rank[static_cast<unsigned char>(letters[i])] = static_cast<unsigned char>(60 + i);
      rank[static_cast<unsigned char>(letters[i] - 32)] = static_cast<unsigned char>(60 + i);
    }
    rank[static_cast<unsigned char>(' ')] = 100;
  }
};
inline constexpr Commonness kCommonness;
