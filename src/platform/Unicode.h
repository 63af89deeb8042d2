#pragma once

#include <cstddef>
#include <cstdint>

// a-z as A-Z, every other byte as it is: the case rule of key letters, hot
// letters, file names and the PC set's search.
inline uint8_t asciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// The simple case folding of a code point (one code point for one, so a
// folded text keeps its characters): the lower case of a letter for most,
// and one form for the letters that have several (Σ, σ and ς fold to σ; the
// Kelvin sign to k). A letter whose only folding is several code points
// (ß to ss) folds to its lower case, or stays itself when that is ASCII (İ
// stays, and so does not meet i). Values past U+10FFFF are kept.
uint32_t foldCase(uint32_t codePoint);

// Whether a code point is a letter or a decimal digit of any script.
bool isLetterOrDigit(uint32_t codePoint);

// Whether a code point is a format character (a joiner, a zero-width space,
// a tag).
bool isFormatCharacter(uint32_t codePoint);

// The character set of a text. An all-ASCII text has none yet (kUnset) and
// takes the set of the first non-ASCII text that arrives in it.
enum class CharSet : uint8_t { kUnset, kUtf8, kPc };

// The UTF-8 form at bytes (count of them readable): its length (1 to 4) with
// codePoint set; 0 when the first byte starts no valid form (a stray byte:
// a continuation byte, C0, C1, F5-FF, an overlong form, a surrogate, a code
// point above U+10FFFF); -1 when the bytes are a valid beginning that count
// ends too early to complete.
int decodeUtf8(const char* bytes, size_t count, uint32_t& codePoint);

// Writes the UTF-8 form of codePoint (at most U+10FFFF, no surrogate) to out,
// which has room for 4 bytes; returns its length.
int encodeUtf8(uint32_t codePoint, char* out);

// Counts, over bytes given in any number of pieces, the valid multi-byte
// characters and the bytes that fit no UTF-8 form, and decides the set from
// them: UTF-8 when the characters outnumber the stray bytes at least ten to
// one, the PC set when there are stray bytes beyond that, none when every
// byte is ASCII. A form cut by the edge of a piece is completed by the next;
// one still open at finish counts as stray bytes.
class CharSetTally {
 public:
  void feed(const char* bytes, size_t count);
  void finish();
  CharSet decide() const;

  uint64_t multiByte = 0;
  uint64_t stray = 0;

 private:
  char held[4] = {};
  int heldCount = 0;
};

// For tests: the widest vector check of valid UTF-8 that CharSetTally may
// use, in bytes (32, 16, or 0 for the walk form by form alone); -1, the
// start's value, for the widest the processor has.
void setUtf8CheckWidthForTests(int width);

// The set of one whole text.
CharSet detectCharSet(const char* bytes, size_t count);

// One character of a UTF-8 text as the screen shows it: a grapheme cluster
// (a letter with its combining marks, an Indic syllable, an emoji sequence),
// or a stray byte on its own. length is its bytes (at least 1), width its
// cells as terminals lay them out: the cells of its code points added up
// (utf8proc's widths, a spacing mark one cell, a nonspacing mark or a joiner
// none, 2 for East Asian wide characters and emoji), an emoji sequence as
// the terminal draws its kind (sequenceCells); 1 for a stray byte, a control
// character or a placeholder; 0 for a byte order mark, which is kept and not
// shown. shown is what its first cell shows: the code point, or one
// character that the cluster composes to; 0 for a stray byte (its PC glyph
// shows). sequence tells that the terminal gets the cluster's bytes as they
// are, several code points that compose to no one character; circled that
// they go after U+25CC (shown), for marks without a base; formatJoined that
// a format character (a joiner after a letter) is among them, which is left
// out of what the terminal gets outside an emoji sequence: terminals differ
// in what they join after one. marked tells that
// it shows in the marked colour: a stray byte, or a placeholder (shown
// U+FFFD, one cell) for what terminals draw at different widths or not at
// all, which never reaches the terminal: a C1 control, a direction
// override, a line or paragraph separator, a format character (U+200B, a
// joiner without a base, U+2060, a tag), an unassigned code point or a
// noncharacter, a Hangul vowel or final consonant without a leading one.
struct TextUnit {
  int length = 1;
  int width = 1;
  uint32_t shown = 0;
  bool marked = false;
  bool sequence = false;
  bool circled = false;
  bool formatJoined = false;
};
TextUnit textUnitAt(const char* text, size_t count);

// The kinds of emoji sequence that terminals draw over different numbers of
// cells. Each has a sequence that a terminal is asked to draw so that its
// width can be measured; until an answer comes each kind takes the cells
// tmux gives it: a ZWJ sequence those of its first emoji, a flag 2, a
// narrow symbol with VS16 1, an emoji with a skin tone modifier 4 (the
// cells of its code points).
enum class SequenceKind : uint8_t { kZwj, kFlag, kPresentation, kModifier };
constexpr int kSequenceKinds = 4;
// The probe sequence of a kind, in UTF-8.
const char* probeSequence(SequenceKind kind);
// Takes the cells the terminal took for the kind's probe sequence; whether
// a width changed.
bool setProbedCells(SequenceKind kind, int cells);
// Every kind back to tmux's widths.
void resetSequenceWidths();
// Rises whenever the width of a kind changes: columns measured before are
// to be measured again, and the screen drawn again.
uint32_t widthGeneration();

// Whether text begins with the usual letter of a European text: two bytes,
// from U+00A0 to U+02FF (one cell, no mark, no control), which what follows
// cannot join (ASCII, or another character below U+0300). Such a letter is a
// unit of its own, of length 2 and width 1, shown as codePoint: no table need
// be asked.
inline bool latinLetterAt(const char* text, size_t count, uint32_t& codePoint) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (count < 2 || bytes[0] < 0xC2 || bytes[0] > 0xCB || (bytes[1] & 0xC0) != 0x80) return false;
  if (bytes[0] == 0xC2 && bytes[1] < 0xA0) return false;  // a C1 control
  if (count > 2 && bytes[2] >= 0x80 && (bytes[2] < 0xC2 || bytes[2] > 0xCB)) return false;
  codePoint = (static_cast<uint32_t>(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3Fu);
  return true;
}

// Whether the code point that ends just before text[index] is a Prepend
// character (an Arabic number sign, U+0600 to U+0605, and a few others of
// its kind), which joins whatever follows it but a control.
bool followsPrepend(const char* text, size_t index);

// Whether the ASCII byte at text[index] of a UTF-8 text begins a character.
// Nothing ASCII joins the character before it, so it does unless it follows
// a Prepend character; a control always does. Most ASCII bytes follow ASCII,
// which tells at once.
inline bool asciiBeginsCharacter(const char* text, size_t index) {
  auto byte = static_cast<uint8_t>(text[index]);
  if (index == 0 || static_cast<uint8_t>(text[index - 1]) < 0x80 || byte < 0x20 || byte == 0x7F) return true;
  return !followsPrepend(text, index);
}

// Where a long line of a UTF-8 text may be cut so that a piece of at most
// limit bytes ends where a character ends: not inside a multi-byte form, nor
// between a letter and its marks or inside an emoji sequence. count bytes
// are readable (those after limit tell whether a character goes on). The
// answer looks back at most kCutLookBack bytes; a character longer than
// that is cut where one of its code points begins, and a cut never gives an
// empty piece. count itself when it is at most limit.
constexpr size_t kCutLookBack = 64;
size_t characterCut(const char* text, size_t count, size_t limit);

// The cells a UTF-8 text of count bytes takes, each character measured as
// textUnitAt measures it (a stray byte, a control character one cell).
int textWidth(const char* text, size_t count);

// The bytes of the longest start of text (count bytes) that ends at the end
// of a character and takes at most width cells and at most limit bytes: what
// is kept when a text is cut to fit.
size_t fittingLength(const char* text, size_t count, int width, size_t limit = SIZE_MAX);

// Where the longest end of text (count bytes) that begins at the start of a
// character and takes at most width cells begins.
size_t fittingTail(const char* text, size_t count, int width);

// The characters of a UTF-8 text of count bytes, as its fields count them:
// code points, a byte that fits no UTF-8 form being one of its own. Each
// takes at most 4 bytes, so n of them fit in 4n bytes.
size_t characterCount(const char* text, size_t count);

// The bytes of the longest start of text (count bytes) that ends at the end
// of a character as the cursor steps (a letter with its marks stays whole)
// and holds at most limit characters as characterCount counts them.
size_t fittingCharacters(const char* text, size_t count, size_t limit);
