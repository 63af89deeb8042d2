// The path and file-name functions on random texts and buffer sizes: every
// output stays inside the bytes it was given (the buffers are exactly that
// size, so AddressSanitizer sees any byte beyond), stays terminated, and is
// what the function promises, or nothing changes when the result does not fit.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/Paths.h"
#include "platform/Unicode.h"

namespace {

// Aborting is what makes libFuzzer report the input and keep it; the message names the broken
// promise and the text that broke it.
[[noreturn]] void fail(const char* what, const std::string& input) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, input.c_str());
  std::abort();
}

// A buffer of exactly size bytes holding text (which must fit).
std::vector<char> buffer(const std::string& text, size_t size) {
  // The # filler is no terminator, so an output the function never ended shows up as a strnlen
  // equal to the buffer's size. The copy takes the closing zero too, so size must be at least
  // text.size() + 1.
  std::vector<char> b(size, '#');
  std::memcpy(b.data(), text.c_str(), text.size() + 1);
  return b;
}

std::string texty(FuzzedDataProvider& in, size_t most) {
  // Mostly path-like bytes, so that slashes and dots meet often.
  std::string s;
  // Stops early once the input runs out, so a short input gives short or empty texts.
  for (size_t n = in.ConsumeIntegralInRange<size_t>(0, most); n > 0 && in.remaining_bytes() > 0; --n) {
    static const char kAlphabet[] = "//..ab~*?";
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    // Taking 1 off sizeof leaves out the closing zero, so 9 characters remain: byte 10 gives index
    // 1, a slash. Bytes 200 to 254 go in raw and are rarely valid UTF-8, and 255 becomes x. No
    // zero byte can come out, so size() and c_str() agree on the length in every check.
    s += b < 200 ? kAlphabet[b % (sizeof kAlphabet - 1)] : static_cast<char>(b == 255 ? 'x' : b);
  }
  return s;
}

void checkSplit(const std::string& path, size_t dirSize, size_t nameSize) {
  std::vector<char> dir(dirSize, '#'), name(nameSize, '#');
  const int ok = splitPath(path.c_str(), dir.data(), name.data(), dirSize, nameSize);
  const std::string d(dir.data(), strnlen(dir.data(), dirSize)),
      n(name.data(), strnlen(name.data(), nameSize));
  if (d.size() >= dirSize || n.size() >= nameSize) fail("splitPath left an unterminated output", path);
  if (!ok) {
    if (!d.empty() || !n.empty()) fail("failed splitPath left text behind", path);
    return;
  }
  // The split is expected at the last slash, which neither part holds: "a/b" gives "a" and "b",
  // while "a//b" gives "a/" and "b". With the only slash in front, the join supplies it without
  // looking at the directory part.
  const size_t slash = path.rfind('/');
  const std::string joined = slash == std::string::npos ? n : slash == 0 ? "/" + n : d + "/" + n;
  if (joined != path) fail("splitPath parts do not make the path", path);
  // Joining alone would accept "a/b/c" split into "a" and "b/c"; this catches a cut at an earlier
  // slash.
  if (n.find('/') != std::string::npos) fail("splitPath name holds a slash", path);
}

void checkParent(const std::string& path) {
  // The buffer has no byte to spare, so a function that only cuts never needs more.
  std::vector<char> b = buffer(path, path.size() + 1);
  const bool changed = parentDirectory(b.data());
  const std::string after(b.data());
  if (after.size() > path.size() || path.compare(0, after.size(), after) != 0) {
    fail("parentDirectory did not cut the path", path);
  }
  if (!changed && after != path) fail("parentDirectory changed a path it refused", path);
  if (changed && after.empty()) fail("parentDirectory emptied the path", path);
}

void checkJoin(const std::string& dir, const std::string& name, size_t size) {
  std::vector<char> b = buffer(dir, size);
  const bool ok = joinPath(b.data(), name.c_str(), size);
  const std::string after(b.data());
  // One slash is added only when a non-empty directory lacks it: "a" and "a/" with "b" both want
  // "a/b". A name's own leading slash stays, so "a" with "/b" wants "a//b".
  const std::string want = dir.empty() ? name : dir.back() == '/' ? dir + name : dir + "/" + name;
  if (ok ? after != want : after != dir) fail("joinPath gave a wrong result", dir + "|" + name);
  // Strictly less, since the terminator needs a byte: a result of 5 characters fits a size of 6,
  // not 5.
  if (ok != (want.size() < size))
    fail("joinPath refused a fitting result or took one too long", dir + "|" + name);
}

void checkExtensions(const std::string& name, const std::string& extension, size_t size) {
  std::vector<char> b = buffer(name, size);
  const bool replaced = replaceExtension(b.data(), extension.c_str(), size) == ExtensionChange::kReplaced;
  const std::string after(b.data());
  // A refusal may have any reason here, as long as the name is untouched.
  if (!replaced && after != name) fail("replaceExtension changed a name it refused", name);
  if (replaced) {
    const size_t dot = name.rfind('.');
    // Only what follows the last dot is replaced: "a.b.c" with "x" wants "a.b.x".
    if (after != name.substr(0, dot + 1) + extension) fail("replaceExtension gave a wrong name", name);
  }
  std::vector<char> c = buffer(name, size);
  const bool appended = appendExtension(c.data(), extension.c_str(), size);
  const std::string want = name + "." + extension;
  if (std::string(c.data()) != (appended ? want : name)) fail("appendExtension gave a wrong name", name);
  if (appended != (want.size() < size)) fail("appendExtension misjudged the room", name);
}

void checkShorten(const std::string& path, int width) {
  std::vector<char> out(shortPathSize(width), '#');
  shortenPath(out.data(), path.c_str(), width, out.size());
  const size_t length = strnlen(out.data(), out.size());
  if (length >= out.size()) fail("shortenPath overflowed its buffer", path);
  const std::string got(out.data());
  // The width counts screen cells, not bytes, and the text must stay at least one cell below it.
  if (textWidth(got.data(), got.size()) >= width) fail("shortenPath overflowed its width", path);
  // Whatever the bytes, the result starts as the path does.
  const size_t head = std::min(got.find("..."), got.size());
  if (got.compare(0, head, path, 0, head) != 0) fail("shortenPath changed the start", path);
  bool ascii = true;
  for (char c : path) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return;
  // ASCII takes a cell a byte: the exact forms.
  if (path.size() < static_cast<size_t>(width)) {
    if (got != path) fail("shortenPath changed a path that fits", path);
  } else if (width >= 9) {
    // Four characters, three dots and this tail make width - 1 cells: a width of 20 leaves 12, and
    // 4 + 3 + 12 = 19.
    const size_t tail = static_cast<size_t>(width) - 8;
    if (got != path.substr(0, 4) + "..." + path.substr(path.size() - tail))
      fail("shortenPath wrong form", path);
  } else if (got != path.substr(0, static_cast<size_t>(width) - 1)) {
    // Below 9 there is no room for a tail, so the plain start is wanted; a width of 1 wants an
    // empty text.
    fail("shortenPath wrong prefix", path);
  }
}

void checkFullPath(const std::string& base, const std::string& path, size_t size) {
  std::vector<char> out(size, '#');
  const int ok = makeFullPath(out.data(), base.c_str(), path.c_str(), size);
  const size_t length = strnlen(out.data(), size);
  if (length >= size) fail("makeFullPath left an unterminated output", path);
  if (!ok && length != 0) fail("failed makeFullPath left text behind", path);
  if (ok && path[0] == '/' && std::string(out.data()) != path)
    fail("makeFullPath changed an absolute path", path);
  // In place, as the directory list calls it.
  if (base.size() < size) {
    std::vector<char> same = buffer(base, size);
    const int again = makeFullPath(same.data(), same.data(), path.c_str(), size);
    // When both calls fail, the text left in place is not compared.
    if (again != ok || (ok && std::string(same.data()) != std::string(out.data()))) {
      fail("makeFullPath in place differs", path);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Sizes start at 1 so the terminator has room, and end below the 60 characters a text can have,
  // so results that do not fit are tried too.
  const size_t small = in.ConsumeIntegralInRange<size_t>(1, 48);
  const size_t other = in.ConsumeIntegralInRange<size_t>(1, 48);
  const int width = in.ConsumeIntegralInRange(1, 40);
  const std::string a = texty(in, 60), b = texty(in, 60);

  checkSplit(a, small, other);
  checkSplit(a, kPathSize, kNameSize);
  checkParent(a);
  // Cut to small - 1 characters, because buffer() needs the text and its terminator to fit.
  checkJoin(a.size() < small ? a : a.substr(0, small - 1), b, small);
  checkJoin(a, b, kPathSize);
  checkExtensions(a.size() < small ? a : a.substr(0, small - 1), b, small);
  checkShorten(a, width);
  checkFullPath(b, a, small);
  checkFullPath(b, a, kPathSize);

  const int ab = compareFileNames(a.c_str(), b.c_str()), ba = compareFileNames(b.c_str(), a.c_str());
  // Equal only for identical bytes, and swapping the arguments must flip the sign; the magnitudes
  // may differ.
  if ((ab == 0) != (std::strcmp(a.c_str(), b.c_str()) == 0) || (ab > 0) != (ba < 0) || (ab < 0) != (ba > 0)) {
    fail("compareFileNames is not an exact order", a + "|" + b);
  }
  (void)isAbsolutePath(a.c_str());
  (void)hasDrive(a.c_str());
  return 0;
}
