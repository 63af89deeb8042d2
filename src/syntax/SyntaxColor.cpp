/*
 * Turns a rule's colour word into PC colour numbers, and those numbers into an attribute byte for
 * a given window. Parsing splits the word at commas, takes leading bold and italic off and looks
 * up what remains; #rgb goes through the nearest-colour search. kWindowColor survives parsing and
 * is replaced in syntaxAttribute, so one parsed colour serves windows of any attribute.
 */
#include "syntax/SyntaxColor.h"

#include <cstdio>
#include <cstring>

namespace {

struct Rgb {
  int red;
  int green;
  int blue;
};

// The sixteen colours of the PC's text screen.
constexpr Rgb kPcColors[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The eight basic names in the order of the terminal's colours 0-7, and
// their PC numbers: the terminal's yellow is the PC's brown, its white the
// PC's light grey.
struct Named {
  const char* name;
  // 0-7, so that adding 8 gives the bright form.
  int8_t pc;
};
constexpr Named kBasic[] = {{"black", 0}, {"red", 4},     {"green", 2}, {"yellow", 6},
                            {"blue", 1},  {"magenta", 5}, {"cyan", 3},  {"white", 7}};

// The further names of 256-colour terminals, each given the PC colour of
// its hue and lightness: the nearest by eye, where the nearest by RGB
// distance would turn light hues grey.
constexpr Named kExtra[] = {
    {"pink", 12},  {"purple", 5}, {"mauve", 13}, {"lagoon", 3}, {"mint", 10},   {"lime", 10},
    {"peach", 14}, {"orange", 6}, {"latte", 6},  {"rosy", 13},  {"beet", 5},    {"plum", 5},
    {"sea", 3},    {"sky", 9},    {"slate", 8},  {"teal", 3},   {"sage", 2},    {"brown", 6},
    {"ocher", 6},  {"sand", 14},  {"tawny", 6},  {"brick", 4},  {"crimson", 4},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// word is a slice without a terminator of its own. Lengths are compared first, as strncmp over 2
// bytes would take re for red.
bool same(const char* word, size_t length, const char* name) {
  return std::strlen(name) == length && std::strncmp(word, name, length) == 0;
}

// One colour of length bytes; false when it is none.
bool colorOf(const char* word, size_t length, int8_t& pc) {
  if (same(word, length, "normal")) {
    pc = kWindowColor;
    return true;
  }
  if (same(word, length, "grey") || same(word, length, "gray")) {
    pc = 8;
    return true;
  }
  if (length == 4 && word[0] == '#') {
    int r = hexDigit(word[1]);
    int g = hexDigit(word[2]);
    int b = hexDigit(word[3]);
    if (r < 0 || g < 0 || b < 0) return false;
    // Times 17 spreads a digit over 0-255: 0 stays 0, 8 becomes 136 and f becomes 255.
    pc = static_cast<int8_t>(nearestPcColor(r * 17, g * 17, b * 17));
    return true;
  }
  int8_t bright = 0;
  // The prefix must leave something after it, so light alone is looked up as it stands. brightred
  // becomes red, 4 + 8 = 12.
  if (length > 5 && std::strncmp(word, "light", 5) == 0) {
    bright = 8;
    word += 5;
    length -= 5;
  } else if (length > 6 && std::strncmp(word, "bright", 6) == 0) {
    bright = 8;
    word += 6;
    length -= 6;
  }
  for (const Named& named : kBasic) {
    if (same(word, length, named.name)) {
      pc = static_cast<int8_t>(named.pc + bright);
      return true;
    }
  }
  // The bright form exists for the basic names alone: lightpink is refused, and so is lightgrey,
  // as grey was compared before the prefix came off.
  if (bright != 0) return false;
  for (const Named& extra : kExtra) {
    if (same(word, length, extra.name)) {
      pc = extra.pc;
      return true;
    }
  }
  return false;
}

}  // namespace

// For #f80, that is 255, 136, 0, light red (12) is at 4*51*51 + 2*85*85 = 24854 and brown (6) at
// 3*85*85 + 4*51*51 = 32079, so 12 wins. On a tie the lower number stays.
int nearestPcColor(int red, int green, int blue) {
  // Differences weighed as the eye weighs them, green most and blue least.
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = red - kPcColors[i].red;
    long dg = green - kPcColors[i].green;
    long db = blue - kPcColors[i].blue;
    long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

bool parseSyntaxColor(const char* word, SyntaxColor& color, char* message, int capacity) {
  color = SyntaxColor{};
  constexpr int kMostParts = 4;  // bold, italic, foreground, background
  const char* parts[kMostParts];
  size_t lengths[kMostParts];
  int count = 0;
  for (const char* p = word;;) {
    const char* comma = std::strchr(p, ',');
    // The arrays are full and a fifth part has begun, so the whole word is refused before anything
    // is written past them.
    if (count == kMostParts) {
      std::snprintf(message, static_cast<size_t>(capacity), "Color \"%s\" not understood", word);
      return false;
    }
    parts[count] = p;
    lengths[count] = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    ++count;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  int at = 0;
  // The last part is kept back as a colour: bold alone fails as an unknown colour, while bold with
  // a comma after it reaches the missing name below. Italic is accepted without effect.
  while (at < count - 1 && (same(parts[at], lengths[at], "bold") || same(parts[at], lengths[at], "italic"))) {
    if (same(parts[at], lengths[at], "bold")) color.bold = true;
    ++at;
  }
  auto fail = [&](int part) {
    std::snprintf(message, static_cast<size_t>(capacity), "Color \"%.*s\" not understood",
                  static_cast<int>(lengths[part]), parts[part]);
    return false;
  };
  // With red,blue,green nothing was taken off the front, so the third part is the one named in the
  // message.
  if (count - at > 2) return fail(at + 2);
  // An empty background counts as none: a comma after red changes nothing, while one before blue
  // leaves the foreground to the window.
  const bool hasBackground = count - at == 2 && lengths[at + 1] > 0;
  if (lengths[at] == 0 && !hasBackground) {
    std::snprintf(message, static_cast<size_t>(capacity), "Missing color name");
    return false;
  }
  if (lengths[at] > 0 && !colorOf(parts[at], lengths[at], color.foreground)) return fail(at);
  if (hasBackground && !colorOf(parts[at + 1], lengths[at + 1], color.background)) return fail(at + 1);
  return true;
}

// In window 0x17 a red foreground gives 0x14. In window 0x47 red would fall on red, so the result
// is -1; with bold it is 12 on 4, giving 0x4C. Bold must therefore be added before the comparison.
int syntaxAttribute(const SyntaxColor& color, uint8_t windowAttribute) {
  int foreground = color.foreground == kWindowColor ? windowAttribute & 0x0F : color.foreground;
  if (color.bold) foreground |= 8;
  int background = color.background == kWindowColor ? (windowAttribute >> 4) & 7 : color.background & 7;
  if (foreground == background) return -1;
  // The window's blink bit is carried over as it is.
  return (windowAttribute & 0x80) | background << 4 | foreground;
}
