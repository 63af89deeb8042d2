#include "platform/KeyDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/CodePage437.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"

// Decisions where terminals disagree or a byte string has two readings:
// - LF outside a paste is Ctrl-J: in raw mode the Enter key sends CR.
// - 0x7F is always Backspace; 0x08 is Backspace only when the tty names it
//   as the erase character, else Ctrl-H. NUL (Ctrl-Space, Ctrl-2) is Ctrl-2.
// - ESC + letter or digit is the Alt key; ESC + DEL (or the erase byte) is
//   Alt-Backspace; ESC + any other byte has no PC key and both are dropped.
// - ESC ESC followed by CSI or SS3 is that key with Alt (Alt-F3 as
//   ESC ESC [13~); ESC ESC followed by anything else is Esc, and the second
//   ESC starts afresh.
// - ESC O at the end of the data is Alt-O once the Esc timeout has passed;
//   so are ESC P and ESC X (Alt-P, Alt-X), which otherwise start a device
//   control or start-of-string string, dropped with everything up to its
//   terminator like the other control strings (ESC ], ESC ^, ESC _).
// - A CSI is dropped whole when it breaks the form parameters, then
//   intermediates, then a final byte (CSI -1~, CSI 1!2~): everything up to
//   its final byte goes. The 8-bit CSI byte 0x9B is taken as ESC [.
// - CSI 23~ and 24~ are F11 and F12 (the Linux console's Shift-F1/F2);
//   CSI 25~ to 34~ are Shift-F3 to Shift-F10.
// - CSI 1;m R is F3 with modifiers; any other CSI r;c R is a cursor
//   position report and is consumed.
// - Modifiers: Alt takes precedence over Ctrl, Ctrl over Shift. A function
//   key has a word for each. An editing key with Ctrl has its Ctrl word where
//   the BIOS has one (Left, Right, Home, End, PgUp, PgDn) and is the plain
//   key otherwise; with Shift it is the plain key, as the BIOS gives it (a
//   movement key carries kKeyShift beside its word); with Alt it is dropped
//   (the BIOS has no such key). Super, Hyper and Meta combinations have no
//   PC key and are dropped; Caps and Num Lock are ignored.
// - Mouse presses outside the screen are ignored; motion and
//   releases outside it are clamped to its edge.

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t k8BitCsi = 0x9B;
// A partial sequence or character waits this long for its remaining bytes.
constexpr int kSequenceTimeoutMs = 100;
// A paste whose end marker does not come within this time of the last byte
// ends anyway, so that a lost marker cannot leave every key typed as text.
constexpr int kPasteIdleTimeoutMs = 1000;
constexpr size_t kMaxSequenceBytes = 64;
constexpr size_t kMaxStringBytes = 4096;

// Modifier bits as xterm and kitty number them (parameter value - 1).
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kForeignBits = 8 | 16 | 32;  // Super, Hyper, Meta
constexpr int kLockBits = 64 | 128;        // Caps Lock, Num Lock

// Keys without a character. F1 to F12 come first, in order.
enum Special {
  kSpF1,
  kSpF10 = kSpF1 + 9,
  kSpF11,
  kSpF12,
  kSpHome,
  kSpUp,
  kSpPgUp,
  kSpLeft,
  kSpRight,
  kSpEnd,
  kSpDown,
  kSpPgDn,
  kSpIns,
  kSpDel,
  kSpNone,
};

struct EditingWords {
  uint16_t plain;
  uint16_t ctrl;  // 0: the BIOS has no Ctrl word for this key
};

constexpr EditingWords kEditing[] = {
    {kHome, kCtrlHome}, {kUp, 0},   {kPgUp, kCtrlPgUp}, {kLeft, kCtrlLeft}, {kRight, kCtrlRight},
    {kEnd, kCtrlEnd},   {kDown, 0}, {kPgDn, kCtrlPgDn}, {kIns, 0},          {kDel, 0},
};

uint16_t specialKey(int key, int bits) {
  if (key == kSpNone || (bits & kForeignBits) != 0) return 0;
  const bool alt = bits & kAltBit, ctrl = bits & kCtrlBit, shift = bits & kShiftBit;
  if (key <= kSpF10) {
    const auto offset = static_cast<uint16_t>((key - kSpF1) << 8);
    if (alt) return kAltF1 + offset;
    if (ctrl) return kCtrlF1 + offset;
    if (shift) return kShiftF1 + offset;
    return kF1 + offset;
  }
  if (key == kSpF11) return alt ? kAltF11 : ctrl ? kCtrlF11 : shift ? kShiftF11 : kF11;
  if (key == kSpF12) return alt ? kAltF12 : ctrl ? kCtrlF12 : shift ? kShiftF12 : kF12;
  if (alt) return 0;
  const EditingWords& words = kEditing[key - kSpHome];
  return ctrl && words.ctrl != 0 ? words.ctrl : words.plain;
}

// The key of CSI n ~ (and rxvt's CSI n $, ^, @), with any modifier the
// number itself implies added to bits.
int tildeKey(long n, int& bits) {
  switch (n) {
    case 1:
    case 7:
      return kSpHome;
    case 2:
      return kSpIns;
    case 3:
      return kSpDel;
    case 4:
    case 8:
      return kSpEnd;
    case 5:
      return kSpPgUp;
    case 6:
      return kSpPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kSpF1 + static_cast<int>(n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kSpF1 + 5 + static_cast<int>(n - 17);
    case 23:
      return kSpF11;
    case 24:
      return kSpF12;
    case 25:
    case 26:
      bits |= kShiftBit;
      return kSpF1 + 2 + static_cast<int>(n - 25);
    case 28:
    case 29:
      bits |= kShiftBit;
      return kSpF1 + 4 + static_cast<int>(n - 28);
    case 31:
    case 32:
    case 33:
    case 34:
      bits |= kShiftBit;
      return kSpF1 + 6 + static_cast<int>(n - 31);
    default:
      return kSpNone;
  }
}

// The key of a final letter shared by CSI and SS3.
int letterKey(uint8_t final) {
  switch (final) {
    case 'A':
      return kSpUp;
    case 'B':
      return kSpDown;
    case 'C':
      return kSpRight;
    case 'D':
      return kSpLeft;
    case 'H':
      return kSpHome;
    case 'F':
      return kSpEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kSpF1 + (final - 'P');
    default:
      return kSpNone;
  }
}

// rxvt's lower-case arrow finals: a b c d for Up Down Right Left.
int rxvtArrow(uint8_t final) {
  constexpr int arrows[] = {kSpUp, kSpDown, kSpRight, kSpLeft};
  return arrows[final - 'a'];
}

bool isLetter(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

uint16_t ctrlLetter(uint32_t c) {
  const auto lower = static_cast<uint8_t>(c | 0x20);
  return static_cast<uint16_t>(scanCodeOfAscii(lower) << 8 | (lower - 'a' + 1));
}

// The key of a bare control byte or printable ASCII byte.
uint16_t byteKey(uint8_t b, uint8_t erase) {
  if (b == erase || b == 0x7F) return kBackspace;
  switch (b) {
    case 0x00:
      return kCtrlAt;
    case 0x09:
      return kTab;
    case 0x0D:
      return kEnter;
    case 0x1C:
      return kCtrlBackslash;
    case 0x1D:
      return kCtrlRightBracket;
    case 0x1E:
      return kCtrlCaret;
    case 0x1F:
      return kCtrlUnderscore;
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return ctrlLetter('a' + b - 1);
  if (b >= 0x20 && b < 0x7F) return printableKey(b);
  return 0;
}

// Keypad keys of the kitty protocol (private-use code points 57399 on).
constexpr uint32_t kKittyKeypadFirst = 57399;
constexpr uint32_t kKittyKeypadLast = 57426;

// The editing key of a kitty keypad code (KP_Left to KP_Delete), or kSpNone.
int kittyKeypadKey(uint32_t code) {
  constexpr uint32_t kFirstEditing = kKittyKeypadFirst + 18;
  constexpr int kKeypadKeys[] = {kSpLeft, kSpRight, kSpUp,  kSpDown, kSpPgUp,
                                 kSpPgDn, kSpHome,  kSpEnd, kSpIns,  kSpDel};
  if (code < kFirstEditing || code > kKittyKeypadLast) return kSpNone;
  return kKeypadKeys[code - kFirstEditing];
}

// A key given as a code point and modifier bits (kitty's CSI code;mods u,
// xterm's CSI 27;mods;code ~). shifted is kitty's shifted-key code, or 0.
uint16_t codeKey(uint32_t code, int bits, uint32_t shifted) {
  if ((bits & kForeignBits) != 0) return 0;
  const bool alt = bits & kAltBit, ctrl = bits & kCtrlBit, shift = bits & kShiftBit;
  switch (code) {
    case 27:
      return alt ? 0 : kEsc;
    case 13:
      return alt ? 0 : ctrl ? kCtrlEnter : kEnter;
    case 9:
      return alt ? 0 : shift ? kShiftTab : kTab;
    case 8:
    case 127:
      return alt ? kAltBackspace : ctrl ? kCtrlBackspace : kBackspace;
    default:
      break;
  }
  if (code >= kKittyKeypadFirst && code <= kKittyKeypadLast) {
    constexpr char kKeypadChars[] = "0123456789./*-+\r=,";
    static_assert(sizeof kKeypadChars - 1 == 18);
    const uint32_t index = code - kKittyKeypadFirst;
    if (index < sizeof kKeypadChars - 1) return codeKey(static_cast<uint8_t>(kKeypadChars[index]), bits, 0);
    return specialKey(kittyKeypadKey(code), bits);
  }
  if (code >= 0x20 && code < 0x7F) {
    if (isLetter(code)) {
      if (alt) return ctrl ? 0 : altKeyOf(static_cast<uint8_t>(code));
      if (ctrl) return ctrlLetter(code);
      return printableKey(static_cast<uint8_t>(shift ? code & ~0x20u : code));
    }
    if (alt) return ctrl ? 0 : altKeyOf(static_cast<uint8_t>(code));
    if (ctrl) {
      switch (code) {
        case ' ':
          return printableKey(' ');
        case '2':
        case '@':
          return kCtrlAt;
        case '6':
        case '^':
          return kCtrlCaret;
        case '[':
          return kCtrlLeftBracket;
        case '\\':
          return kCtrlBackslash;
        case ']':
          return kCtrlRightBracket;
        case '-':
        case '_':
          return kCtrlUnderscore;
        default:
          return 0;
      }
    }
    if (shift && shifted >= 0x20 && shifted < 0x7F) code = shifted;
    return printableKey(static_cast<uint8_t>(code));
  }
  if (code >= 0x80 && !alt && !ctrl) {
    const int pc = unicodeToCp437(code);
    return pc > 0 ? static_cast<uint16_t>(pc) : 0;
  }
  return 0;
}

// Parameters of a control sequence: up to 8 fields separated by ';', each
// with up to 4 sub-fields separated by ':'. Empty fields read as 0.
struct Params {
  static constexpr int kFields = 8;
  static constexpr int kSubFields = 4;
  int count = 0;
  bool valid = true;
  long values[kFields][kSubFields] = {};

  long value(int field, int sub = 0) const { return field < count ? values[field][sub] : 0; }

  Params(const std::string& text, size_t begin, size_t end) {
    if (begin == end) return;
    count = 1;
    int sub = 0;
    for (size_t i = begin; i < end; ++i) {
      const char c = text[i];
      if (c == ';') {
        if (++count > kFields) valid = false;
        sub = 0;
      } else if (c == ':') {
        if (++sub >= kSubFields) valid = false;
      } else if (c >= '0' && c <= '9') {
        if (!valid) continue;
        long& v = values[count - 1][sub];
        v = std::min(v * 10 + (c - '0'), 9999999L);
      } else {
        valid = false;
      }
      if (!valid) return;
    }
  }
};

// Modifier bits from a modifier field (1 + bits; 0 or 1 for none).
int modifierBits(long field) {
  if (field < 2 || field > 256) return 0;
  return static_cast<int>(field - 1) & ~kLockBits;
}

}  // namespace

KeyDecoder::KeyDecoder(uint8_t eraseCharacter) : erase(eraseCharacter) {}

void KeyDecoder::feed(const uint8_t* bytes, size_t count, uint64_t nowMs) {
  expire(nowMs);
  if (count == 0) return;
  pending.append(reinterpret_cast<const char*>(bytes), count);
  lastFeedMs = nowMs;
  decode(false);
  // What is left is a suffix; it is older than this read only if it reaches
  // back before the bytes just added.
  if (pending.size() <= count) pendingSince = nowMs;
}

void KeyDecoder::expectCursorReports(int count, uint64_t nowMs) {
  reportsExpected = count;
  reportsSince = nowMs;
}

bool KeyDecoder::popCursorReport(int& row, int& column) {
  if (reports.empty()) return false;
  row = reports.front().row;
  column = reports.front().column;
  reports.pop_front();
  return true;
}

void KeyDecoder::expire(uint64_t nowMs) {
  if (reportsExpected > 0 && nowMs >= reportsSince + kCursorReportTimeoutMs) reportsExpected = 0;
  // Skipping belongs to one burst of bytes; a later key must not be eaten.
  if (nowMs >= lastFeedMs + kSequenceTimeoutMs) skippingSequence = skippingString = false;
  if (pasting) {
    if (nowMs >= lastFeedMs + kPasteIdleTimeoutMs) {
      // What did arrive is kept: only a part of the end marker or of a
      // character can be left over.
      pending.clear();
      finishPaste();
    }
    return;
  }
  if (pending.empty() || nowMs < pendingSince + pendingLimitMs()) return;
  decode(true);
}

int KeyDecoder::millisecondsUntilExpiry(uint64_t nowMs) const {
  uint64_t deadline = 0;
  if (pasting) {
    deadline = lastFeedMs + kPasteIdleTimeoutMs;
  } else if (pending.empty()) {
    return -1;
  } else {
    deadline = pendingSince + pendingLimitMs();
  }
  return nowMs >= deadline ? 0 : static_cast<int>(deadline - nowMs);
}

int KeyDecoder::pendingLimitMs() const {
  // Only these can be whole keys by themselves (Esc, Esc Esc, Alt-O, Alt-P,
  // Alt-X); with the kitty protocol on, the terminal never sends them so, and
  // they are the start of a sequence split across reads like any other.
  const bool escapeAlone = pending == "\x1b" || pending == "\x1b\x1b" || pending == "\x1bO" ||
                           pending == "\x1bP" || pending == "\x1bX";
  return escapeAlone && escapeNeedsTimeout ? kEscapeTimeoutMs : kSequenceTimeoutMs;
}

uint16_t KeyDecoder::popKey() {
  lastFlags = 0;
  if (keys.empty()) return kNoKey;
  const Stroke stroke = keys.front();
  keys.pop_front();
  lastFlags = stroke.flags;
  popped = stroke.codePoint;
  const auto character = static_cast<uint8_t>(stroke.word & 0xFF);
  if (popped == 0 && character >= 0x20 && character < 0x7F) popped = character;
  return stroke.word;
}

void KeyDecoder::pushSpecial(int key, int bits) {
  const bool movement = key >= kSpHome && key <= kSpPgDn;
  const bool shifted = movement && (bits & kShiftBit) != 0 && (bits & kAltBit) == 0;
  push(specialKey(key, bits), shifted ? kKeyShift : 0);
}

bool KeyDecoder::takeKey(uint16_t key) {
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->word == key) {
      keys.erase(it);
      return true;
    }
  }
  return false;
}

std::string KeyDecoder::popPaste() {
  if (pastes.empty()) return {};
  std::string text = std::move(pastes.front());
  pastes.pop_front();
  return text;
}

void KeyDecoder::appendPasted(char c) {
  if (pasteRefused) return;
  if (pasteText.size() < kMaxPasteBytes) {
    try {
      pasteText.push_back(c);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  pasteRefused = true;
  std::string().swap(pasteText);
}

void KeyDecoder::appendPastedCharacter(uint32_t codePoint) {
  char bytes[4];
  int length = encodeUtf8(codePoint, bytes);
  for (int i = 0; i < length; ++i) appendPasted(bytes[i]);
}

void KeyDecoder::finishPaste() {
  pasting = false;
  if (!pasteRefused && !pasteText.empty()) {
    try {
      pastes.push_back(std::move(pasteText));
      keys.push_back({kPasteKey, 0, 0});
    } catch (const std::bad_alloc&) {
      pasteRefused = true;
    }
  }
  if (pasteRefused) keys.push_back({kPasteRefusedKey, 0, 0});
  pasteRefused = false;
  std::string().swap(pasteText);
}

MouseState KeyDecoder::popMouse() {
  if (!mouseStates.empty()) {
    current = mouseStates.front();
    mouseStates.pop_front();
  }
  MouseState state = current;
  current.wheel = 0;
  return state;
}

void KeyDecoder::decode(bool atEnd) {
  size_t pos = 0;
  while (pos < pending.size()) {
    const size_t used = decodeOne(pos, atEnd);
    if (used == 0) break;
    pos += used;
  }
  pending.erase(0, pos);
}

size_t KeyDecoder::decodeOne(size_t pos, bool atEnd) {
  const auto b = static_cast<uint8_t>(pending[pos]);
  if (skippingSequence) {
    if (b >= 0x20 && b <= 0x3F) return 1;
    skippingSequence = false;
    if (b >= 0x40 && b <= 0x7E) return 1;
  }
  if (skippingString) return skipString(pos, atEnd);
  if (pasting) return decodePasted(pos, atEnd);
  if (b == kEscByte) return decodeEscape(pos, atEnd);
  if (b == k8BitCsi) return decodeCsi(pos, pos + 1, 0, atEnd);
  if (b >= 0x80) return decodeUtf8(pos, atEnd);
  push(byteKey(b, erase));
  return 1;
}

size_t KeyDecoder::decodeEscape(size_t pos, bool atEnd) {
  const size_t n = pending.size();
  if (pos + 1 == n) {
    if (!atEnd) return 0;
    push(kEsc);
    return 1;
  }
  const auto next = static_cast<uint8_t>(pending[pos + 1]);
  if (next == '[') return decodeCsi(pos, pos + 2, 0, atEnd);
  if (next == 'O') {
    if (pos + 2 == n) {
      if (!atEnd) return 0;
      push(altKeyOf('O'));
      return 2;
    }
    const auto third = static_cast<uint8_t>(pending[pos + 2]);
    if (third < 0x20 || third > 0x7E) {
      // Nothing can follow SS3 here: it was Alt-O, then another key.
      push(altKeyOf('O'));
      return 2;
    }
    return decodeSs3(pos, pos + 2, 0, atEnd);
  }
  if (next == kEscByte) {
    if (pos + 2 == n) {
      if (!atEnd) return 0;
      push(kEsc);
      return 1;
    }
    const auto third = static_cast<uint8_t>(pending[pos + 2]);
    if (third == '[') return decodeCsi(pos, pos + 3, kAltBit, atEnd);
    if (third == 'O') return decodeSs3(pos, pos + 3, kAltBit, atEnd);
    push(kEsc);
    return 1;
  }
  if (next == ']' || next == '^' || next == '_') return decodeString(pos, pos + 2, atEnd);
  if (next == 'P' || next == 'X') {
    // Alone, the Alt key; with more after it, a string.
    if (pos + 2 == n) {
      if (!atEnd) return 0;
      push(altKeyOf(next));
      return 2;
    }
    return decodeString(pos, pos + 2, atEnd);
  }
  if (next == 0x7F || next == erase) {
    push(kAltBackspace);
    return 2;
  }
  // Alt with anything but a letter or digit has no PC key; both bytes go.
  push(altKeyOf(next));
  return 2;
}

size_t KeyDecoder::decodeString(size_t escPos, size_t i, bool atEnd) {
  // Operating system command and application program command strings, such
  // as a terminal's colour reply, end with BEL or ESC \.
  const size_t n = pending.size();
  for (; i < n; ++i) {
    if (pending[i] == '\a') return i + 1 - escPos;
    if (pending[i] == '\x1b') {
      if (i + 1 == n) break;
      // Any other sequence ends the string unterminated; it decodes afresh.
      return pending[i + 1] == '\\' ? i + 2 - escPos : i - escPos;
    }
  }
  if (n - escPos > kMaxStringBytes) {
    // The rest of it is skipped as it comes.
    skippingString = true;
    return n - escPos;
  }
  return atEnd ? n - escPos : 0;
}

size_t KeyDecoder::skipString(size_t pos, bool atEnd) {
  const auto b = static_cast<uint8_t>(pending[pos]);
  if (b == '\a') {
    skippingString = false;
    return 1;
  }
  if (b != kEscByte) return 1;
  if (pos + 1 == pending.size()) return atEnd ? 1 : 0;
  skippingString = false;
  if (pending[pos + 1] == '\\') return 2;
  // Any other sequence ends the string unterminated; it decodes afresh.
  return decodeEscape(pos, atEnd);
}

size_t KeyDecoder::decodeSs3(size_t escPos, size_t i, int modifiers, bool atEnd) {
  const size_t n = pending.size();
  const size_t paramsStart = i;
  while (i < n && ((pending[i] >= '0' && pending[i] <= '9') || pending[i] == ';')) ++i;
  if (i == n) {
    if (i - escPos > kMaxSequenceBytes) skippingSequence = true;
    return atEnd || skippingSequence ? n - escPos : 0;
  }
  const auto final = static_cast<uint8_t>(pending[i]);
  if (final < 0x40 || final > 0x7E) return i - escPos;
  const Params params(pending, paramsStart, i);
  if (!params.valid) return i + 1 - escPos;
  // Modifiers come as ESC O 5 P or ESC O 1;5 P.
  int bits = modifiers | modifierBits(params.value(params.count >= 2 ? 1 : 0));
  int key = letterKey(final);
  if (final >= 'a' && final <= 'd') {
    key = rxvtArrow(final);
    bits |= kCtrlBit;
  }
  if (key != kSpNone) {
    pushSpecial(key, bits);
  } else if (final == 'M') {
    push(codeKey(13, bits, 0));
  } else if (final == 'X' || (final >= 'j' && final <= 'y')) {
    // The keypad in application mode: * + , - . / 0-9 and =.
    push(codeKey(final == 'X' ? '=' : final - 'j' + '*', bits, 0));
  }
  return i + 1 - escPos;
}

size_t KeyDecoder::decodeCsi(size_t escPos, size_t i, int modifiers, bool atEnd) {
  const size_t n = pending.size();
  auto at = [this](size_t k) { return static_cast<uint8_t>(pending[k]); };
  auto incomplete = [&]() -> size_t { return atEnd ? n - escPos : 0; };
  if (i == n) return incomplete();

  if (at(i) == '[') {
    // The Linux console's F1 to F5: CSI [ A to CSI [ E.
    if (i + 1 == n) return incomplete();
    const uint8_t c = at(i + 1);
    if (c < 0x20 || c > 0x7E) return i + 1 - escPos;
    if (c >= 'A' && c <= 'E') pushSpecial(kSpF1 + (c - 'A'), modifiers);
    return i + 2 - escPos;
  }
  if (at(i) == 'M') {
    // X10 mouse report: CSI M and three bytes, each value + 32.
    for (size_t k = i + 1; k <= i + 3; ++k) {
      if (k == n) return incomplete();
      if (at(k) < 0x20) return k - escPos;
    }
    const long code = at(i + 1) - 32;
    const bool released = (code & 3) == 3 && (code & (32 | 64)) == 0;
    if (at(i + 2) > 32 && at(i + 3) > 32) mouseReport(code, at(i + 2) - 33, at(i + 3) - 33, released);
    return i + 4 - escPos;
  }

  uint8_t marker = 0;
  if (at(i) >= 0x3C && at(i) <= 0x3F) marker = at(i++);
  const size_t paramsStart = i;
  while (i < n && at(i) >= 0x30 && at(i) <= 0x3F) ++i;
  const size_t paramsEnd = i;
  const bool oneField =
      paramsEnd > paramsStart && std::memchr(&pending[paramsStart], ';', paramsEnd - paramsStart) == nullptr;
  const size_t intermediatesStart = i;
  bool rxvtShift = false;
  while (i < n && at(i) >= 0x20 && at(i) <= 0x2F) {
    // rxvt ends shifted keys with '$' (CSI 5$), elsewhere an intermediate byte.
    if (at(i) == '$' && marker == 0 && oneField) {
      rxvtShift = true;
      break;
    }
    ++i;
  }
  // A parameter byte after an intermediate (CSI -1~, CSI 1;2.5M) breaks the
  // form; the sequence still runs to its final byte and goes whole.
  bool malformed = false;
  while (!rxvtShift && i < n && at(i) >= 0x20 && at(i) <= 0x3F) {
    malformed = true;
    ++i;
  }
  if (i == n) {
    if (i - escPos > kMaxSequenceBytes) {
      skippingSequence = true;
      return n - escPos;
    }
    return incomplete();
  }
  const uint8_t final = at(i);
  if ((final < 0x40 || final > 0x7E) && final != '$') return i - escPos;
  if (malformed) return i + 1 - escPos;
  interpretCsi(marker, paramsStart, paramsEnd, i > intermediatesStart, final, modifiers);
  return i + 1 - escPos;
}

void KeyDecoder::interpretCsi(uint8_t marker, size_t paramsStart, size_t paramsEnd, bool intermediates,
                              uint8_t final, int modifiers) {
  const Params p(pending, paramsStart, paramsEnd);
  if (!p.valid || intermediates) return;
  if (marker == '<') {
    // SGR mouse report: CSI < code ; column ; row M (press, motion) or m.
    if ((final == 'M' || final == 'm') && p.count == 3 && p.value(1) >= 1 && p.value(2) >= 1) {
      mouseReport(p.value(0), p.value(1) - 1, p.value(2) - 1, final == 'm');
    }
    return;
  }
  if (marker == '?') {
    if (final == 'u') kittySeen = true;  // the answer to the kitty protocol query
    return;
  }
  // Other markers are terminal replies (device attributes ...): consumed.
  if (marker != 0) return;

  // A kitty release event (modifiers:3) is not a key stroke.
  if (p.value(1, 1) == 3) return;
  int bits = modifiers | modifierBits(p.value(1));
  const long first = p.value(0);
  switch (final) {
    case '~':
      if (first == 200) {
        pasting = true;
        pasteAfterCR = false;
        pasteRefused = false;
        pasteText.clear();
      } else if (first == 27) {
        // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~.
        if (p.count == 3) push(codeKey(static_cast<uint32_t>(p.value(2)), bits, 0));
      } else if (p.count <= 2) {
        const int key = tildeKey(first, bits);
        pushSpecial(key, bits);
      }
      return;
    case '$':
    case '^':
    case '@': {
      // rxvt: Shift, Ctrl and Ctrl-Shift forms of CSI n ~.
      bits |= final == '$' ? kShiftBit : final == '^' ? kCtrlBit : kCtrlBit | kShiftBit;
      const int key = tildeKey(first, bits);
      pushSpecial(key, bits);
      return;
    }
    case 'u':
      // kitty: CSI code[:shifted[:base]] ; modifiers[:event] [; text] u.
      if (first >= 0 && kittyKeypadKey(static_cast<uint32_t>(first)) != kSpNone) {
        pushSpecial(kittyKeypadKey(static_cast<uint32_t>(first)), bits);
        return;
      }
      push(codeKey(static_cast<uint32_t>(first), bits, static_cast<uint32_t>(p.value(0, 1))));
      return;
    case 'R':
      if (reportsExpected > 0 && p.count == 2) {
        --reportsExpected;
        try {
          reports.push_back({static_cast<int>(first), static_cast<int>(p.value(1))});
        } catch (const std::bad_alloc&) {
          // The answer is lost: its probe keeps the width it had.
        }
        return;
      }
      // Only CSI R and CSI 1;m R are F3; CSI row;column R reports the cursor.
      if (p.count == 0 || (p.count == 2 && first == 1 && p.value(1) >= 2)) pushSpecial(kSpF1 + 2, bits);
      return;
    case 'Z':
      if ((bits & kAltBit) == 0) push(kShiftTab);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (p.count == 0) pushSpecial(rxvtArrow(final), bits | kShiftBit);
      return;
    default:
      break;
  }
  const int key = letterKey(final);
  if (key == kSpNone || p.count > 2 || first > 1) return;
  pushSpecial(key, bits);
}

void KeyDecoder::mouseReport(long code, long column, long row, bool released) {
  // The extra buttons (128 on) are not buttons.
  if ((code & 128) != 0) return;
  const bool motion = (code & 32) != 0;
  constexpr uint16_t kBits[] = {1, 4, 2, 0};  // left, middle, right, none
  const uint16_t bit = kBits[code & 3];
  const bool inside = column < screenWidth() && row < screenHeight();
  MouseState state;
  state.x = static_cast<uint16_t>(std::min<long>(column, rightColumn()) * 8);
  state.y = static_cast<uint16_t>(std::min<long>(row, bottomRow()) * 8);
  if ((code & 64) != 0) {
    // The wheel: 64 up, 65 down, a report per notch and no release; 66 and
    // 67 (sideways) are not taken.
    if (released || motion || (code & 3) > 1 || !inside) return;
    state.buttons = heldButtons;
    state.wheel = (code & 3) == 0 ? -1 : 1;
    mouseStates.push_back(state);
    lastPushWasMotion = false;
    return;
  }

  if (motion && !released) {
    if (heldButtons == 0) return;
    state.buttons = heldButtons;
    const MouseState& last = mouseStates.empty() ? current : mouseStates.back();
    if (last.buttons == state.buttons && last.x == state.x && last.y == state.y) return;
    if (!mouseStates.empty() && lastPushWasMotion) {
      mouseStates.back() = state;
    } else {
      mouseStates.push_back(state);
    }
    lastPushWasMotion = true;
    return;
  }
  if (released) {
    // A release without a button number lets go of all of them.
    const uint16_t gone = bit != 0 ? bit : heldButtons;
    if ((heldButtons & gone) == 0) return;
    heldButtons &= static_cast<uint16_t>(~gone);
  } else {
    if (bit == 0 || !inside) return;
    heldButtons |= bit;
  }
  state.buttons = heldButtons;
  mouseStates.push_back(state);
  lastPushWasMotion = false;
}

size_t KeyDecoder::decodeUtf8(size_t pos, bool atEnd) {
  const size_t n = pending.size();
  const auto b = static_cast<uint8_t>(pending[pos]);
  size_t length = 0;
  uint32_t cp = 0;
  // The range of the second byte excludes overlong forms, surrogates and
  // code points beyond U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 1;  // a stray continuation byte or a byte UTF-8 never uses
  }
  for (size_t k = 1; k < length; ++k) {
    if (pos + k == n) return atEnd ? k : 0;
    const auto c = static_cast<uint8_t>(pending[pos + k]);
    if (c < low || c > high) return k;  // malformed: drop it, decode c afresh
    cp = cp << 6 | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  // The word carries the PC byte where the set has the character, 0
  // otherwise; the character itself goes beside it.
  const int pc = unicodeToCp437(cp);
  push(pc > 0 ? static_cast<uint16_t>(pc) : 0, 0, cp);
  return length;
}

size_t KeyDecoder::decodePasted(size_t pos, bool atEnd) {
  static constexpr char kEndMarker[] = "\x1b[201~";
  constexpr size_t kEndLength = sizeof kEndMarker - 1;
  const auto b = static_cast<uint8_t>(pending[pos]);
  if (b == kEscByte) {
    const size_t available = pending.size() - pos;
    size_t matched = 0;
    while (matched < kEndLength && matched < available && pending[pos + matched] == kEndMarker[matched]) {
      ++matched;
    }
    if (matched == kEndLength) {
      finishPaste();
      return kEndLength;
    }
    if (matched == available && !atEnd) return 0;
    return 1;  // an ESC inside pasted text starts no sequence
  }
  const bool afterCR = pasteAfterCR;
  pasteAfterCR = b == '\r';
  if (b == '\r' || (b == '\n' && !afterCR)) {
    appendPasted('\n');
  } else if (b == '\t' || (b >= 0x20 && b < 0x7F)) {
    appendPasted(static_cast<char>(b));
  } else if (b >= 0x80) {
    return decodeUtf8(pos, atEnd);
  }
  // Other control bytes are not text and would act as commands: dropped.
  return 1;
}
