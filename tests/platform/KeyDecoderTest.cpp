#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/KeyDecoder.h"
#include "platform/KeyWords.h"

using namespace std::string_literals;

namespace {

using Keys = std::vector<uint16_t>;

constexpr uint64_t kLater = 100000;  // long after every timeout

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

std::string keysText(const Keys& keys) {
  std::string out;
  for (uint16_t k : keys) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", k);
    out += hex;
  }
  return out.empty() ? "(none)" : out;
}

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.hasKey()) keys.push_back(decoder.popKey());
  return keys;
}

// Feeds the parts as separate reads at the same moment, then lets every
// timeout pass.
Keys decodeParts(const std::vector<std::string>& parts, uint8_t erase = 0x7F) {
  KeyDecoder decoder(erase);
  for (const std::string& part : parts) decoder.feed(part, 0);
  decoder.expire(kLater);
  return drain(decoder);
}

struct Case {
  std::string bytes;
  Keys keys;
};

// Feeds each case whole, split at every byte position, and byte by byte.
void checkCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(keysText(decodeParts({c.bytes})), keysText(c.keys)) << "input " << escaped(c.bytes);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(keysText(decodeParts({c.bytes.substr(0, cut), c.bytes.substr(cut)})), keysText(c.keys))
          << "input " << escaped(c.bytes) << " split after byte " << cut;
    }
    std::vector<std::string> single;
    for (char b : c.bytes) single.emplace_back(1, b);
    EXPECT_EQ(keysText(decodeParts(single)), keysText(c.keys))
        << "input " << escaped(c.bytes) << " byte by byte";
  }
}

TEST(KeyDecoderTest, CharactersAndControlBytes) {
  checkCases({
      {"a", {0x1E61}},    {"A", {0x1E41}},        {" ", {0x3920}},
      {"1", {0x0231}},    {"~", {0x297E}},        {"aZ9", {0x1E61, 0x2C5A, 0x0A39}},
      {"\x01", {kCtrlA}}, {"\x02", {kCtrlB}},     {"\x14", {kCtrlT}},
      {"\x03", {0x2E03}}, {"\x1a", {0x2C1A}},     {"\x1c", {0x2B1C}},
      {"\x13", {0x1F13}}, {"\x11", {0x1011}},     {"\x1d", {kCtrlRightBracket}},
      {"\0"s, {kCtrlAt}}, {"\r", {kEnter}},       {"\n", {kCtrlJ}},
      {"\t", {kTab}},     {"\x7f", {kBackspace}}, {"\x08", {kCtrlH}},
      {"\x1b", {kEsc}},
  });
}

TEST(KeyDecoderTest, EraseCharacterIsBackspace) {
  EXPECT_EQ(decodeParts({"\x08"}, 0x08), Keys{kBackspace});
  EXPECT_EQ(decodeParts({"\x7f"}, 0x08), Keys{kBackspace});
  EXPECT_EQ(decodeParts({"\x1b\x08"}, 0x08), Keys{kAltBackspace});
}

TEST(KeyDecoderTest, AltKeys) {
  checkCases({
      {"\x1bx", {kAltX}},
      {"\x1bX", {kAltX}},
      {"\x1b"
       "f",
       {kAltF}},
      {"\x1b"
       "e",
       {kAltE}},
      {"\x1bw", {kAltW}},
      {"\x1b"
       "1",
       {0x7800}},
      {"\x1b"
       "0",
       {0x8100}},
      {"\x1bO", {0x1800}},  // Alt-O once nothing follows
      {"\x1b\x7f", {kAltBackspace}},
      {"\x1b,", {}},
      {"\x1b\r", {}},
      {"\x1b\x1b", {kEsc, kEsc}},
      {"\x1b\x1bx", {kEsc, kAltX}},
      {"\x1b\x1b[13~", {kAltF3}},
      {"\x1b\x1b[15~", {kAltF5}},
      {"\x1b\x1bOR", {kAltF3}},
      {"\x1b\x1b[A", {}},
  });
}

// Every function and editing key as tmux, xterm, the Linux console and rxvt
// send it without modifiers.
TEST(KeyDecoderTest, PlainFunctionAndEditingKeys) {
  checkCases({
      // tmux (and screen), xterm.
      {"\x1bOP", {kF1}},
      {"\x1bOQ", {kF2}},
      {"\x1bOR", {kF3}},
      {"\x1bOS", {kF4}},
      {"\x1b[15~", {kF5}},
      {"\x1b[17~", {kF6}},
      {"\x1b[18~", {kF7}},
      {"\x1b[19~", {kF8}},
      {"\x1b[20~", {kF9}},
      {"\x1b[21~", {kF10}},
      {"\x1b[23~", {kF11}},
      {"\x1b[24~", {kF12}},
      {"\x1b[1~", {kHome}},
      {"\x1b[4~", {kEnd}},
      {"\x1b[H", {kHome}},
      {"\x1b[F", {kEnd}},
      {"\x1bOH", {kHome}},
      {"\x1bOF", {kEnd}},
      {"\x1b[2~", {kIns}},
      {"\x1b[3~", {kDel}},
      {"\x1b[5~", {kPgUp}},
      {"\x1b[6~", {kPgDn}},
      {"\x1b[A", {kUp}},
      {"\x1b[B", {kDown}},
      {"\x1b[C", {kRight}},
      {"\x1b[D", {kLeft}},
      {"\x1bOA", {kUp}},
      {"\x1bOB", {kDown}},
      {"\x1bOC", {kRight}},
      {"\x1bOD", {kLeft}},
      {"\x1b[Z", {kShiftTab}},
      {"\x1b[P", {kF1}},
      // Linux console.
      {"\x1b[[A", {kF1}},
      {"\x1b[[B", {kF2}},
      {"\x1b[[C", {kF3}},
      {"\x1b[[D", {kF4}},
      {"\x1b[[E", {kF5}},
      // rxvt.
      {"\x1b[11~", {kF1}},
      {"\x1b[12~", {kF2}},
      {"\x1b[13~", {kF3}},
      {"\x1b[14~", {kF4}},
      {"\x1b[7~", {kHome}},
      {"\x1b[8~", {kEnd}},
      // The keypad in application mode.
      {"\x1bOM", {kEnter}},
      {"\x1bOp\x1bOy\x1bOk\x1bOn", {0x0B30, 0x0A39, 0x0D2B, 0x342E}},
      // Several keys in one read.
      {"\x1b[A\x1b[Bx\x1bOP", {kUp, kDown, 0x2D78, kF1}},
  });
}

// xterm's modifier parameter (tmux sends the same): 2 Shift, 3 Alt, 5 Ctrl,
// 6 Ctrl-Shift, 7 Ctrl-Alt.
TEST(KeyDecoderTest, ModifiedFunctionKeysInXtermForm) {
  const char* const plainForm[12] = {"1;%dP",  "1;%dQ",  "1;%dR",  "1;%dS",  "15;%d~", "17;%d~",
                                     "18;%d~", "19;%d~", "20;%d~", "21;%d~", "23;%d~", "24;%d~"};
  struct Modifier {
    int parameter;
    uint16_t first;  // the word for F1; F2-F10 follow it
    uint16_t f11, f12;
  };
  const Modifier modifiers[] = {
      {2, 0x5400, 0x8700, 0x8800}, {3, 0x6800, 0x8B00, 0x8C00}, {5, 0x5E00, 0x8900, 0x8A00},
      {6, 0x5E00, 0x8900, 0x8A00}, {7, 0x6800, 0x8B00, 0x8C00},
  };
  std::vector<Case> cases;
  for (const Modifier& m : modifiers) {
    for (int f = 0; f < 12; ++f) {
      char body[16];
      std::snprintf(body, sizeof body, plainForm[f], m.parameter);
      const auto word = static_cast<uint16_t>(f < 10 ? m.first + f * 0x100 : f == 10 ? m.f11 : m.f12);
      cases.push_back({"\x1b["s + body, {word}});
    }
  }
  // Older xterm puts the modifier into SS3.
  cases.push_back({"\x1bO2P", {0x5400}});
  cases.push_back({"\x1bO1;5S", {0x6100}});
  cases.push_back({"\x1bO3R", {kAltF3}});
  checkCases(cases);
}

TEST(KeyDecoderTest, ModifiedEditingKeys) {
  checkCases({
      {"\x1b[1;5D", {kCtrlLeft}},
      {"\x1b[1;5C", {kCtrlRight}},
      {"\x1b[1;5F", {kCtrlEnd}},
      {"\x1b[1;5H", {kCtrlHome}},
      {"\x1b[6;5~", {kCtrlPgDn}},
      {"\x1b[5;5~", {kCtrlPgUp}},
      {"\x1b[4;5~", {kCtrlEnd}},
      {"\x1b[1;5~", {kCtrlHome}},
      {"\x1b[1;6D", {kCtrlLeft}},
      {"\x1b[1;5:1D", {kCtrlLeft}},
      // No Ctrl word: the plain key. Shift: the plain key. Alt: no key.
      {"\x1b[1;5A", {kUp}},
      {"\x1b[1;5B", {kDown}},
      {"\x1b[2;5~", {kIns}},
      {"\x1b[3;5~", {kDel}},
      {"\x1b[1;2D", {kLeft}},
      {"\x1b[1;2H", {kHome}},
      {"\x1b[3;2~", {kDel}},
      {"\x1b[1;3D", {}},
      {"\x1b[5;3~", {}},
      {"\x1b[1;7C", {}},
      // Caps Lock and Num Lock do not count; Super has no PC key.
      {"\x1b[1;69D", {kCtrlLeft}},
      {"\x1b[1;9D", {}},
      // rxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift; SS3 a-d Ctrl arrows, CSI a-d
      // Shift arrows.
      {"\x1b[7^", {kCtrlHome}},
      {"\x1b[8^", {kCtrlEnd}},
      {"\x1b[5^", {kCtrlPgUp}},
      {"\x1b[6^", {kCtrlPgDn}},
      {"\x1b[7$", {kHome}},
      {"\x1b[3$", {kDel}},
      {"\x1b[11^", {kCtrlF1}},
      {"\x1b[21^", {0x6700}},
      {"\x1b[23$", {kShiftF11}},
      {"\x1b[13@", {0x6000}},
      {"\x1bOd", {kCtrlLeft}},
      {"\x1bOc", {kCtrlRight}},
      {"\x1bOa", {kUp}},
      {"\x1b[d", {kLeft}},
      {"\x1b[a", {kUp}},
      // Linux console and rxvt shifted function keys.
      {"\x1b[25~", {0x5600}},
      {"\x1b[26~", {0x5700}},
      {"\x1b[28~", {0x5800}},
      {"\x1b[29~", {0x5900}},
      {"\x1b[31~", {0x5A00}},
      {"\x1b[34~", {0x5D00}},
  });
}

// Shift with a movement key keeps the plain or Ctrl word and adds the Shift
// flag; no other key carries it.
TEST(KeyDecoderTest, ShiftedMovementKeysCarryTheShiftFlag) {
  const struct {
    const char* terminal;
    std::string bytes;
    uint16_t word;
    uint32_t flags;
  } cases[] = {
      {"xterm", "\x1b[1;2D", kLeft, kKeyShift},
      {"xterm", "\x1b[1;2C", kRight, kKeyShift},
      {"xterm", "\x1b[1;2A", kUp, kKeyShift},
      {"xterm", "\x1b[1;2B", kDown, kKeyShift},
      {"xterm", "\x1b[1;2H", kHome, kKeyShift},
      {"xterm", "\x1b[1;2F", kEnd, kKeyShift},
      {"xterm", "\x1b[5;2~", kPgUp, kKeyShift},
      {"xterm", "\x1b[6;2~", kPgDn, kKeyShift},
      {"xterm", "\x1b[1;6D", kCtrlLeft, kKeyShift},
      {"xterm", "\x1b[1;6C", kCtrlRight, kKeyShift},
      {"xterm", "\x1b[1;6H", kCtrlHome, kKeyShift},
      {"xterm", "\x1b[1;5D", kCtrlLeft, 0},
      {"xterm", "\x1b[D", kLeft, 0},
      {"xterm application mode", "\x1bOD", kLeft, 0},
      {"xterm application mode", "\x1bO2D", kLeft, kKeyShift},
      {"tmux", "\x1b[1;2D", kLeft, kKeyShift},
      {"tmux", "\x1b[4;2~", kEnd, kKeyShift},
      {"tmux", "\x1b[1;6C", kCtrlRight, kKeyShift},
      {"rxvt", "\x1b[d", kLeft, kKeyShift},
      {"rxvt", "\x1b[c", kRight, kKeyShift},
      {"rxvt", "\x1b[a", kUp, kKeyShift},
      {"rxvt", "\x1b[b", kDown, kKeyShift},
      {"rxvt", "\x1b[7$", kHome, kKeyShift},
      {"rxvt", "\x1b[8$", kEnd, kKeyShift},
      {"rxvt", "\x1b[5$", kPgUp, kKeyShift},
      {"rxvt", "\x1b[6$", kPgDn, kKeyShift},
      {"rxvt", "\x1b[7@", kCtrlHome, kKeyShift},
      {"rxvt", "\x1bOd", kCtrlLeft, 0},
      {"rxvt", "\x1b[7^", kCtrlHome, 0},
      {"kitty", "\x1b[1;2D", kLeft, kKeyShift},
      {"kitty", "\x1b[1;2:1D", kLeft, kKeyShift},
      {"kitty", "\x1b[1;66D", kLeft, kKeyShift},  // with Caps Lock
      {"kitty", "\x1b[1;6D", kCtrlLeft, kKeyShift},
      {"kitty", "\x1b[57417;2u", kLeft, kKeyShift},  // the keypad's Left
      {"kitty", "\x1b[57423;5u", kCtrlHome, 0},
      // Keys without a use for Shift here keep their word and no flag.
      {"xterm", "\x1b[3;2~", kDel, 0},
      {"xterm", "\x1b[1;2P", kShiftF1, 0},
      {"xterm", "\x1b[Z", kShiftTab, 0},
      {"kitty", "\x1b[97;2u", printableKey('A'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + escaped(c.bytes));
    KeyDecoder decoder;
    for (char b : c.bytes) decoder.feed(std::string(1, b), 0);
    decoder.expire(kLater);
    ASSERT_TRUE(decoder.hasKey());
    EXPECT_EQ(decoder.popKey(), c.word);
    EXPECT_EQ(decoder.keyFlags(), c.flags);
    EXPECT_FALSE(decoder.hasKey());
  }
  // The flag belongs to its key only.
  KeyDecoder decoder;
  decoder.feed("\x1b[1;2Dx", 0);
  decoder.popKey();
  EXPECT_EQ(decoder.popKey(), printableKey('x'));
  EXPECT_EQ(decoder.keyFlags(), 0u);
  EXPECT_EQ(decoder.popKey(), kNoKey);
  EXPECT_EQ(decoder.keyFlags(), 0u);
}

// The kitty keyboard protocol and xterm's modifyOtherKeys tell Ctrl-I,
// Ctrl-M, Ctrl-H and Ctrl-[ from Tab, Enter, Backspace and Esc.
TEST(KeyDecoderTest, KittyAndModifyOtherKeys) {
  checkCases({
      {"\x1b[27u", {kEsc}},
      {"\x1b[13u", {kEnter}},
      {"\x1b[9u", {kTab}},
      {"\x1b[127u", {kBackspace}},
      {"\x1b[9;2u", {kShiftTab}},
      {"\x1b[13;5u", {kCtrlEnter}},
      {"\x1b[127;5u", {kCtrlBackspace}},
      {"\x1b[105;5u", {0x1709}},
      {"\x1b[109;5u", {0x320D}},
      {"\x1b[104;5u", {0x2308}},
      {"\x1b[91;5u", {0x1A1B}},
      {"\x1b[99;5u", {0x2E03}},
      {"\x1b[92;5u", {kCtrlBackslash}},
      {"\x1b[50;5u", {kCtrlAt}},
      {"\x1b[120;3u", {kAltX}},
      {"\x1b[120;4u", {kAltX}},
      {"\x1b[102;3u", {kAltF}},
      {"\x1b[49;3u", {0x7800}},
      {"\x1b[97;2u", {0x1E41}},
      {"\x1b[97u", {0x1E61}},
      {"\x1b[49:33;2u", {0x0221}},  // Shift-1 with its shifted key
      {"\x1b[97;7u", {}},           // Ctrl-Alt-A has no PC key
      {"\x1b[97;5:2u", {kCtrlA}},   // a repeat is a key stroke
      {"\x1b[97;5:3u", {}},         // a release is not
      {"\x1b[97;69u", {kCtrlA}},    // Caps Lock is ignored
      {"\x1b[97;9u", {}},           // Super-A has no PC key
      {"\x1b[233u", {0x0082}},
      {"\x1b[8364u", {}},
      {"\x1b[57399u", {0x0B30}},  // keypad 0
      {"\x1b[57414u", {kEnter}},  // keypad Enter
      {"\x1b[57417;5u", {kCtrlLeft}},
      {"\x1b[57426u", {kDel}},
      {"\x1b[57376u", {}},  // F13
      {"\x1b[13;3~", {kAltF3}},
      {"\x1b[1;2P", {kShiftF1}},
      // modifyOtherKeys.
      {"\x1b[27;5;105~", {0x1709}},
      {"\x1b[27;5;109~", {0x320D}},
      {"\x1b[27;5;104~", {0x2308}},
      {"\x1b[27;5;91~", {0x1A1B}},
      {"\x1b[27;5;13~", {kCtrlEnter}},
      {"\x1b[27;2;9~", {kShiftTab}},
      {"\x1b[27;2;33~", {0x0221}},
      {"\x1b[27;3;120~", {kAltX}},
      {"\x1b[27;6;65~", {kCtrlA}},
  });
}

TEST(KeyDecoderTest, KittyQueryReplySetsTheFlagAndIsNoKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b[?1u\x1b[?62;22c", 0);
  EXPECT_TRUE(decoder.kittyReported());
  EXPECT_FALSE(decoder.hasKey());
  KeyDecoder plain;
  plain.feed("\x1b[?62;22c", 0);
  EXPECT_FALSE(plain.kittyReported());
}

TEST(KeyDecoderTest, Utf8Input) {
  checkCases({
      {"\xc3\xa9", {0x0082}},      // e acute
      {"\xc3\x9c", {0x009A}},      // U umlaut
      {"\xe2\x94\x80", {0x00C4}},  // box drawing
      {"\xe2\x98\xba", {0x0001}},  // smiley
      {"\xc2\xa0", {0x00FF}},      // no-break space
      {"\xe2\x82\xac", {0}},       // euro: not in the PC set, its word has no PC byte
      {"\xf0\x9f\x98\x80", {0}},   // emoji
      {"\xc3x", {0x2D78}},         // cut short by an ASCII byte
      {"\xe2\x94"
       "a",
       {0x1E61}},                //
      {"\xc0\xaf\xc1\xbf", {}},  // overlong forms
      {"\xed\xa0\x80", {}},      // a surrogate
      {"\xf4\x90\x80\x80", {}},  // beyond U+10FFFF
      {"\x80\xbf"
       "a\xff\xfe",
       {0x1E61}},    // stray bytes
      {"\xc3", {}},  // never completed
  });
}

// Beside the word, each key carries its Unicode character.
TEST(KeyDecoderTest, KeysCarryTheirCharacter) {
  const struct {
    std::string bytes;
    uint16_t key;
    uint32_t codePoint;
  } cases[] = {
      {"a", 0x1E61, 'a'},          {"\xc3\xa9", 0x0082, 0xE9},
      {"\xe2\x82\xac", 0, 0x20AC}, {"\xf0\x9f\x98\x80", 0, 0x1F600},
      {"\x1b[A", 0x4800, 0},       {"\x01", 0x1E01, 0},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes, 0);
    decoder.expire(1000);
    ASSERT_TRUE(decoder.hasKey()) << escaped(c.bytes);
    EXPECT_EQ(decoder.popKey(), c.key) << escaped(c.bytes);
    EXPECT_EQ(decoder.poppedCodePoint(), c.codePoint) << escaped(c.bytes);
  }
}

// Keys as keysText shows them, each paste as "paste[its text]" in its place.
std::string withPastes(KeyDecoder& decoder) {
  std::string out;
  while (decoder.hasKey()) {
    uint16_t key = decoder.popKey();
    if (key == kPasteKey) {
      out += "paste[" + escaped(decoder.popPaste()) + "] ";
    } else if (key == kPasteRefusedKey) {
      out += "refused ";
    } else {
      out += keysText({key});
    }
  }
  return out;
}

std::string pastesOf(const std::vector<std::string>& parts) {
  KeyDecoder decoder;
  for (const std::string& part : parts) decoder.feed(part, 0);
  decoder.expire(kLater);
  return withPastes(decoder);
}

TEST(KeyDecoderTest, BracketedPasteIsOneTextWhereverTheReadsSplitIt) {
  struct PasteCase {
    std::string bytes;
    std::string expected;
  };
  const std::vector<PasteCase> cases = {
      {"\x1b[200~ab\r\ncd\re\nf\x1b[201~", "paste[ab\\x0acd\\x0ae\\x0af] "},
      {"\x1b[200~\r\n\r\n\n\x1b[201~", "paste[\\x0a\\x0a\\x0a] "},
      {"\x1b[200~a\tb\x1b[201~", "paste[a\\x09b] "},
      // Escape sequences inside are text without their ESC; after the end
      // marker keys are keys again, in their order with the paste.
      {"x\x1b[200~\x1b[A\x1bx\x1b[201~x", "2D78 paste[[Ax] 2D78 "},
      {"\x1b[200~\x03\x7f\x08\x1b[201~", ""},  // control bytes only: nothing
      // A paste is UTF-8, whatever the PC set has; a malformed form is left
      // out (here a form cut short by a plain byte).
      {"\x1b[200~\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\x1b[201~\x1b[A",
       "paste[\\xc3\\xa9\\xe6\\x97\\xa5\\xf0\\x9f\\x98\\x80] 4800 "},
      {"\x1b[200~a\xe6\x97!\x1b[201~", "paste[a!] "},
      {"\x1b[200~\x1b[201x\x1b[201~", "paste[[201x] "},
      {"\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~", "paste[a] paste[b] "},
  };
  for (const PasteCase& c : cases) {
    EXPECT_EQ(pastesOf({c.bytes}), c.expected) << "input " << escaped(c.bytes);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(pastesOf({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected)
          << "input " << escaped(c.bytes) << " split after byte " << cut;
    }
  }
}

TEST(KeyDecoderTest, PasteTooBigIsRefusedWholeAndKeysGoOn) {
  KeyDecoder decoder;
  const std::string chunk(1 << 20, 'a');
  decoder.feed("\x1b[200~", 0);
  for (size_t sent = 0; sent <= KeyDecoder::kMaxPasteBytes; sent += chunk.size()) decoder.feed(chunk, 0);
  decoder.feed("\x1b[201~x\x1b[200~ok\x1b[201~", 0);
  EXPECT_EQ(withPastes(decoder), "refused 2D78 paste[ok] ");
}

TEST(KeyDecoderTest, UnknownSequencesAndRepliesAreDroppedWhole) {
  checkCases({
      {"a\x1b[99~b", {0x1E61, 0x3062}},
      {"\x1b[1;5X", {}},
      {"\x1b[E", {}},
      {"\x1b[I\x1b[O", {}},               // focus reports
      {"\x1b[12;40R", {}},                // cursor position report
      {"\x1b[1;1R", {}},                  //
      {"\x1b[?62;22c\x1b[>1;10;0c", {}},  // device attributes
      {"\x1b[?2004;2$y", {}},             // mode report
      {"\x1b[2;1$y", {}},                 //
      {"\x1b]11;rgb:0000/0000/0000\x07x", {0x2D78}},
      {"\x1b]0;title\x1b\\x", {0x2D78}},
      {"\x1bOz", {}},
      {"\x1b[201~", {}},
      {"\x1b[1;", {}},           // never completed
      {"\x1b[1;\x1b[A", {kUp}},  // interrupted by the next sequence
      {"\x1b[12\r", {kEnter}},
      {"\x1b[[\x1b[A", {kUp}},
      {"\x1b[" + std::string(100, '1') + "~x", {0x2D78}},
      {"\x1b[<0;1M", {}},  // a mouse report without a row
  });
}

// Control strings, malformed sequences and the 8-bit CSI: nothing of them
// comes through as typed text, only the key after them.
TEST(KeyDecoderTest, StringsAndMalformedSequencesAreDroppedWhole) {
  checkCases({
      {"\x1bP1$r0m\x1b\\x", {0x2D78}},    // DCS
      {"\x1b^private\x1b\\x", {0x2D78}},  // PM
      {"\x1b_Gi=1;OK\x1b\\x", {0x2D78}},  // APC
      {"\x1bXsos text\x07x", {0x2D78}},   // SOS
      {"\x1b[1!2~x", {0x2D78}},           // a parameter after an intermediate
      {"\x1b[-1~x", {0x2D78}},            // negative numbers
      {"\x1b[1;-5Ax", {0x2D78}},          //
      {"\x1b[<0;-5;3Mx", {0x2D78}},       // SGR mouse reports with bad numbers
      {"\x1b[<0;5.5;3Mx", {0x2D78}},      //
      {"\x9b"
       "1;5Dx",
       {kCtrlLeft, 0x2D78}},  // the 8-bit CSI
      {"\x9b"
       "<0;2;3m"
       "x",
       {0x2D78}},  //
  });
  // A string longer than the decoder keeps, split over several reads.
  EXPECT_EQ(keysText(decodeParts({"\x1b]0;" + std::string(5000, 'a'), std::string(5000, 'b'), "\x1b\\x"})),
            keysText({0x2D78}));
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.millisecondsUntilExpiry(0), -1);
  decoder.feed("\x1b", 1000);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.millisecondsUntilExpiry(1000), KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(decoder.millisecondsUntilExpiry(1010), KeyDecoder::kEscapeTimeoutMs - 10);
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(1000 + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(drain(decoder), Keys{kEsc});
  EXPECT_EQ(decoder.millisecondsUntilExpiry(2000), -1);
}

TEST(KeyDecoderTest, EscapeThenKeyWithinOrAfterTheTimeout) {
  struct Timing {
    std::string second;
    uint64_t delay;
    Keys keys;
  };
  const Timing timings[] = {
      {"x", 0, {kAltX}},
      {"x", KeyDecoder::kEscapeTimeoutMs - 1, {kAltX}},
      {"x", KeyDecoder::kEscapeTimeoutMs, {kEsc, 0x2D78}},
      {"x", 500, {kEsc, 0x2D78}},
      {"\x1b", 10, {kEsc, kEsc}},
      {"[A", 10, {kUp}},
      {"[A", 30, {kEsc, 0x1A5B, 0x1E41}},
      {"P", 10, {0x1900}},
      {"OP", 10, {kF1}},
  };
  for (const Timing& t : timings) {
    KeyDecoder decoder;
    decoder.feed("\x1b", 0);
    decoder.feed(t.second, t.delay);
    decoder.expire(kLater);
    EXPECT_EQ(keysText(drain(decoder)), keysText(t.keys))
        << "ESC, then " << escaped(t.second) << " after " << t.delay;
  }
}

TEST(KeyDecoderTest, PartialSequencesWaitLongerThanEscape) {
  KeyDecoder decoder;
  decoder.feed("\x1b[1;5", 0);
  EXPECT_GT(decoder.millisecondsUntilExpiry(0), KeyDecoder::kEscapeTimeoutMs);
  decoder.feed("D", 50);
  EXPECT_EQ(drain(decoder), Keys{kCtrlLeft});

  // Given up on after its time: the rest is not taken as characters, and
  // what comes next decodes afresh.
  decoder.feed("\x1b[1;", 0);
  const int wait = decoder.millisecondsUntilExpiry(0);
  ASSERT_GT(wait, 0);
  decoder.expire(wait);
  EXPECT_EQ(decoder.millisecondsUntilExpiry(wait), -1);
  decoder.feed("5D", wait + 1);
  EXPECT_EQ(drain(decoder), (Keys{0x0635, 0x2044}));
}

TEST(KeyDecoderTest, WithoutTheEscapeTimeoutALoneEscapeWaitsAsASequence) {
  KeyDecoder decoder;
  decoder.setEscapeNeedsTimeout(false);
  decoder.feed("\x1b", 0);
  decoder.feed("[27u", KeyDecoder::kEscapeTimeoutMs + 5);
  EXPECT_EQ(drain(decoder), Keys{kEsc});
  decoder.feed("\x1b", 0);
  decoder.expire(KeyDecoder::kEscapeTimeoutMs);
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(kLater);
  EXPECT_EQ(drain(decoder), Keys{kEsc});
}

TEST(KeyDecoderTest, PasteWithoutEndMarkerEndsWhenInputStops) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~ab", 0);
  EXPECT_GT(decoder.millisecondsUntilExpiry(0), 0);
  decoder.feed("\x1b[A", 10);  // still text
  decoder.expire(5000);
  decoder.feed("\x1b[A", 5001);
  // What arrived before the input stopped is the paste; keys follow.
  EXPECT_EQ(withPastes(decoder), "paste[ab[A] 4800 ");
  EXPECT_EQ(decoder.millisecondsUntilExpiry(5001), -1);
}

// Mouse states as the driver reports them: buttons, and x and y in 1/8 cell.
// A turn of the wheel follows as "~" and the notches.
std::string state(const MouseState& s) {
  std::string text = std::to_string(s.buttons) + "@" + std::to_string(s.x) + "," + std::to_string(s.y);
  if (s.wheel != 0) text += "~" + std::to_string(s.wheel);
  return text;
}

std::vector<std::string> mouseStates(const std::vector<std::string>& parts) {
  KeyDecoder decoder;
  for (const std::string& part : parts) decoder.feed(part, 0);
  decoder.expire(kLater);
  std::vector<std::string> states;
  while (decoder.hasMouse()) states.push_back(state(decoder.popMouse()));
  EXPECT_FALSE(decoder.hasKey()) << "mouse reports must not leave keys";
  return states;
}

TEST(KeyDecoderTest, MouseReports) {
  struct MouseCase {
    std::string bytes;
    std::vector<std::string> states;
  };
  const MouseCase cases[] = {
      // Press and release in one read: both, in order.
      {"\x1b[<0;5;3M\x1b[<0;5;3m", {"1@32,16", "0@32,16"}},
      {"\x1b[<0;1;1M", {"1@0,0"}},
      {"\x1b[<0;80;25M", {"1@632,192"}},
      // Right, then middle added; released one at a time.
      {"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m\x1b[<1;2;1m", {"2@0,0", "6@0,0", "4@0,0", "0@8,0"}},
      // Drag: motion with the button held moves; motion reports in a row
      // leave only the latest position.
      {"\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;2M\x1b[<0;3;2m", {"1@0,0", "1@16,8", "0@16,8"}},
      // Modifier bits in the report do not change the button.
      {"\x1b[<16;4;4M\x1b[<16;4;4m", {"1@24,24", "0@24,24"}},
      // The wheel is a state of its own per notch (64 up, 65 down), with the
      // buttons held; sideways (66, 67) and outside the screen it is not
      // taken; motion without a button is not reported.
      {"\x1b[<64;5;5M\x1b[<65;5;5M\x1b[<35;6;6M", {"0@32,32~-1", "0@32,32~1"}},
      {"\x1b[<0;2;2M\x1b[<65;3;3M\x1b[<66;3;3M\x1b[<67;3;3M\x1b[<64;100;30M", {"1@8,8", "1@16,16~1"}},
      // A release with nothing held changes nothing.
      {"\x1b[<0;5;5m", {}},
      // Outside the screen: a press is ignored; a release of a
      // button pressed inside is kept at the edge.
      {"\x1b[<0;100;30M\x1b[<0;100;30m", {}},
      {"\x1b[<0;80;1M\x1b[<32;120;40M\x1b[<0;120;40m", {"1@632,0", "1@632,192", "0@632,192"}},
      // X10 reports: each byte the value + 32, 1-based cells.
      {"\x1b[M" + std::string{32, 33 + 4, 33 + 2} + "\x1b[M" + std::string{35, 33 + 4, 33 + 2},
       {"1@32,16", "0@32,16"}},
      {"\x1b[M" + std::string{32 + 64, 40, 40}, {"0@56,56~-1"}},
  };
  for (const MouseCase& c : cases) {
    EXPECT_EQ(mouseStates({c.bytes}), c.states) << "input " << escaped(c.bytes);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(mouseStates({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.states)
          << "input " << escaped(c.bytes) << " split after byte " << cut;
    }
  }
}

TEST(KeyDecoderTest, MouseStateStaysWhenTheQueueIsEmpty) {
  KeyDecoder decoder;
  EXPECT_EQ(state(decoder.popMouse()), "0@0,0");
  decoder.feed("\x1b[<0;3;4M", 0);
  EXPECT_EQ(state(decoder.popMouse()), "1@16,24");
  EXPECT_FALSE(decoder.hasMouse());
  EXPECT_EQ(state(decoder.popMouse()), "1@16,24");
  // Motion after the press was taken is a change of its own.
  decoder.feed("\x1b[<32;4;4M", 0);
  decoder.feed("\x1b[<32;4;4M", 0);
  EXPECT_EQ(state(decoder.popMouse()), "1@24,24");
  EXPECT_FALSE(decoder.hasMouse());
  // A turn of the wheel is reported once, never as the state that stays.
  decoder.feed("\x1b[<65;4;4M", 0);
  EXPECT_EQ(state(decoder.popMouse()), "1@24,24~1");
  EXPECT_EQ(state(decoder.popMouse()), "1@24,24");
}

// Every key word the PC keyboard could have produced, as far as this
// decoder makes them.
bool isBiosKey(uint16_t key) {
  const uint8_t scan = key >> 8, ch = key & 0xFF;
  if (scan == 0) return ch != 0 && (ch < 0x20 || ch >= 0x7F);  // a PC character typed as such
  for (int c = 0x20; c < 0x7F; ++c) {
    if (key == printableKey(static_cast<uint8_t>(c))) return true;
    if (altKeyOf(static_cast<uint8_t>(c)) != 0 && key == altKeyOf(static_cast<uint8_t>(c))) return true;
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    if (key == (scanCodeOfAscii(static_cast<uint8_t>(c)) << 8 | (c - 'a' + 1))) return true;
  }
  if (ch == 0 &&
      ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x54 && scan <= 0x71) || (scan >= 0x85 && scan <= 0x8C) ||
       (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4C && scan != 0x4E) ||
       (scan >= 0x73 && scan <= 0x77) || scan == 0x84)) {
    return true;
  }
  const uint16_t others[] = {kEnter,
                             kEsc,
                             kTab,
                             kShiftTab,
                             kBackspace,
                             kCtrlBackspace,
                             kAltBackspace,
                             kCtrlEnter,
                             kCtrlLeftBracket,
                             kCtrlBackslash,
                             kCtrlRightBracket,
                             kCtrlCaret,
                             kCtrlUnderscore,
                             kCtrlAt};
  for (uint16_t other : others) {
    if (key == other) return true;
  }
  return false;
}

// A simple generated sweep: bytes drawn mostly from those that build
// sequences, in reads of random length at random intervals.
TEST(KeyDecoderTest, RandomBytesGiveOnlyBiosKeys) {
  const std::string alphabet =
      "\x1b\x1b\x1b[[[O;;;~~u123456789<?M m$^@ABCDHFPRSZaxz\r\n\t\x7f\x08\x03\xc3\xa9\xe2\x94\x80\xff"s +
      '\0';
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  for (int round = 0; round < 200; ++round) {
    KeyDecoder decoder;
    uint64_t now = 0;
    std::string history;
    for (int read = 0; read < 50; ++read) {
      std::string bytes;
      const uint32_t length = 1 + next(12);
      for (uint32_t i = 0; i < length; ++i) {
        bytes += next(8) == 0 ? static_cast<char>(next(256)) : alphabet[next(alphabet.size())];
      }
      history += bytes;
      now += next(40);
      decoder.feed(bytes, now);
      decoder.expire(now);
      while (decoder.hasKey()) {
        const uint16_t key = decoder.popKey();
        if (key == 0 && decoder.poppedCodePoint() >= 0x80) continue;  // a character the PC set lacks
        ASSERT_TRUE(isBiosKey(key)) << "key " << std::hex << key << " from " << escaped(history);
      }
      while (decoder.hasMouse()) {
        const MouseState s = decoder.popMouse();
        ASSERT_LE(s.buttons, 7) << escaped(history);
        ASSERT_LE(s.x, rightColumn() * 8) << escaped(history);
        ASSERT_LE(s.y, bottomRow() * 8) << escaped(history);
      }
    }
    // Whatever came before, the decoder recovers once its timeouts pass.
    decoder.expire(now + kLater);
    decoder.expire(now + 2 * kLater);
    while (decoder.hasKey()) ASSERT_TRUE(isBiosKey(decoder.popKey())) << escaped(history);
    decoder.feed("x", now + 2 * kLater);
    EXPECT_EQ(drain(decoder), Keys{0x2D78}) << escaped(history);
  }
}

}  // namespace

// While the console waits for cursor-position reports (the width probes),
// CSI row;column R is a report, even from row 1 where it reads as F3 with
// modifiers; the wait ends with the last report or after a second, and the
// sequence is a key again.
TEST(KeyDecoderTest, CursorReportsAreAnswersWhileAwaited) {
  KeyDecoder decoder;
  decoder.expectCursorReports(2, 0);
  decoder.feed("\x1b[2;5R\x1b[1;3R", 10);
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_EQ(decoder.cursorReportsExpected(), 0);
  int row = 0, column = 0;
  ASSERT_TRUE(decoder.popCursorReport(row, column));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 5);
  ASSERT_TRUE(decoder.popCursorReport(row, column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 3);
  EXPECT_FALSE(decoder.popCursorReport(row, column));
  decoder.feed("\x1b[1;3R", 20);
  EXPECT_EQ(decoder.popKey(), kAltF3);

  decoder.expectCursorReports(1, 100);
  decoder.feed("x", 500);
  decoder.feed("\x1b[2;3R", 900);  // a late answer is still one
  EXPECT_TRUE(decoder.popCursorReport(row, column));
  decoder.expectCursorReports(1, 1000);
  decoder.expire(2000);
  decoder.feed("\x1b[1;3R", 2001);
  EXPECT_FALSE(decoder.popCursorReport(row, column));
  EXPECT_EQ(decoder.popKey(), printableKey('x'));
  EXPECT_EQ(decoder.popKey(), kAltF3);
}
