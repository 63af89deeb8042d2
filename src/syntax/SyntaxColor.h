#pragma once

#include <cstdint>

// The colours a rule names, as PC colour numbers (0-15), before they meet a
// window: kWindowColor where the rule names none or names `normal`.
constexpr int8_t kWindowColor = -1;

struct SyntaxColor {
  int8_t foreground = kWindowColor;
  int8_t background = kWindowColor;
  bool bold = false;  // a bright foreground
};

// Reads a rule's colour word: [bold,][italic,]foreground[,background],
// either colour possibly empty but not both. A colour is one of the eight
// names (black, red, green, yellow, blue, magenta, cyan, white), each with
// light or bright before it for the bright form; grey or gray; one of the
// further names of 256-colour terminals (pink, purple, mauve, lagoon, mint,
// lime, peach, orange, latte, rosy, beet, plum, sea, sky, slate, teal, sage,
// brown, ocher, sand, tawny, brick, crimson); #rgb; or normal. The further
// names and #rgb take the nearest of the sixteen PC colours.
// false, with a message naming the word not understood written to message
// (capacity bytes at most, terminated), when the word is no such colour.
bool parseSyntaxColor(const char* word, SyntaxColor& color, char* message, int capacity);

// The nearest of the sixteen PC colours to an RGB value (0-255 each).
int nearestPcColor(int red, int green, int blue);

// The attribute a rule of this colour gives a byte in a window of the given
// attribute, or -1 when the rule is to paint nothing there: its foreground
// would equal the background and the text could not be read. A background
// of 8-15 folds to 0-7, since the attribute's top bit means blink.
int syntaxAttribute(const SyntaxColor& color, uint8_t windowAttribute);
