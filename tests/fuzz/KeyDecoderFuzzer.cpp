// Random bytes into the key and mouse decoder: it never crashes, never yields
// a key word a PC keyboard cannot give, never a mouse state off the screen;
// and a stream of well-formed keys, reports and pastes decodes the same
// whether it arrives in one read or cut into pieces.

#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"
#include "platform/KeyWords.h"

namespace {

// Every word the BIOS keyboard service of a US keyboard can return.
const std::bitset<65536>& biosKeys() {
  // The set is built on the first call and kept for the life of the process, so later inputs and
  // each key that drain checks pay only for a bit test.
  static const std::bitset<65536> set = [] {
    std::bitset<65536> s;
    for (int c = 0x20; c < 0x7F; ++c) s.set(printableKey(static_cast<uint8_t>(c)));
    for (int c = 'a'; c <= 'z'; ++c) {
      // Ctrl with a letter keeps the letter's scan code in the high byte and puts 1 to 26 in the
      // low one: for x, 0x2D << 8 | 24 gives 0x2D18.
      s.set(static_cast<uint16_t>(scanCodeOfAscii(static_cast<uint8_t>(c)) << 8 | (c - 'a' + 1)));
      s.set(altKeyOf(static_cast<uint8_t>(c)));
    }
    for (int c = '0'; c <= '9'; ++c) s.set(altKeyOf(static_cast<uint8_t>(c)));
    // Characters typed on the keypad with Alt or as non-ASCII text.
    for (int c = 1; c < 256; ++c) s.set(static_cast<uint16_t>(c));
    // These words follow none of the formulas around this loop, so a new special key of the
    // decoder has to be added here or drain rejects it.
    for (uint16_t k : {kEnter,
                       kEsc,
                       kTab,
                       kShiftTab,
                       kBackspace,
                       kCtrlBackspace,
                       kAltBackspace,
                       kCtrlEnter,
                       kF11,
                       kF12,
                       kShiftF11,
                       kShiftF12,
                       kCtrlF11,
                       kCtrlF12,
                       kAltF11,
                       kAltF12,
                       kHome,
                       kUp,
                       kPgUp,
                       kLeft,
                       kRight,
                       kEnd,
                       kDown,
                       kPgDn,
                       kIns,
                       kDel,
                       kCtrlLeft,
                       kCtrlRight,
                       kCtrlEnd,
                       kCtrlPgDn,
                       kCtrlHome,
                       kCtrlPgUp,
                       kCtrlLeftBracket,
                       kCtrlBackslash,
                       kCtrlRightBracket,
                       kCtrlCaret,
                       kCtrlUnderscore,
                       kCtrlAt}) {
      s.set(k);
    }
    // F1 to F10 have consecutive scan codes, so i << 8 steps through them: kF1 + 0x900 is F10. F11
    // and F12 do not continue that row and stand in the list above.
    for (int i = 0; i < 10; ++i) {
      for (uint16_t base : {kF1, kShiftF1, kCtrlF1, kAltF1}) s.set(static_cast<uint16_t>(base + (i << 8)));
    }
    return s;
  }();
  return set;
}

// The abort is what makes libFuzzer report the input and keep it. A negative value, such as an
// expiry, prints as its unsigned bit pattern.
[[noreturn]] void fail(const char* what, unsigned value) {
  std::fprintf(stderr, "%s: 0x%04X\n", what, value);
  std::abort();
}

// Keys and mouse states go into separate lists, each in the order popped. Pastes are checked in
// drain but not stored here.
struct Output {
  std::vector<uint16_t> keys;
  std::vector<MouseState> mice;
};

// Empties both queues and checks what comes out, appending to out, so one Output can collect
// several drains of the same decoder.
void drain(KeyDecoder& decoder, Output& out) {
  while (decoder.hasKey()) {
    const uint16_t key = decoder.popKey();
    // The two paste words are markers, not keyboard words, so they are taken out before the test
    // against biosKeys. The text belongs to the marker just popped and is fetched before the next
    // popKey.
    if (key == kPasteKey) {
      // A paste is text: never empty, never a zero byte (a character below
      // 0x20 is the PC glyph of a typed character, as its key word would be).
      const std::string text = decoder.popPaste();
      if (text.empty()) fail("empty paste", key);
      if (text.find('\0') != std::string::npos) fail("zero byte in a paste", 0);
      continue;
    }
    if (key == kPasteRefusedKey) continue;
    // A character the PC set lacks comes as word 0 with its code point.
    const bool unicodeOnly = key == 0 && decoder.poppedCodePoint() >= 0x80;
    // Only word 0 with a code point of 0x80 or more skips the set; word 0 with a smaller one is
    // tested like every other key.
    if (!unicodeOnly && !biosKeys().test(key)) fail("key word outside the BIOS set", key);
    out.keys.push_back(key);
  }
  while (decoder.hasMouse()) {
    const MouseState m = decoder.popMouse();
    // Positions are in pixels of 8 by 8 cells and must lie on a cell's corner: with 80 columns the
    // last valid x is 632, while 636 and 640 both fail.
    if (m.x >= screenWidth() * 8 || m.y >= screenHeight() * 8 || m.x % 8 != 0 || m.y % 8 != 0)
      fail("mouse off the screen", m.x << 8 | m.y);
    if ((m.buttons & ~7u) != 0) fail("unknown mouse buttons", m.buttons);
    out.mice.push_back(m);
  }
}

// Random bytes in random reads at random times, with pops in between.
void randomBytes(FuzzedDataProvider& in) {
  KeyDecoder decoder(in.ConsumeBool() ? 0x7F : 0x08);
  decoder.setEscapeNeedsTimeout(in.ConsumeBool());
  // Time is a plain counter handed to the decoder, so timeouts are tried without waiting and an
  // input replays the same way each time.
  uint64_t now = 1000;
  Output out;
  while (in.remaining_bytes() > 0) {
    // The steps include values just below and just above 25, 100 and 1000 ms, so waits near those
    // lengths are tried both unexpired and expired. Choosing a step consumes input, so the loop
    // ends even if every read is empty.
    constexpr uint64_t kSteps[] = {0, 1, 10, 24, 26, 99, 101, 999, 1001, 5000};
    now += kSteps[in.ConsumeIntegralInRange<size_t>(0, 9)];
    const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 64));
    decoder.feed(bytes, now);
    // The answer is -1 when nothing is waiting, otherwise the milliseconds left, at most 1000.
    const int wait = decoder.millisecondsUntilExpiry(now);
    if (wait < -1 || wait > 1000) fail("expiry out of range", static_cast<unsigned>(wait));
    // Expires at exactly the moment the decoder named, or at now when nothing waits. The counter
    // itself does not move, so the next feed may carry an earlier time than this call did.
    if (in.ConsumeBool()) decoder.expire(now + static_cast<uint64_t>(wait < 0 ? 0 : wait));
    if (in.ConsumeBool()) drain(decoder, out);
  }
  // Ten seconds is past the longest wait accepted above, even counted from an early expire, so
  // whatever was held back must now be decided and -1 is the one right answer.
  decoder.expire(now + 10000);
  drain(decoder, out);
  if (decoder.millisecondsUntilExpiry(now + 10000) != -1) fail("bytes still pending after every timeout", 0);
}

std::string number(FuzzedDataProvider& in, long low, long high) {
  return std::to_string(in.ConsumeIntegralInRange<long>(low, high));
}

// Encodes without checking, so the caller must pass a valid code point. U+00E9 takes the second
// branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

uint32_t codePoint(FuzzedDataProvider& in) {
  uint32_t cp = in.ConsumeIntegralInRange<uint32_t>(0x80, 0x10FFFF);
  // Surrogates have no valid UTF-8 form, so they are moved down to the range just below them:
  // 0xD800 becomes 0xD000 and 0xDFFF becomes 0xD7FF.
  if (cp >= 0xD800 && cp <= 0xDFFF) cp -= 0x800;
  return cp;
}

// The parameter is one more than a sum of bits (Shift 1, Alt 2, Ctrl 4, Meta 8): 1 means no
// modifier, 6 Shift with Ctrl, 16 all four.
std::string modifier(FuzzedDataProvider& in) { return number(in, 1, 16); }

// One complete token a terminal sends: a key, a mouse report, a reply or a
// paste. None of them is a prefix of a longer reading, so where the reads
// are cut cannot change what they mean.
std::string token(FuzzedDataProvider& in) {
  // M is left out because ESC [ M opens the mouse report of case 7, which would take the next
  // three bytes of the stream with it.
  static const char kFinals[] = "ABCDHFPQRS";
  // Capital O is missing because ESC O begins the sequences of case 5, so the next token could be
  // read as its ending.
  static const char kAlt[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ0123456789";
  const char final = kFinals[in.ConsumeIntegralInRange<size_t>(0, sizeof kFinals - 2)];
  switch (in.ConsumeIntegralInRange(0, 17)) {
    case 0:
      return std::string(1, static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x7E)));
    case 1: {
      const int b = in.ConsumeIntegralInRange(0, 0x20);
      // A lone ESC would join with the token after it, so it is replaced by DEL, as is the space
      // that case 0 already gives.
      return std::string(1, static_cast<char>(b == 0x1B ? 0x7F : b == 0x20 ? 0x7F : b));
    }
    case 2:
      return std::string("\x1b") + kAlt[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlt - 2)];
    case 3: {
      std::string s = "\x1b[" + number(in, 0, 40);
      if (in.ConsumeBool()) s += ";" + modifier(in);
      return s + "~";
    }
    case 4:
      return in.ConsumeBool() ? std::string("\x1b[") + final : "\x1b[1;" + modifier(in) + final;
    case 5: {
      static const char kSs3[] = "ABCDHFPQRSabcdMjklmnopqrstuvwxyX";
      std::string s = "\x1bO";
      if (in.ConsumeBool()) s += modifier(in);
      return s + kSs3[in.ConsumeIntegralInRange<size_t>(0, sizeof kSs3 - 2)];
    }
    case 6: {
      static const int kCodes[] = {0, 1, 2, 3, 32, 33, 34, 35, 64, 65, 4, 8, 16};
      // Reports count cells from 1, so a 0 here lies before the first cell, and large values may
      // lie past the last; drain checks that the decoded state is on the screen all the same.
      return "\x1b[<" + std::to_string(kCodes[in.ConsumeIntegralInRange(0, 12)]) + ";" + number(in, 0, 120) +
             ";" + number(in, 0, 40) + (in.ConsumeBool() ? "M" : "m");
    }
    case 7: {
      std::string s = "\x1b[M";
      // The three bytes are raw and may look like text or the start of a UTF-8 character, so the
      // decoder has to take them by count, also when a cut falls between them.
      for (int k = 0; k < 3; ++k) s += static_cast<char>(in.ConsumeIntegralInRange(0x20, 0xFF));
      return s;
    }
    case 8:
      return utf8(codePoint(in));
    case 9: {
      // The number may be any value up to the last code point, surrogates included, unlike the
      // text made by codePoint.
      std::string s = "\x1b[" + number(in, 0, 0x10FFFF);
      if (in.ConsumeBool()) s += ":" + number(in, 0, 127);
      if (in.ConsumeBool()) s += ";" + modifier(in) + (in.ConsumeBool() ? ":" + number(in, 1, 3) : "");
      return s + "u";
    }
    case 10:
      return "\x1b[27;" + modifier(in) + ";" + number(in, 0, 0x10FFFF) + "~";
    case 11: {
      // The body may be empty, and then drain accepts no paste key for it. Its control bytes stop
      // at 0x1A, so no ESC inside can be taken for the closing marker, but zero bytes do occur and
      // must not reach the popped text.
      std::string s = "\x1b[200~";
      for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
          case 0:
            s += static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x7E));
            break;
          case 1:
            s += "\r\n\t"[in.ConsumeIntegralInRange(0, 2)];
            break;
          case 2:
            s += utf8(codePoint(in));
            break;
          default:
            s += static_cast<char>(in.ConsumeIntegralInRange(0x00, 0x1A));
            break;
        }
      }
      return s + "\x1b[201~";
    }
    case 12:
      // A string reply may end in BEL or in ESC \, and the second form can be cut between its two
      // bytes.
      return std::string("\x1b") + (in.ConsumeBool() ? "]" : "_") + "11;rgb:" + number(in, 0, 9999) +
             (in.ConsumeBool() ? "\a" : "\x1b\\");
    case 13:
      return "\x1b\x1b[" + number(in, 1, 34) + "~";
    case 14:
      // The Linux console sends F1 to F5 this way, with a second bracket where other sequences
      // have a parameter or a final byte.
      return std::string("\x1b[[") + static_cast<char>(in.ConsumeIntegralInRange('A', 'E'));
    case 15:
      // A cursor report such as ESC [1;2R has the same bytes as a modified F3 from case 4. Either
      // reading passes, as long as it does not depend on the cuts.
      return in.ConsumeBool() ? "\x1b[" + number(in, 1, 99) + ";" + number(in, 1, 99) + "R"
                              : "\x1b[?" + number(in, 0, 99) + (in.ConsumeBool() ? "u" : ";1c");
    case 16:
      return "\x1b[" + number(in, 1, 34) + "$^@"[in.ConsumeIntegralInRange(0, 2)];
    default:
      return "\x1b\x7f";
  }
}

// The cuts must ascend and stay within the stream; for "abc", cuts 1 and 2 feed a, b and c. Each
// feed has time 0, so no timeout can fall between pieces, and the one expire at the end settles
// what is still open.
Output decodeAll(const std::string& stream, const std::vector<size_t>& cuts) {
  KeyDecoder decoder;
  Output out;
  size_t begin = 0;
  for (size_t cut : cuts) {
    decoder.feed(stream.substr(begin, cut - begin), 0);
    begin = cut;
  }
  decoder.feed(stream.substr(begin), 0);
  decoder.expire(100000);
  drain(decoder, out);
  return out;
}

void wellFormed(FuzzedDataProvider& in) {
  std::string stream;
  for (int n = in.ConsumeIntegralInRange(1, 30); n > 0 && in.remaining_bytes() > 0; --n) stream += token(in);
  std::vector<size_t> cuts;
  // Either every byte arrives alone, which cuts each sequence at each possible place, or the
  // pieces are 1 to 16 bytes long. Steps of at least 1 keep the cuts ascending and above 0.
  if (in.ConsumeBool()) {
    for (size_t k = 1; k < stream.size(); ++k) cuts.push_back(k);
  } else {
    for (size_t at = 0; in.remaining_bytes() > 0;) {
      at += in.ConsumeIntegralInRange<size_t>(1, 16);
      if (at >= stream.size()) break;
      cuts.push_back(at);
    }
  }
  const Output whole = decodeAll(stream, {});
  const Output split = decodeAll(stream, cuts);
  if (whole.keys != split.keys)
    fail("keys differ when the reads are cut", static_cast<unsigned>(cuts.size()));
  // The sizes must agree before the loop below, which indexes both lists by the length of the
  // first.
  if (whole.mice.size() != split.mice.size()) fail("mouse states differ when the reads are cut", 0);
  for (size_t k = 0; k < whole.mice.size(); ++k) {
    const MouseState &a = whole.mice[k], &b = split.mice[k];
    if (a.buttons != b.buttons || a.x != b.x || a.y != b.y)
      fail("mouse state differs when cut", static_cast<unsigned>(k));
  }
}

// A CSI of arbitrary parameter and intermediate bytes and a final byte,
// then x: whatever the sequence means, none of its bytes is typed. The finals
// of the forms that carry a character (CSI u, CSI 27;m;c ~) are left out, and
// so is rxvt's '$', which ends a key itself.
void junkSequence(FuzzedDataProvider& in) {
  // The byte 0x9B is the one-byte form of ESC [.
  std::string stream = in.ConsumeBool() ? "\x1b[" : "\x9b";
  // At least one byte comes before the final, so a final M cannot form ESC [ M, whose three raw
  // bytes would swallow the x.
  for (int n = in.ConsumeIntegralInRange(1, 20); n > 0; --n) {
    char c = static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x3F));
    stream += c == '$' ? '!' : c;
  }
  char final = static_cast<char>(in.ConsumeIntegralInRange(0x40, 0x7E));
  stream += final == 'u' || final == '~' ? '@' : final;
  stream += 'x';
  const Output out = decodeAll(stream, {});
  // 0x2D78 is the scan code 0x2D with the character x (0x78). It must come last, showing that the
  // sequence ended at its final byte and took nothing after it.
  if (out.keys.empty() || out.keys.back() != 0x2D78) fail("the key after a sequence is lost", 0);
  for (size_t k = 0; k + 1 < out.keys.size(); ++k) {
    // A sequence may well decode to a key without a character, whose low byte is below 0x20; from
    // 0x20 up, the low byte would be text.
    const unsigned character = out.keys[k] & 0xFF;
    if (character >= 0x20) fail("a sequence's byte typed as a character", out.keys[k]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Each branch makes its own decoders, so no decoder state passes from one input to the next. An
  // empty input picks 0 and runs just the closing checks of randomBytes on an unfed decoder.
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      randomBytes(in);
      break;
    case 1:
      wellFormed(in);
      break;
    default:
      junkSequence(in);
      break;
  }
  return 0;
}
