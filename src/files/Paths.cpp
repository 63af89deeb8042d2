#include "files/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Unicode.h"

namespace {

unsigned char folded(unsigned char c, int caseSensitive) { return caseSensitive ? c : asciiUpper(c); }

// The matcher. A star takes the longest run that lets the rest match, so a
// star group tries the text positions from the end backwards and the first
// success is the result. A success ends the whole match at once, so only
// failures are ever met twice, and whether the rest of the pattern after a
// star group matches from a position depends on nothing else: once a star
// group has failed from position t, it fails from every later one. Each
// group remembers the lowest position it failed from, so every (group,
// position) is tried at most once, across every start of a search too:
// patterns like *a*a*a*b stay linear in the text instead of exponential.
struct Matcher {
  const unsigned char* pattern;
  const unsigned char* text;
  std::size_t textLength;
  int caseSensitive;
  std::size_t* failedFrom;  // per star group; textLength + 1 while none failed

  // The pattern from index p against the text from index t; group is the
  // number of star groups before p. Returns the end index or -1.
  std::ptrdiff_t match(std::size_t p, std::size_t t, std::size_t group) {
    while (pattern[p] != 0 && t < textLength) {
      unsigned char c = pattern[p];
      if (c == '*') {
        while (pattern[p] == '*') ++p;
        for (std::size_t k = failedFrom[group]; k-- > t;) {
          std::ptrdiff_t end = match(p, k, group + 1);
          if (end >= 0) return end;
        }
        if (t < failedFrom[group]) failedFrom[group] = t;
        return -1;
      }
      if (c != '?' && folded(c, caseSensitive) != folded(text[t], caseSensitive)) return -1;
      ++p;
      ++t;
    }
    while (pattern[p] == '*') ++p;
    return pattern[p] == 0 ? static_cast<std::ptrdiff_t>(t) : -1;
  }
};

// The leftmost start from `start` on where the pattern matches; the end
// index, or -1. Patterns have few star groups (a typed pattern is short), so
// the table lives on the stack; a longer one is cut off as unmatchable.
std::ptrdiff_t searchWildcard(const char* pattern, const char* text, std::size_t length, std::size_t start,
                              std::size_t lastStart, int caseSensitive, std::size_t& matchStart) {
  constexpr std::size_t kMaxGroups = 512;
  std::size_t failedFrom[kMaxGroups];
  std::size_t groups = 0;
  for (std::size_t i = 0; pattern[i] != 0; ++i) {
    if (pattern[i] == '*' && (i == 0 || pattern[i - 1] != '*')) ++groups;
  }
  if (groups > kMaxGroups) return -1;
  for (std::size_t g = 0; g < groups; ++g) failedFrom[g] = length + 1;
  Matcher matcher{reinterpret_cast<const unsigned char*>(pattern),
                  reinterpret_cast<const unsigned char*>(text), length, caseSensitive, failedFrom};
  for (std::size_t p = start; p <= lastStart; ++p) {
    std::ptrdiff_t end = matcher.match(0, p, 0);
    if (end >= 0) {
      matchStart = p;
      return end;
    }
  }
  return -1;
}

const char* homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != 0) return home;
  struct passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_dir : nullptr;
}

// Copies text into out when it fits size bytes; otherwise leaves out empty.
bool copyIfFits(char* out, const char* text, std::size_t size) {
  std::size_t length = std::strlen(text);
  if (length >= size) {
    out[0] = 0;
    return false;
  }
  std::memmove(out, text, length + 1);
  return true;
}

// The position where the extension's dot of the last component stands, or
// null when the component has none (a leading dot does not count).
char* extensionDot(char* name) {
  char* slash = std::strrchr(name, '/');
  char* component = slash != nullptr ? slash + 1 : name;
  char* dot = std::strrchr(component, '.');
  return (dot != nullptr && dot != component) ? dot : nullptr;
}

}  // namespace

const char* matchWildcard(const char* pattern, const char* text, int caseSensitive) {
  return matchWildcard(pattern, text, std::strlen(text), caseSensitive);
}

const char* matchWildcard(const char* pattern, const char* text, std::size_t textLength, int caseSensitive) {
  if (pattern[0] == 0) return textLength == 0 ? text : nullptr;
  std::size_t begin = 0;
  std::ptrdiff_t end = searchWildcard(pattern, text, textLength, 0, 0, caseSensitive, begin);
  return end >= 0 ? text + end : nullptr;
}

std::ptrdiff_t findWildcard(const char* pattern, const char* text, std::size_t length, std::size_t start,
                            int caseSensitive, std::size_t& matchStart) {
  if (pattern[0] == 0 || start >= length) return -1;
  return searchWildcard(pattern, text, length, start, length - 1, caseSensitive, matchStart);
}

bool hasWildcards(const char* text) { return std::strpbrk(text, "*?") != nullptr; }

bool hasDrive(const char*) { return false; }

bool isAbsolutePath(const char* path) { return path[0] == '/'; }

bool makeFullPath(char* out, const char* base, const char* path, std::size_t size) {
  if (isAbsolutePath(path)) return copyIfFits(out, path, size);
  if (path[0] == '~' && (path[1] == 0 || path[1] == '/')) {
    const char* home = homeDirectory();
    if (home != nullptr) {
      if (!copyIfFits(out, home, size)) return false;
      if (path[1] == 0 || path[2] == 0) return true;
      if (joinPath(out, path + 2, size)) return true;
      out[0] = 0;
      return false;
    }
  }
  // A copy first: base and out may be the same buffer.
  if (!copyIfFits(out, base, size)) return false;
  if (joinPath(out, path, size)) return true;
  out[0] = 0;
  return 0;
}

bool splitPath(const char* path, char* directory, char* name, std::size_t directorySize,
               std::size_t nameSize) {
  const char* slash = std::strrchr(path, '/');
  const char* namePart = slash != nullptr ? slash + 1 : path;
  std::size_t directoryLength = slash == nullptr ? 0 : (slash == path ? 1 : slash - path);
  std::size_t nameLength = std::strlen(namePart);
  if (directoryLength >= directorySize || nameLength >= nameSize) {
    directory[0] = 0;
    name[0] = 0;
    return false;
  }
  // The name first: path may be the directory buffer.
  std::memmove(name, namePart, nameLength + 1);
  std::memmove(directory, path, directoryLength);
  directory[directoryLength] = 0;
  return true;
}

// Writing never overtakes reading, so the path is its own output.
void tidyPath(char* path) {
  bool absolute = path[0] == '/';
  char* base = path + (absolute ? 1 : 0);
  char* out = base;
  int named = 0;  // kept components other than ".."; they follow every ".."
  const char* in = base;
  while (*in) {
    const char* end = in;
    while (*end && *end != '/') ++end;
    std::size_t length = static_cast<std::size_t>(end - in);
    bool dot = length == 1 && in[0] == '.';
    bool dotDot = length == 2 && in[0] == '.' && in[1] == '.';
    if (dotDot && named > 0) {
      while (out > base && out[-1] != '/') --out;
      if (out > base) --out;
      --named;
    } else if (length > 0 && !dot && !(dotDot && absolute)) {
      if (out > base) *out++ = '/';
      std::memmove(out, in, length);
      out += length;
      if (!dotDot) ++named;
    }
    in = *end ? end + 1 : end;
  }
  *out = 0;
}

bool parentDirectory(char* directory) {
  std::size_t length = std::strlen(directory);
  if (length == 0) return false;
  // A trailing slash names the same directory; it is not a level.
  while (length > 1 && directory[length - 1] == '/') --length;
  char* end = directory + length;
  char* slash = nullptr;
  for (char* p = directory; p < end; ++p) {
    if (*p == '/') slash = p;
  }
  if (slash == nullptr) return false;
  const char* last = slash + 1;
  std::size_t lastLength = static_cast<std::size_t>(end - last);
  if ((lastLength == 1 && last[0] == '.') || (lastLength == 2 && last[0] == '.' && last[1] == '.')) {
    return false;
  }
  if (slash == directory) {
    directory[1] = 0;
  } else {
    *slash = 0;
  }
  return true;
}

bool joinPath(char* directory, const char* name, std::size_t size) {
  std::size_t length = std::strlen(directory);
  std::size_t nameLength = std::strlen(name);
  bool separator = length > 0 && directory[length - 1] != '/';
  if (length + separator + nameLength >= size) return false;
  if (separator) directory[length++] = '/';
  std::memcpy(directory + length, name, nameLength + 1);
  return true;
}

ExtensionChange replaceExtension(char* name, const char* extension, std::size_t size) {
  char* dot = extensionDot(name);
  if (dot == nullptr) return ExtensionChange::kNoExtension;
  std::size_t keep = static_cast<std::size_t>(dot - name) + 1;
  std::size_t extensionLength = std::strlen(extension);
  if (keep + extensionLength >= size) return ExtensionChange::kTooLong;
  std::memcpy(name + keep, extension, extensionLength + 1);
  return ExtensionChange::kReplaced;
}

bool appendExtension(char* name, const char* extension, std::size_t size) {
  std::size_t length = std::strlen(name);
  std::size_t extensionLength = std::strlen(extension);
  if (length + 1 + extensionLength >= size) return false;
  name[length] = '.';
  std::memcpy(name + length + 1, extension, extensionLength + 1);
  return true;
}

void shortenPath(char* out, const char* path, int width, std::size_t size) {
  if (width <= 0 || size == 0) return;
  std::size_t length = std::strlen(path);
  if (textWidth(path, length) < width && length < size) {
    std::memmove(out, path, length + 1);
  } else if (width >= 9) {
    std::size_t head = fittingLength(path, length, 4, size - 1);
    std::size_t tailStart = fittingTail(path, length, width - 8);
    // A tail whose bytes do not fit loses characters from its front.
    while (tailStart < length && head + 3 + (length - tailStart) >= size) {
      tailStart += static_cast<std::size_t>(textUnitAt(path + tailStart, length - tailStart).length);
    }
    std::size_t tail = length - tailStart;
    if (head + 3 + tail >= size) {
      out[0] = 0;
      return;
    }
    // Tail first, so that out may be the path's own buffer.
    std::memmove(out + head + 3, path + tailStart, tail);
    out[head + 3 + tail] = 0;
    std::memmove(out, path, head);
    std::memcpy(out + head, "...", 3);
  } else {
    std::size_t head = fittingLength(path, length, width - 1, size - 1);
    std::memmove(out, path, head);
    out[head] = 0;
  }
}

int compareFileNames(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x - *y;
}

bool fileExists(const char* path) {
  FileStatus status;
  FileResult found = pathStatus(path, status);
  // Path not found: a component on the way is a plain file, or the name is
  // too long for the system; nothing can be there either way.
  return found || (found.error != FileError::kFileNotFound && found.error != FileError::kPathNotFound);
}

FileResult copyFile(const char* source, const char* destination, bool ownerWrite) {
  struct stat from;
  struct stat to;
  if (stat(source, &from) == 0 && stat(destination, &to) == 0 && from.st_dev == to.st_dev &&
      from.st_ino == to.st_ino) {
    return FileError::kAccessDenied;
  }
  OpenedFile opened = openForReading(source, kBinaryMode);
  if (!opened) return opened.error;
  int in = opened.handle;
  // The copy is made under a name of its own and takes the destination's
  // name only when complete: a failed copy leaves the old one as it was, and
  // a link planted under the name is replaced, never written through.
  char temporary[kPathSize];
  OpenedFile made = createBeside(destination, temporary, kBinaryMode);
  if (!made) {
    closeFile(in);
    return made.error;
  }
  int out = made.handle;
  // The copy must not be readable by anyone the original is closed to; it is
  // made owner-only and narrowed before any byte is in it.
  FileResult result = takePermissions(out, source, ownerWrite);
  // Large blocks: a backup of a big file costs about what cp does, not ten
  // thousand system calls more. Outside the stack, and copyFile is never
  // called from a signal handler, so one area serves every call.
  static char buffer[1 << 18];
  while (result) {
    BlockMoved read = readBlock(in, buffer, sizeof buffer);
    result = read.error;
    if (read.bytes == 0) break;
    BlockMoved written = writeBlock(out, buffer, read.bytes);
    if (written.bytes != read.bytes) result = written.error;
  }
  if (FileResult closed = closeFile(out); result && !closed) result = closed;
  closeFile(in);
  if (result) result = renameOnto(temporary, destination);
  if (!result) removeFile(temporary);
  return result;
}
