// Random files through the loader: no crash, the lines and their ends are
// exactly those the reading rules give (expectedShapes), and a save writes
// back the very bytes that were read. A second file
// read into the middle of the text lands exactly there. For half the inputs
// the first file is also loaded after lines of padding that fill the
// loader's first read block up to a point near its end, so that the input
// lies across the edge of two blocks. Some inputs get a long run of one
// byte put in, so that their lines pass the sizes the loader treats on
// their own (a line across read blocks, one that carries its length, one
// taken into the text as it was read), up to well past 64 KB.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LineTexts.h"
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

// The buffer's lines are those the reading rules give, and its links and
// line count agree with them.
void expectShapes(const LineBuffer& buffer, const std::vector<LineShape>& lines, const char* what) {
  const Line* prev = nullptr;
  std::size_t count = 0;
  for (const Line* line = buffer.first; line != nullptr; prev = line, line = line->next, ++count) {
    if (line->prev != prev) fail("broken back link");
  }
  if (buffer.last != prev || buffer.lineCount() != static_cast<int32_t>(count))
    fail("line count differs from the list");
  if (lineShapes(buffer) != lines) fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string second = in.ConsumeRandomLengthString(512);
  // Loading across a block edge costs a block of padding: half the inputs.
  const bool across = in.ConsumeBool();
  const std::size_t shift = in.ConsumeIntegralInRange<std::size_t>(1, 600);
  const std::size_t stretch = in.ConsumeIntegralInRange<std::size_t>(0, 3) * 40000;
  const char filler = static_cast<char>(in.ConsumeIntegral<uint8_t>());
  const std::size_t at = in.ConsumeIntegral<uint16_t>();
  std::string first = in.ConsumeRemainingBytesAsString();
  if (stretch > 0) first.insert(std::min(at, first.size()), stretch + at % 97, filler);
  const std::string a = scratch() + "/a", b = scratch() + "/b", c = scratch() + "/c", d = scratch() + "/d";
  const std::string e = scratch() + "/e";
  writeFile(a, first);

  FileBuffer buffer;
  uint16_t mode = 0;
  FileTime time;
  if (buffer.load(a.c_str(), mode, time) != ReadResult::kOk) fail("load failed");
  const std::vector<LineShape> lines = expectedShapes(first);
  expectShapes(buffer, lines, "loaded lines differ from the file");
  if (buffer.save(b.c_str(), kModeRegular | kModeReadable | kModeWritable, time).result != SaveResult::kSaved)
    fail("save failed");
  if (readFileBytes(b) != first) fail("load and save changed the bytes");

  // The second file read in after the first line.
  writeFile(d, second);
  if (buffer.readFile(d.c_str(), mode, time, buffer.first, buffer.first->next) != ReadResult::kOk)
    fail("readFile failed");
  std::vector<LineShape> merged{lines[0]};
  if (!second.empty()) {
    for (const LineShape& line : expectedShapes(second)) merged.push_back(line);
  }
  merged.insert(merged.end(), lines.begin() + 1, lines.end());
  expectShapes(buffer, merged, "lines read into the middle are out of place");

  if (!across) return 0;
  // Lines of 250 characters and a shorter last one, ending `shift` bytes
  // before the edge of the first read block, then the input.
  constexpr std::size_t kReadBlock = kReadBlockSize;
  std::string padded;
  while (padded.size() < kReadBlock - shift) {
    std::size_t length = std::min<std::size_t>(250, kReadBlock - shift - padded.size() - 1);
    padded += std::string(length, 'p') + "\n";
  }
  padded += first;
  writeFile(e, padded);
  FileBuffer padLoaded;
  if (padLoaded.load(e.c_str(), mode, time) != ReadResult::kOk) fail("load across a block edge failed");
  expectShapes(padLoaded, expectedShapes(padded), "lines across a block edge differ from the file");
  if (padLoaded.save(c.c_str(), kModeRegular | kModeReadable | kModeWritable, time).result !=
      SaveResult::kSaved)
    fail("save failed");
  if (readFileBytes(c) != padded) fail("load and save across a block edge changed the bytes");
  return 0;
}
