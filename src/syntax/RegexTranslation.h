#pragma once

#include <cstddef>
#include <string>

// Translates a POSIX extended regular expression, with GNU's \< \> \b \B
// \w \W \s \S \` \' and back references \1 to \9, into a PCRE2 pattern that
// matches the same text, into pcre. Bracket expressions follow POSIX: a
// backslash is literal inside them, a ] first in them is literal, and
// [:class:], [=c=] and [.c.] are read. What POSIX takes literally and PCRE2
// would not (a quantifier with nothing before it, an unmatched ), a { that
// opens no interval) becomes a literal, and a quantifier after a quantifier
// applies to the repeated item as in POSIX. One difference stays: among
// alternatives POSIX takes the longest match and PCRE2 the first.
// false, with error set to a message, when the expression is not valid
// POSIX; some invalid ones pass and fail in PCRE2's compiler instead.
// Throws std::bad_alloc without memory.
bool translateRegex(const char* posix, size_t length, std::string& pcre, const char** error);
