/*
 * Builds the clipboard escape string by base64-encoding the text between a fixed start and end,
 * with the length computed beforehand so that one reservation covers it.
 */
#include "platform/ClipboardSequence.h"

namespace {

constexpr char kBegin[] = "\x1b]52;c;";
constexpr char kEnd[] = "\x1b\\";
constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

size_t clipboardSequenceLength(size_t textBytes) {
  // Each sizeof counts the closing zero, hence the - 1. Four text bytes give 7 + 8 + 2 = 17.
  return sizeof kBegin - 1 + (textBytes + 2) / 3 * 4 + sizeof kEnd - 1;
}

void appendClipboardSequence(const std::string& text, std::string& out) {
  out.reserve(out.size() + clipboardSequenceLength(text.size()));
  out += kBegin;
  size_t i = 0;
  for (; i + 3 <= text.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(text[i]) << 16 |
                     static_cast<unsigned char>(text[i + 1]) << 8 | static_cast<unsigned char>(text[i + 2]);
    out += kDigits[group >> 18];
    out += kDigits[group >> 12 & 0x3F];
    out += kDigits[group >> 6 & 0x3F];
    out += kDigits[group & 0x3F];
  }
  size_t rest = text.size() - i;
  if (rest > 0) {
    // Missing bytes count as zero bits and '=' fills the group to four: a lone "A" (0x41) becomes
    // "QQ==".
    unsigned group = static_cast<unsigned char>(text[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(text[i + 1]) << 8;
    out += kDigits[group >> 18];
    out += kDigits[group >> 12 & 0x3F];
    out += rest == 2 ? kDigits[group >> 6 & 0x3F] : '=';
    out += '=';
  }
  out += kEnd;
}
