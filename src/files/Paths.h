#pragma once

#include <cstddef>

#include "files/FileServices.h"

// Free functions on paths and file names, and the wildcard matcher that the
// line search also uses. Paths are POSIX paths: `/` separates components,
// there are no drive letters, an absolute path begins with `/`, the root is
// `/`, and a typed path beginning with `~/` lies under the home directory.
// Nothing here keeps state. Output buffers are kPathSize bytes for paths and
// directories and kNameSize for names unless a size is passed; a result that
// does not fit is refused (the function reports failure and leaves a valid,
// terminated text), never cut short.

// Matches pattern against the start of text: `*` any run of characters (the
// longest that lets the rest match), `?` one character, anything else itself;
// with caseSensitive 0 the letters a-z compare as A-Z (no other byte is
// folded). Returns the text position just after the matched part, or null.
const char* matchWildcard(const char* pattern, const char* text, int caseSensitive);
// The same against the first textLength characters of text only.
const char* matchWildcard(const char* pattern, const char* text, std::size_t textLength, int caseSensitive);
// The leftmost match of pattern in text (length bytes) that starts at
// `start` or later, before the end: the end index, with matchStart set, or
// -1. The same as matchWildcard at each start in turn, in time linear in the
// length (times the pattern's star groups), however many starts fail.
std::ptrdiff_t findWildcard(const char* pattern, const char* text, std::size_t length, std::size_t start,
                            int caseSensitive, std::size_t& matchStart);

// The pattern that every name matches.
inline constexpr char kAllNames[] = "*.*";

// True when the string holds `*` or `?`.
bool hasWildcards(const char* text);

// Drive letters do not exist here: always false.
bool hasDrive(const char* path);

// True when the path begins with `/`.
bool isAbsolutePath(const char* path);

// out := path completed against base: an absolute path stays as it is, `~`
// or `~/...` is taken under the home directory, anything else is joined to
// base. Nothing is looked up on the disk; `.` and `..` stay. False when the
// result does not fit (out is then empty).
[[nodiscard]] bool makeFullPath(char* out, const char* base, const char* path, std::size_t size = kPathSize);

// Splits path at its last `/` into the directory before it (`/` itself when
// that slash is the first character) and the name after it; a path without
// `/` has an empty directory. False when a part does not fit (both outputs
// are then empty).
bool splitPath(const char* path, char* directory, char* name, std::size_t directorySize = kPathSize,
               std::size_t nameSize = kNameSize);

// Drops empty and "." components and takes ".." back, in place, so that two
// spellings of one path compare equal. A ".." above the root stays at the
// root ("/" is the result of an absolute path with nothing left); a relative
// path keeps the ".." it cannot take back.
void tidyPath(char* path);

// Goes one level up in place ("/usr/lib" -> "/usr", "/usr" -> "/", "/"
// stays "/" with the result true). False, with nothing changed, for an empty
// text, a last component "." or "..", or a relative name without `/`.
bool parentDirectory(char* directory);

// Appends name to directory, with a `/` between them unless directory is
// empty or already ends with one. False (nothing changed) when the result
// would not fit.
[[nodiscard]] bool joinPath(char* directory, const char* name, std::size_t size = kPathSize);

// Replaces what follows the last `.` of the last component by extension; a
// dot that begins the component does not start an extension (".profile" has
// none). Nothing changes when the name has none or the result would not fit.
enum class ExtensionChange { kReplaced, kNoExtension, kTooLong };
[[nodiscard]] ExtensionChange replaceExtension(char* name, const char* extension,
                                               std::size_t size = kPathSize);

// Appends `.` and extension. False (nothing changed) when the result would
// not fit.
[[nodiscard]] bool appendExtension(char* name, const char* extension, std::size_t size = kPathSize);

// Fits a path (UTF-8 where it is valid) into width - 1 cells for display:
// the path itself when it takes fewer than width, else its first 4 cells,
// "..." and its last width - 8 (width 9 or more), else its first width - 1;
// no character is cut, so a wide one at a cut may leave a cell over. out
// holds size bytes, a part that would not fit in them is cut shorter; out
// may be the path's own buffer.
void shortenPath(char* out, const char* path, int width, std::size_t size);
// Room for a path shortened to width cells, most characters' forms whole.
constexpr std::size_t shortPathSize(int width) { return static_cast<std::size_t>(width) * 4 + 1; }

// Orders names exactly, byte by byte (names keep their case on this file
// system), as strcmp does: 0 when equal, otherwise the difference of the
// first unequal pair.
int compareFileNames(const char* a, const char* b);

// False only when the file is known not to exist: its status fails with "no
// such file", or a component of its directory is not a directory.
bool fileExists(const char* path);

// Copies source to destination byte for byte into a new file beside the
// destination, which replaces it (a link under that name included) only when
// complete; the copy may be read by no one the source is closed to, its
// group included. Done only when every byte was written; it fails when a file
// cannot be opened, a read or a write fails, or both names are the same file
// (kAccessDenied), and the destination is then left as it was. With ownerWrite the owner may
// write the copy even where the source is read-only; without it the copy is
// no wider open than the source at all.
[[nodiscard]] FileResult copyFile(const char* source, const char* destination, bool ownerWrite = true);
