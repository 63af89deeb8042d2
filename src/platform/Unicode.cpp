#include "platform/Unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/Processor.h"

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

#if defined(__x86_64__)
// The lookup method's tables: the classes of errors that a pair of adjacent
// bytes can show, looked up by the first byte's high and low nibbles and
// the second byte's high nibble; a pair is wrong where all three agree.
constexpr uint8_t kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3,
                  kSurrogate = 1 << 4, kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6,
                  kTwoConts = 1 << 7, kCarry = kTooShort | kTooLong | kTwoConts;
alignas(16) constexpr uint8_t kByte1High[16] = {kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTooLong,
                                                kTwoConts,
                                                kTwoConts,
                                                kTwoConts,
                                                kTwoConts,
                                                kTooShort | kOverlong2,
                                                kTooShort,
                                                kTooShort | kOverlong3 | kSurrogate,
                                                kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
alignas(16) constexpr uint8_t kByte1Low[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                               kCarry | kOverlong2,
                                               kCarry,
                                               kCarry,
                                               kCarry | kTooLarge,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                               kCarry | kTooLarge | kTooLarge1000,
                                               kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr uint8_t kByte2High[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};

// Whether bytes[0, count) is valid UTF-8 as a whole, and if so the number of
// multi-byte characters in it. SSSE3: the lookup method, three table looks
// per 16 bytes classify each pair of adjacent bytes, and a check of the bytes
// two and three back finds missing or extra continuation bytes.
__attribute__((target("ssse3,popcnt"))) bool validUtf8Ssse3(const char* text, size_t count, uint64_t& leads) {
  const __m128i byte1High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1High));
  const __m128i byte1Low = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte1Low));
  const __m128i byte2High = _mm_load_si128(reinterpret_cast<const __m128i*>(kByte2High));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i leadBits = _mm_set1_epi8(static_cast<char>(0xC0));
  __m128i previous = _mm_setzero_si128();
  __m128i error = _mm_setzero_si128();
  uint64_t found = 0;
  const char* end = text + count;
  // One 16-byte piece checked against the one before it.
  auto check = [&](__m128i input) __attribute__((target("ssse3,popcnt"))) {
    __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    __m128i special = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(byte1High, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                      _mm_shuffle_epi8(byte1Low, _mm_and_si128(prev1, nibble))),
        _mm_shuffle_epi8(byte2High, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
    __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    __m128i must23 = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    error = _mm_or_si128(error, _mm_xor_si128(must23, special));
    previous = input;
  };
  auto leadsIn = [&](__m128i input) __attribute__((target("ssse3,popcnt"))) {
    return static_cast<uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(input, leadBits), leadBits))));
  };
  const char* at = text;
  // 64 bytes at a time: passed over when they and the piece before them
  // are ASCII, the bulk of most texts; otherwise all four pieces are
  // checked, which costs less than a guess per piece that goes wrong in a
  // text where ASCII and other characters alternate.
  for (; end - at >= 64; at += 64) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48));
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), previous);
    if (_mm_movemask_epi8(any) == 0) {
      previous = d;
      continue;
    }
    found += static_cast<uint64_t>(
        __builtin_popcountll(leadsIn(a) | leadsIn(b) << 16 | leadsIn(c) << 32 | leadsIn(d) << 48));
    check(a);
    check(b);
    check(c);
    check(d);
  }
  char last[16];
  for (; at < end; at += 16) {
    __m128i input;
    if (end - at >= 16) {
      input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    } else {
      std::memset(last, 0, sizeof last);
      std::memcpy(last, at, static_cast<size_t>(end - at));
      input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
    }
    found += static_cast<uint64_t>(__builtin_popcountll(leadsIn(input)));
    check(input);
  }
  // A form still open at the end: the last bytes expect more.
  const __m128i maxTail =
      _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, (char)0xEF, (char)0xDF, (char)0xBF);
  error = _mm_or_si128(error, _mm_subs_epu8(previous, maxTail));
  leads = found;
  return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same with AVX2, 32 bytes a step; the tables are looked up in each
// 16-byte half, and the bytes before each piece come across the halves.
__attribute__((target("avx2,popcnt"))) bool validUtf8Avx2(const char* text, size_t count, uint64_t& leads) {
  const __m256i byte1High =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte1High)));
  const __m256i byte1Low =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte1Low)));
  const __m256i byte2High =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kByte2High)));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i leadBits = _mm256_set1_epi8(static_cast<char>(0xC0));
  __m256i previous = _mm256_setzero_si256();
  __m256i error = _mm256_setzero_si256();
  uint64_t found = 0;
  const char* end = text + count;
  auto check = [&](__m256i input) __attribute__((target("avx2"))) {
    __m256i before = _mm256_permute2x128_si256(previous, input, 0x21);
    __m256i prev1 = _mm256_alignr_epi8(input, before, 15);
    __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
            _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble))),
        _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
    __m256i prev2 = _mm256_alignr_epi8(input, before, 14);
    __m256i prev3 = _mm256_alignr_epi8(input, before, 13);
    __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    __m256i must23 =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
    previous = input;
  };
  auto leadsIn = [&](__m256i input) __attribute__((target("avx2"))) {
    return static_cast<uint64_t>(static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(input, leadBits), leadBits))));
  };
  const char* at = text;
  for (; end - at >= 64; at += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), previous)) == 0) {
      previous = b;
      continue;
    }
    found += static_cast<uint64_t>(__builtin_popcountll(leadsIn(a) | leadsIn(b) << 32));
    check(a);
    check(b);
  }
  char last[32];
  for (; at < end; at += 32) {
    __m256i input;
    if (end - at >= 32) {
      input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    } else {
      std::memset(last, 0, sizeof last);
      std::memcpy(last, at, static_cast<size_t>(end - at));
      input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last));
    }
    found += static_cast<uint64_t>(__builtin_popcountll(leadsIn(input)));
    check(input);
  }
  // A form still open at the end: the last bytes expect more.
  const __m256i maxTail =
      _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                       -1, -1, -1, -1, -1, -1, -1, (char)0xEF, (char)0xDF, (char)0xBF);
  error = _mm256_or_si256(error, _mm256_subs_epu8(previous, maxTail));
  leads = found;
  return _mm256_testz_si256(error, error) != 0;
}

// The widest check the processor has (32, 16 or 0 bytes), unless a test
// has asked for a narrower one.
int checkWidthAsked = -1;
int checkWidth() {
  static const int widest = !processorHasPopcnt() ? 0
                            : processorHasAvx2()  ? 32
                            : processorHasSsse3() ? 16
                                                  : 0;
  return checkWidthAsked >= 0 && checkWidthAsked < widest ? checkWidthAsked : widest;
}
#endif

// The length of a valid beginning of a form that the bytes end inside (0 to
// 3): it waits for the next piece.
size_t openTail(const char* text, size_t count) {
  for (size_t back = 1; back <= 3 && back <= count; ++back) {
    auto byte = static_cast<uint8_t>(text[count - back]);
    if (byte < 0x80) return 0;
    if (byte >= 0xC0) {
      uint32_t codePoint;
      return decodeUtf8(text + count - back, back, codePoint) < 0 ? back : 0;
    }
  }
  return 0;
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
#if defined(__x86_64__)
  // Valid UTF-8, the usual case, is checked 16 or 32 bytes at a time and its
  // characters counted by their lead bytes; only a piece with stray bytes is
  // walked form by form.
  int width = from < end ? checkWidth() : 0;
  if (width > 0) {
    auto rest = static_cast<size_t>(end - from);
    size_t tail = openTail(reinterpret_cast<const char*>(from), rest);
    uint64_t leads = 0;
    const char* start = reinterpret_cast<const char*>(from);
    if (width == 32 ? validUtf8Avx2(start, rest - tail, leads) : validUtf8Ssse3(start, rest - tail, leads)) {
      multiByte += leads;
      heldCount = static_cast<int>(tail);
      std::memcpy(held, end - tail, tail);
      return;
    }
  }
#endif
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

namespace {

// Characters a text may hold that must never reach the terminal as they are.
bool isHiddenControl(uint32_t codePoint) {
  return (codePoint >= 0x80 && codePoint < 0xA0) || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x2028 || codePoint == 0x2029;
}

// decodeUtf8, with the forms the text view meets most (ASCII, and the three
// bytes of a character from U+1000 to U+FFFF but the surrogates) taken
// without a call.
inline int decodeAt(const char* text, size_t count, uint32_t& codePoint) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (count > 0 && bytes[0] < 0x80) {
    codePoint = bytes[0];
    return 1;
  }
  if (count >= 3 && bytes[0] >= 0xE1 && bytes[0] <= 0xEF && bytes[0] != 0xED && (bytes[1] & 0xC0) == 0x80 &&
      (bytes[2] & 0xC0) == 0x80) {
    codePoint = (static_cast<uint32_t>(bytes[0] & 0x0F) << 12) |
                (static_cast<uint32_t>(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3Fu);
    return 3;
  }
  return decodeUtf8(text, count, codePoint);
}

constexpr uint32_t kDottedCircle = 0x25CC;
constexpr uint32_t kByteOrderMark = 0xFEFF;
constexpr uint32_t kMarkedShown = 0xFFFD;
constexpr uint32_t kZeroWidthJoiner = 0x200D;
constexpr uint32_t kPresentationSelector = 0xFE0F;

// An emoji modifier: one of the five skin tones.
bool isModifier(uint32_t codePoint) { return codePoint >= 0x1F3FB && codePoint <= 0x1F3FF; }

// How the terminal draws each kind of emoji sequence (tmux's ways until it
// tells otherwise).
struct SequenceWidths {
  bool zwjAddsUp = false;         // a ZWJ sequence: every emoji its cells, or only the first
  int flagCells = 2;              // a pair of regional indicators
  bool presentationWide = false;  // VS16 widens a narrow symbol to 2
  bool modifierJoins = false;     // a skin tone takes no cells of its own
};
constinit SequenceWidths sequenceWidths;
constinit uint32_t widthChanges = 0;

// The cells of one code point from U+0300 on, as terminals add them up: a
// spacing mark takes one (utf8proc gives it none), a nonspacing or
// enclosing mark and a format character none, but a Prepend one.
int codePointCells(const utf8proc_property_t* property) {
  switch (property->category) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
      return 0;
    case UTF8PROC_CATEGORY_MC:
      return 1;
    case UTF8PROC_CATEGORY_CF:
      return property->boundclass == UTF8PROC_BOUNDCLASS_PREPEND ? 1 : 0;
    default:
      return property->charwidth >= 2 ? 2 : property->charwidth;
  }
}

bool isPictographic(const utf8proc_property_t* property) {
  return property->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC ||
         property->boundclass == UTF8PROC_BOUNDCLASS_E_ZWG;
}

// What no terminal draws in one agreed width, or at all, at the start of a
// cluster: an unassigned code point or a noncharacter, a format character
// (but a Prepend one), a Hangul vowel or final consonant without a leading
// consonant.
bool drawnAsPlaceholder(const utf8proc_property_t* property) {
  if (property->category == UTF8PROC_CATEGORY_CN) return true;
  if (property->category == UTF8PROC_CATEGORY_CF) return property->boundclass != UTF8PROC_BOUNDCLASS_PREPEND;
  return property->boundclass == UTF8PROC_BOUNDCLASS_V || property->boundclass == UTF8PROC_BOUNDCLASS_T;
}

// The one character the code points of a cluster (count bytes) compose to,
// or 0. The work is done in a buffer here: a cluster of a few code points
// needs no allocation.
uint32_t composedCharacter(const char* text, size_t count) {
  utf8proc_int32_t buffer[8];
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE);
  utf8proc_ssize_t made = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(text),
                                             static_cast<utf8proc_ssize_t>(count), buffer, 8, options);
  if (made <= 0 || made > 8) return 0;
  made = utf8proc_normalize_utf32(buffer, made, options);
  return made == 1 ? static_cast<uint32_t>(buffer[0]) : 0;
}

}  // namespace

const char* probeSequence(SequenceKind kind) {
  switch (kind) {
    case SequenceKind::kZwj:
      return "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // a family
    case SequenceKind::kFlag:
      return "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // the flag of Germany
    case SequenceKind::kPresentation:
      return "\xE2\x9D\xA4\xEF\xB8\x8F";  // a heart with VS16
    case SequenceKind::kModifier:
      return "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // a thumb with a skin tone
  }
  return "";
}

bool setProbedCells(SequenceKind kind, int cells) {
  SequenceWidths widths = sequenceWidths;
  switch (kind) {
    case SequenceKind::kZwj:
      widths.zwjAddsUp = cells == 6;
      break;
    case SequenceKind::kFlag:
      widths.flagCells = cells == 1 ? 1 : 2;
      break;
    case SequenceKind::kPresentation:
      widths.presentationWide = cells == 2;
      break;
    case SequenceKind::kModifier:
      widths.modifierJoins = cells == 2;
      break;
  }
  bool changed = widths.zwjAddsUp != sequenceWidths.zwjAddsUp ||
                 widths.flagCells != sequenceWidths.flagCells ||
                 widths.presentationWide != sequenceWidths.presentationWide ||
                 widths.modifierJoins != sequenceWidths.modifierJoins;
  sequenceWidths = widths;
  if (changed) ++widthChanges;
  return changed;
}

void resetSequenceWidths() {
  SequenceWidths tmux;
  bool changed = tmux.zwjAddsUp != sequenceWidths.zwjAddsUp || tmux.flagCells != sequenceWidths.flagCells ||
                 tmux.presentationWide != sequenceWidths.presentationWide ||
                 tmux.modifierJoins != sequenceWidths.modifierJoins;
  sequenceWidths = tmux;
  if (changed) ++widthChanges;
}

uint32_t widthGeneration() { return widthChanges; }

TextUnit textUnitAt(const char* text, size_t count) {
  TextUnit unit;
  if (latinLetterAt(text, count, unit.shown)) {
    unit.length = 2;
    return unit;
  }
  uint32_t first = 0;
  int length = decodeAt(text, count, first);
  if (length <= 0) {
    unit.marked = true;
    return unit;
  }
  unit.length = length;
  unit.shown = first;
  if (first < 0x80) {
    // Plain ASCII, unless marks follow a printable character (a control is
    // drawn as its PC glyph and takes none).
    if (first < 0x20 || first == 0x7F || count < 2 || static_cast<uint8_t>(text[1]) < 0x80) return unit;
  } else if (first == kByteOrderMark) {
    unit.width = 0;
    return unit;
  }
  if (first >= 0x80 && isHiddenControl(first)) {
    unit.shown = kMarkedShown;
    unit.marked = true;
    return unit;
  }
  // Below U+0300 (ASCII and Latin letters) every character is one cell and
  // none is a mark: no table is asked.
  bool mark = false;
  bool placeholder = false;
  bool prepend = false;
  bool pictographic = false;
  bool regional = false;
  bool hangulLead = false;
  // An ASCII character's class among the grapheme boundaries is Other, as
  // is that of most characters; two of that class never join.
  bool firstOther = first < 0x80;
  if (first >= 0x300) {
    // One look-up for the width, the category and the class.
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(first));
    mark = property->category == UTF8PROC_CATEGORY_MN || property->category == UTF8PROC_CATEGORY_ME;
    placeholder = !mark && drawnAsPlaceholder(property);
    prepend = property->boundclass == UTF8PROC_BOUNDCLASS_PREPEND;
    pictographic = isPictographic(property);
    regional = property->boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
    hangulLead = property->boundclass == UTF8PROC_BOUNDCLASS_L ||
                 property->boundclass == UTF8PROC_BOUNDCLASS_LV ||
                 property->boundclass == UTF8PROC_BOUNDCLASS_LVT;
    unit.width = mark || placeholder ? 1 : codePointCells(property);
    if (unit.width == 0) unit.width = 1;
    firstOther = property->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
  }
  // Marks and joiners are never ASCII: after an ASCII byte the cluster ends,
  // but after a Prepend character, which joins whatever follows it.
  if (static_cast<size_t>(length) >= count || (static_cast<uint8_t>(text[length]) < 0x80 && !prepend)) {
    if (placeholder) unit.shown = kMarkedShown;
    unit.marked = placeholder;
    if (mark) {
      unit.shown = kDottedCircle;
      unit.circled = unit.sequence = true;
    }
    return unit;
  }
  // The marks and joined characters that belong to it, and their cells.
  utf8proc_int32_t state = 0;
  uint32_t previous = first;
  bool afterPrepend = prepend;
  bool joinedAfterZwj = false;
  int codePoints = 1;
  int width = unit.width;
  size_t at = static_cast<size_t>(length);
  while (at < count) {
    uint32_t next = 0;
    int nextLength = decodeAt(text + at, count - at, next);
    if (nextLength <= 0) break;
    // Nothing below U+0300 extends a cluster, unless it follows a Prepend
    // character (a control never does).
    if (next < 0x300 && (!afterPrepend || next < 0x20 || (next >= 0x7F && next < 0xA0))) break;
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(next));
    if (at == static_cast<size_t>(length) && firstOther && property->boundclass == UTF8PROC_BOUNDCLASS_OTHER)
      break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next), &state))
      break;
    if (property->category == UTF8PROC_CATEGORY_CF && !pictographic) unit.formatJoined = true;
    if (next == kZeroWidthJoiner) {
      joinedAfterZwj = joinedAfterZwj || pictographic;
    } else if (joinedAfterZwj && !sequenceWidths.zwjAddsUp) {
      // Drawn into the first emoji's cells.
    } else if (isModifier(next)) {
      if (!sequenceWidths.modifierJoins) width += 2;
    } else if (next == kPresentationSelector) {
      if (sequenceWidths.presentationWide && codePoints == 1 && width == 1) width = 2;
    } else if (regional && codePoints == 1 &&
               property->boundclass == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) {
      width = sequenceWidths.flagCells;
    } else if (!(hangulLead && (property->boundclass == UTF8PROC_BOUNDCLASS_V ||
                                property->boundclass == UTF8PROC_BOUNDCLASS_T))) {
      width += next < 0x300 ? 1 : codePointCells(property);
    }
    afterPrepend = property->boundclass == UTF8PROC_BOUNDCLASS_PREPEND;
    previous = next;
    ++codePoints;
    at += static_cast<size_t>(nextLength);
  }
  unit.length = static_cast<int>(at);
  if (placeholder) {
    unit.shown = kMarkedShown;
    unit.marked = true;
    return unit;
  }
  if (mark) {
    unit.shown = kDottedCircle;
    unit.circled = unit.sequence = true;
    unit.width = width;  // the circle's cell and the marks' own
    return unit;
  }
  unit.width = width;
  if (codePoints > 1) {
    // A letter and its marks: shown as the one character they compose to,
    // where there is one; otherwise the terminal gets them all.
    uint32_t single = pictographic || regional ? 0 : composedCharacter(text, at);
    if (single != 0) {
      unit.shown = single;
    } else {
      unit.sequence = true;
    }
  }
  return unit;
}

bool followsPrepend(const char* text, size_t index) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (index == 0 || bytes[index - 1] < 0x80) return false;
  // The code point is the longest form that ends there: a lead byte and up
  // to three continuation bytes.
  size_t begin = index - 1;
  while (begin > 0 && index - begin < 4 && isContinuation(bytes[begin])) --begin;
  uint32_t codePoint = 0;
  if (decodeUtf8(text + begin, index - begin, codePoint) != static_cast<int>(index - begin)) return false;
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(codePoint))->boundclass ==
         UTF8PROC_BOUNDCLASS_PREPEND;
}

size_t characterCut(const char* text, size_t count, size_t limit) {
  if (count <= limit || limit == 0) return count <= limit ? count : limit;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  auto asciiStart = [&](size_t at) { return bytes[at] < 0x80 && asciiBeginsCharacter(text, at); };
  if (asciiStart(limit)) return limit;
  size_t from = limit > kCutLookBack ? limit - kCutLookBack : 0;
  size_t ascii = limit;
  while (ascii > from && !asciiStart(ascii - 1)) --ascii;
  if (ascii > from) {
    from = ascii - 1;  // the walk begins at that ASCII byte
  } else {
    while (from < limit && (bytes[from] & 0xC0) == 0x80) ++from;  // a code point's start at least
  }
  size_t cut = from;
  while (cut < limit) {
    size_t length = static_cast<size_t>(textUnitAt(text + cut, count - cut).length);
    if (cut + length > limit) break;
    cut += length;
  }
  if (cut > 0) return cut;
  // One character from the start past the limit: cut it where a code point
  // begins, or at the limit when none does.
  cut = limit;
  while (cut > 0 && (bytes[cut] & 0xC0) == 0x80) --cut;
  return cut > 0 ? cut : limit;
}

void setUtf8CheckWidthForTests(int width) {
#if defined(__x86_64__)
  checkWidthAsked = width;
#else
  (void)width;
#endif
}

uint32_t foldCase(uint32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return codePoint;
  utf8proc_int32_t folded[4];
  utf8proc_int32_t boundClass = 0;
  utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(codePoint), folded, 4,
                                                   UTF8PROC_CASEFOLD, &boundClass);
  if (count == 1) return static_cast<uint32_t>(folded[0]);
  auto lower = static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(codePoint)));
  return lower >= 0x80 ? lower : codePoint;
}

bool isFormatCharacter(uint32_t codePoint) {
  return codePoint >= 0xAD && codePoint <= 0x10FFFF &&
         utf8proc_category(static_cast<utf8proc_int32_t>(codePoint)) == UTF8PROC_CATEGORY_CF;
}

bool isLetterOrDigit(uint32_t codePoint) {
  if (codePoint < 0x80) {
    return (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z') ||
           (codePoint >= '0' && codePoint <= '9');
  }
  if (codePoint > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(codePoint))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      return false;
  }
}

int textWidth(const char* text, size_t count) {
  int width = 0;
  for (size_t at = 0; at < count;) {
    TextUnit unit = textUnitAt(text + at, count - at);
    width += unit.width;
    at += static_cast<size_t>(unit.length);
  }
  return width;
}

size_t fittingLength(const char* text, size_t count, int width, size_t limit) {
  size_t at = 0;
  int used = 0;
  while (at < count) {
    TextUnit unit = textUnitAt(text + at, count - at);
    if (used + unit.width > width || at + static_cast<size_t>(unit.length) > limit) break;
    used += unit.width;
    at += static_cast<size_t>(unit.length);
  }
  return at;
}

size_t fittingTail(const char* text, size_t count, int width) {
  int excess = textWidth(text, count) - width;
  size_t at = 0;
  while (at < count && excess > 0) {
    TextUnit unit = textUnitAt(text + at, count - at);
    excess -= unit.width;
    at += static_cast<size_t>(unit.length);
  }
  return at;
}

size_t characterCount(const char* text, size_t count) {
  size_t characters = 0;
  for (size_t at = 0; at < count; ++characters) {
    uint32_t codePoint;
    int length = decodeUtf8(text + at, count - at, codePoint);
    at += length > 0 ? static_cast<size_t>(length) : 1;
  }
  return characters;
}

size_t fittingCharacters(const char* text, size_t count, size_t limit) {
  size_t at = 0;
  size_t characters = 0;
  while (at < count) {
    size_t length = static_cast<size_t>(textUnitAt(text + at, count - at).length);
    size_t held = characterCount(text + at, length);
    if (characters + held > limit) break;
    characters += held;
    at += length;
  }
  return at;
}
