#pragma once

#include <cstddef>

// The line search. Texts are NUL-terminated byte strings; a line holds at
// most kMaxLineLength characters (text/Line.h, a library above this one), so
// a buffer of kLineBufferSize bytes holds any line with its terminator; the
// editor checks that the two agree. Nothing here touches the screen, and
// the only state kept is the last pattern of a character search, prepared
// for the next line.
constexpr std::size_t kLineBufferSize = 32001;

// Looks for pattern in text at or after index start. Plain: two bytes are
// equal when they are the same, or with caseSensitive 0 when they are equal
// after folding a-z to A-Z (no other byte is folded). With wildcards: `*` any
// run (the longest that lets the rest match, so a trailing `*` reaches the end
// of the line) and `?` one character. A match never begins at the end of the
// text, so an empty pattern finds nothing. True with [matchStart, matchEnd)
// set to the match, else false (the out values untouched). The text is
// length bytes and a terminator (a zero byte among them is a character no
// pattern holds), or ends at its first zero byte when length is negative.
//
// With utf8, text and pattern are UTF-8 and compared by characters, a
// character being what the cursor steps over (a letter with its combining
// marks, an emoji sequence, a stray byte on its own): `?` takes one, a match
// never begins or ends inside one, and with caseSensitive 0 the code points
// are compared after foldCase (platform/Unicode.h), so É finds é and ς finds
// Σ. A start inside a character begins at the next one. Nothing is found
// when memory runs out for a pattern of over 256 bytes or a line longer
// than kLineBufferSize.
bool findInLine(const char* text, const char* pattern, int start, int wildcards, int caseSensitive,
                int& matchStart, int& matchEnd, int length = -1, bool utf8 = false);

// The last match of pattern that lies wholly before index limit (a negative
// limit: the whole text), compared as findInLine compares; a `*` reaches at
// most to the limit. True with [matchStart, matchEnd) set, else false.
bool findLastInLine(const char* text, const char* pattern, int limit, int wildcards, int caseSensitive,
                    int& matchStart, int& matchEnd, int length = -1, bool utf8 = false);

// Whether text is null, empty, or holds only spaces, TABs and newlines.
bool isBlank(const char* text);
