/*
 * Finds a pattern within one line and edits zero-terminated text in place. Matches and removed
 * ranges are given as byte indexes with an exclusive end, while fillRange includes its last index.
 * The functions share no state, and those that can lengthen a text take the buffer's size and
 * refuse with 0.
 */
#include "editing/SearchEngine.h"

#include <cstring>

#include "files/Paths.h"

namespace {

unsigned char folded(unsigned char c) {
  // Only ASCII letters fold; bytes from 0x80 up match just themselves.
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

bool sameChar(unsigned char a, unsigned char b, int caseSensitive) {
  return a == b || (!caseSensitive && folded(a) == folded(b));
}

}  // namespace

// The two match results are written only on a hit. Looking for "ab" in "abcab" from 1 gives 3 and
// 5.
int findInLine(const char* text, const char* pattern, int start, int wildcards, int caseSensitive,
               int& matchStart, int& matchEnd) {
  if (text == nullptr || pattern == nullptr || pattern[0] == 0 || start < 0) return 0;
  int length = static_cast<int>(std::strlen(text));
  if (start >= length) return 0;
  int patternLength = static_cast<int>(std::strlen(pattern));
  for (int p = start; p < length; ++p) {
    if (wildcards) {
      const char* end = matchWildcard(pattern, text + p, caseSensitive);
      if (end != nullptr) {
        matchStart = p;
        matchEnd = static_cast<int>(end - text);
        return 1;
      }
      continue;
    }
    // Later starts leave even less room, so the search ends here.
    if (patternLength > length - p) return 0;
    int i = 0;
    while (i < patternLength && sameChar(static_cast<unsigned char>(text[p + i]),
                                         static_cast<unsigned char>(pattern[i]), caseSensitive)) {
      ++i;
    }
    if (i == patternLength) {
      matchStart = p;
      matchEnd = p + patternLength;
      return 1;
    }
  }
  return 0;
}

int isBlank(const char* text) {
  if (text == nullptr) return 1;
  for (; *text != 0; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n') return 0;
  }
  return 1;
}

void removeRange(char* buffer, int start, int end) {
  int length = static_cast<int>(std::strlen(buffer));
  if (start < 0) start = 0;
  if (end > length) end = length;
  if (end <= start) return;
  // The extra byte moves the terminator too: removing 1 to 3 from "abcdef" moves 4 bytes and
  // leaves "adef".
  std::memmove(buffer + start, buffer + end, static_cast<std::size_t>(length - end + 1));
}

void trimSpaces(char* buffer) {
  std::size_t length = std::strlen(buffer);
  while (length > 0 && buffer[length - 1] == ' ') --length;
  // Ending the text here first also stops the leading scan when it was all spaces.
  buffer[length] = 0;
  std::size_t lead = 0;
  while (buffer[lead] == ' ') ++lead;
  if (lead > 0) std::memmove(buffer, buffer + lead, length - lead + 1);
}

int insertCharAt(char* buffer, int index, char c, std::size_t size) {
  std::size_t length = std::strlen(buffer);
  // Room is needed for the new character and the terminator: a buffer of 8 takes an insertion into
  // at most 6 characters.
  if (index < 0 || static_cast<std::size_t>(index) > length || length + 2 > size) return 0;
  std::memmove(buffer + index + 1, buffer + index, length - static_cast<std::size_t>(index) + 1);
  buffer[index] = c;
  return 1;
}

int deleteCharAt(char* buffer, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= std::strlen(buffer)) return 0;
  // The length counted from the deleted character equals the bytes after it plus the terminator.
  std::memmove(buffer + index, buffer + index + 1, std::strlen(buffer + index));
  return 1;
}

int fillRange(char* buffer, int first, int last, char c, std::size_t size) {
  if (last < first) return 1;
  // The size test comes first because size - 2 would wrap around below 2. The last byte stays free
  // for a terminator, which is not written here.
  if (first < 0 || size < 2 || static_cast<std::size_t>(last) > size - 2) return 0;
  std::memset(buffer + first, c, static_cast<std::size_t>(last - first + 1));
  return 1;
}
