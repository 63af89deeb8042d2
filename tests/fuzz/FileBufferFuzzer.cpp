// Random files through the loader: no crash, the lines are exactly those the
// reading rules give (every CR dropped, the first Ctrl-Z ends the file, an LF
// ends a line, a 254-character line continues on the next, text after the
// last LF is one more line, an empty file is one empty line), and load, save,
// load gives the same lines and a second save the same bytes. A second file
// read into the middle of the text lands exactly there. For half the inputs
// the first file is also loaded after lines of padding that fill the
// loader's first read block up to a point near its end, so that the input
// lies across the edge of two blocks.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileServices.h"
#include "text/FileBuffer.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The scratch directory, made once; its name lives in static storage so
// that the clean-up at exit can still read it.
char scratchName[4096];

void removeScratch() {
  for (const char* f : {"/a", "/b", "/c", "/d", "/e"}) unlink((std::string(scratchName) + f).c_str());
  rmdir(scratchName);
}

std::string scratch() {
  if (scratchName[0] == 0) {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(scratchName, sizeof scratchName, "%s/tiva-fuzz-XXXXXX",
                  tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp");
    if (mkdtemp(scratchName) == nullptr) fail("no scratch directory");
    std::atexit(removeScratch);
  }
  return scratchName;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    fail("cannot write the input file");
  }
}

std::string readFileBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) fail("cannot read the saved file");
  char block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

// The reading rules, one byte at a time.
std::vector<std::string> expectedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    if (c == 0x1A) break;
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    if (line.size() == static_cast<size_t>(kMaxLineLength)) {
      lines.push_back(line);
      line.clear();
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

// The lines of the buffer from `from` up to, not including, `to`; each
// line's text is compared with its allocation's terminator in place.
void expectLines(const LineBuffer& buffer, const std::vector<std::string>& lines, const char* what) {
  size_t k = 0;
  const Line* prev = nullptr;
  for (const Line* line = buffer.first; line != nullptr; prev = line, line = line->next, ++k) {
    if (line->prev != prev) fail("broken back link");
    if (k >= lines.size()) fail(what);
    const std::string& want = lines[k];
    if (std::memcmp(line->text, want.data(), want.size()) != 0 || line->text[want.size()] != 0) fail(what);
  }
  if (k != lines.size() || buffer.last != prev) fail(what);
  if (buffer.lineCount() != static_cast<int32_t>(lines.size())) fail("line count differs from the list");
}

// What a saved line reads back as: its text up to the first zero byte.
std::vector<std::string> asSaved(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(line.substr(0, line.find('\0')));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string second = in.ConsumeRandomLengthString(512);
  // Loading across a block edge costs a block of padding: half the inputs.
  const bool across = in.ConsumeBool();
  const std::size_t shift = in.ConsumeIntegralInRange<std::size_t>(1, 600);
  const std::string first = in.ConsumeRemainingBytesAsString();
  const std::string a = scratch() + "/a", b = scratch() + "/b", c = scratch() + "/c", d = scratch() + "/d";
  const std::string e = scratch() + "/e";
  writeFile(a, first);

  FileBuffer buffer;
  uint16_t mode = 0;
  FileTime time;
  if (buffer.load(a.c_str(), mode, time) != kReadOk) fail("load failed");
  std::vector<std::string> lines = expectedLines(first);
  if (lines.empty()) lines.push_back("");
  expectLines(buffer, lines, "loaded lines differ from the file");

  if (buffer.save(b.c_str(), kModeRegular | kModeReadable | kModeWritable, time) != kSaveOk)
    fail("save failed");
  FileBuffer again;
  if (again.load(b.c_str(), mode, time) != kReadOk) fail("second load failed");
  const std::vector<std::string> saved = asSaved(lines);
  expectLines(again, saved, "load, save, load changed the lines");
  if (again.save(c.c_str(), kModeRegular | kModeReadable | kModeWritable, time) != kSaveOk)
    fail("save failed");
  if (readFileBytes(b) != readFileBytes(c)) fail("a second save wrote other bytes");

  // The second file read in after the first line.
  writeFile(d, second);
  if (buffer.readFile(d.c_str(), mode, time, buffer.first, buffer.first->next) != kReadOk)
    fail("readFile failed");
  std::vector<std::string> merged{lines[0]};
  for (const std::string& line : expectedLines(second)) merged.push_back(line);
  merged.insert(merged.end(), lines.begin() + 1, lines.end());
  expectLines(buffer, merged, "lines read into the middle are out of place");

  if (!across) return 0;
  // Lines of 250 characters and a shorter last one, ending `shift` bytes
  // before the edge of the first read block, then the input.
  constexpr std::size_t kReadBlock = kReadBlockSize;
  std::string padded;
  std::vector<std::string> paddedLines;
  while (padded.size() < kReadBlock - shift) {
    std::size_t length = std::min<std::size_t>(250, kReadBlock - shift - padded.size() - 1);
    paddedLines.emplace_back(length, 'p');
    padded += paddedLines.back() + "\n";
  }
  padded += first;
  writeFile(e, padded);
  FileBuffer padLoaded;
  if (padLoaded.load(e.c_str(), mode, time) != kReadOk) fail("load across a block edge failed");
  for (const std::string& line : expectedLines(first)) paddedLines.push_back(line);
  expectLines(padLoaded, paddedLines, "lines across a block edge differ from the file");
  return 0;
}
