#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "PrivateMount.h"
#include "ScratchDirectory.h"
#include "files/FileServices.h"
#include "text/FileBuffer.h"

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out.size() > 80 ? out.substr(0, 80) + "..." : out;
}

class FileBufferTest : public ::testing::Test, public ScratchDirectory {
 protected:
  void SetUp() override { chmod(root.c_str(), 0755); }  // the unprivileged child must reach it
  void TearDown() override {
    setLineAllocationLimit(-1);
    setBreakScanWidthForTests(-1);
  }

  // Runs body in a child process without root's privileges (so that access
  // checks apply) and returns its result, which must be 0 to 255.
  static int unprivileged(const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  uint16_t mode = 0;
  FileTime time;
};

std::string shapesText(const std::vector<LineShape>& shapes) {
  std::string out;
  for (const LineShape& line : shapes) {
    out += printable(line.text).substr(0, 20);
    out += line.end == LineEnd::kCrLf ? "<CRLF>|" : line.end == LineEnd::kLf ? "<LF>|" : "|";
  }
  return out;
}

// Loads the file, checks its lines and their ends against the reading
// rules, saves it and expects the same bytes back.
void expectKeptBytes(const std::string& in, const std::string& out, const std::string& file) {
  writeBytes(in, file);
  FileBuffer buffer;
  uint16_t mode = 0;
  FileTime time;
  ASSERT_EQ(buffer.load(in.c_str(), mode, time), ReadResult::kOk);
  std::vector<LineShape> shapes = lineShapes(buffer);
  std::vector<LineShape> expected = expectedShapes(file);
  EXPECT_TRUE(shapes == expected) << shapesText(shapes) << "\nwanted " << shapesText(expected);
  EXPECT_EQ(buffer.lineNumberOf(buffer.last), buffer.lineCount() - 1);
  ASSERT_EQ(buffer.save(out.c_str(), 0x8180, time).result, SaveResult::kSaved);
  EXPECT_TRUE(readBytes(out) == file) << "saved as " << printable(readBytes(out));
}

// Every file saves back to its own bytes, whatever its line ends, control
// bytes, encoding or line lengths.
TEST_F(FileBufferTest, FilesSaveBackByteForByte) {
  const std::string limit(40000, 'x');
  // Line ends and zero bytes at every distance from a line's start up to
  // well past the 64 bytes the loader looks at in one step.
  std::string everyLength;
  for (std::size_t length = 0; length < 200; ++length) {
    std::string line(length, static_cast<char>('a' + length % 26));
    if (length % 3 == 1) line[length * 7 % length] = '\0';
    everyLength += line + (length % 2 == 0 ? "\n" : "\r\n");
  }
  const std::vector<std::string> files = {
      "a\nb\n",
      "a\r\nb\r\n",
      "a\r\nb\nc\r\n\nd",
      "no line end",
      "a\rb\r",
      "a\r\r\nb\r\r\n",
      "a\x1A"
      "b\n\x1A",
      "x\x1A",
      std::string("a\0b\n\0\n\0", 7),
      "\xEF\xBB\xBFutf-8 with a mark\n",
      "bad \xC3\x28 and \xFF\xFE utf-8\r\n",
      "",
      "\n",
      "\r\n",
      "\n\n\r\n",
      limit.substr(1) + "\n",
      limit + "\r\n",
      limit + "y\r\n",
      limit + "\r\r\n",
      std::string(100000, 'z') + "\n" + std::string(100000, 'q'),
      // Long lines whose pieces end where a character ends.
      limit.substr(1) + "\xC3\xA9\n",
      limit.substr(1) + "e\xCC\x81\r\n",
      limit.substr(2) + "\xF0\x9F\x98\x80" + limit,
      limit.substr(3) + "\xE6\x97\xA5\xE6\x97\xA5\r\r\n",
      "\xB0\xB1\xB2\n" + limit.substr(1) + "\xB0\xB1\xB2",
      [] {
        std::string wide;
        while (wide.size() < 100000) wide += "\xE6\x97\xA5";
        return wide;
      }(),
      everyLength,
  };
  // Both scans for line ends, where the processor has the wide one.
  for (int width : {32, 16}) {
    setBreakScanWidthForTests(width);
    for (const std::string& file : files) {
      SCOPED_TRACE(printable(file) + " scanned " + std::to_string(width) + " bytes a compare");
      expectKeptBytes(path("in"), path("out"), file);
    }
  }
}

// The text's line end is that of its first line that has one; LF without.
TEST_F(FileBufferTest, TextLineEndIsTheFirstLinesEnd) {
  const std::vector<std::pair<std::string, LineEnd>> cases = {
      {"a\r\nb\n", LineEnd::kCrLf}, {"a\nb\r\n", LineEnd::kLf}, {"", LineEnd::kLf}, {"no end", LineEnd::kLf}};
  for (const auto& [file, end] : cases) {
    SCOPED_TRACE(printable(file));
    writeBytes(path("in"), file);
    FileBuffer buffer;
    ASSERT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kOk);
    EXPECT_EQ(buffer.textLineEnd, end);
  }
}

// The set is decided over the whole file, a character cut by the edge of a
// read block included; a new load decides afresh.
TEST_F(FileBufferTest, LoadDecidesTheCharacterSet) {
  const std::vector<std::pair<std::string, CharSet>> cases = {
      {std::string(kReadBlockSize - 1, 'a') + "\xC3\xA9\n", CharSet::kUtf8},
      {"\xC9\xCD\xBB\r\n\xC8\xCD\xBC\r\n", CharSet::kPc},
      {"ascii only\n", CharSet::kUnset}};
  FileBuffer buffer;
  for (const auto& [file, set] : cases) {
    SCOPED_TRACE(printable(file));
    writeBytes(path("in"), file);
    ASSERT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kOk);
    EXPECT_EQ(buffer.charSet, set);
    EXPECT_EQ(FileBuffer::lastReadCharSet(), set);
  }
}

// A real binary: every byte comes back.
TEST_F(FileBufferTest, BinaryFileSavesBackByteForByte) {
  std::string binary = readBytes("/proc/self/exe");
  ASSERT_GT(binary.size(), 10000u);
  expectKeptBytes(path("in"), path("out"), binary);
}

// The file is read in blocks, and its bytes are looked at 16 at a time:
// whatever falls on either edge, every byte comes back.
TEST_F(FileBufferTest, LinesAcrossReadBlocksKeepTheirBytes) {
  constexpr std::size_t kBlock = kReadBlockSize;
  const std::string x300(300, 'x');
  const std::string limit(40000, 'y');
  const std::vector<std::string> tricky = {
      "ab\r\ncd\r\n",           "ab\rcd\n",    "a\r\r\nb\n", "\r\r\r\n\n",   x300 + "\r\n" + x300 + "\n",
      std::string("a\0b\n", 4), "no line end", "x\r",        limit + "\r\n", limit + "\rz\n",
  };
  for (const std::string& part : tricky) {
    for (std::size_t shift : {0, 1, 2, 3, 15, 16, 17, 254, 255, 301}) {
      // Short lines up to a little before the edge, the part across it.
      std::string file;
      for (int i = 0; file.size() + 40 + shift < kBlock; ++i)
        file += std::string(static_cast<std::size_t>(i % 37), 'a') + "\r\n";
      file += std::string(kBlock - shift - file.size(), 'b');
      file += part;
      // A second copy across the edge of the next block, and a last line.
      file += std::string(2 * kBlock - shift - file.size(), 'c');
      file += part + "\nend";
      SCOPED_TRACE(printable(part) + " shifted by " + std::to_string(shift));
      expectKeptBytes(path("in"), path("out"), file);
    }
  }
}

// A file big enough for the pool's helper threads: the same lines and
// bytes, and running out of memory half-way keeps a consistent
// buffer that later loads can use.
TEST_F(FileBufferTest, BigFilesLoadTheSameWithHelpers) {
  std::string file;
  for (int i = 0; file.size() < (std::size_t{24} << 20); ++i) {
    file += std::string(static_cast<std::size_t>(i * 13 % 300), static_cast<char>('a' + i % 26));
    file += i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r";
  }
  writeBytes(path("big"), file);
  FileBuffer buffer;
  ASSERT_EQ(buffer.load(path("big").c_str(), mode, time), ReadResult::kOk);
  std::vector<LineShape> all = expectedShapes(file);
  EXPECT_TRUE(lineShapes(buffer) == all);
  EXPECT_EQ(buffer.lineNumberOf(buffer.last), buffer.lineCount() - 1);
  ASSERT_EQ(buffer.save(path("saved").c_str(), 0x8180, time).result, SaveResult::kSaved);
  EXPECT_TRUE(readBytes(path("saved")) == file);

  setLineAllocationLimit(50000);
  EXPECT_EQ(buffer.load(path("big").c_str(), mode, time), ReadResult::kNoMemory);
  setLineAllocationLimit(-1);
  EXPECT_EQ(buffer.lineCount(), 50000);
  // Every line but the last read keeps its end.
  std::vector<LineShape> partial = lineShapes(buffer);
  for (std::size_t k = 0; k + 1 < partial.size(); ++k) ASSERT_TRUE(partial[k] == all[k]) << k;
  ASSERT_EQ(buffer.readFile(path("big").c_str(), mode, time, buffer.last, nullptr), ReadResult::kOk);
  EXPECT_EQ(buffer.lineCount(), 50000 + static_cast<int32_t>(all.size()));
  EXPECT_EQ(buffer.lineNumberOf(buffer.last), buffer.lineCount() - 1);
}

TEST_F(FileBufferTest, ZeroByteIsStoredWithTheLine) {
  writeBytes(path("in"), std::string("a\0b\nc\n", 6));
  FileBuffer buffer;
  ASSERT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kOk);
  EXPECT_EQ(std::string(buffer.first->text, 4), std::string("a\0b\0", 4));
  EXPECT_TRUE(isCounted(buffer.first));
  EXPECT_EQ(lineLength(buffer.first), 3u);
  EXPECT_FALSE(isCounted(buffer.first->next));
}

TEST_F(FileBufferTest, ReadFileInsertsBetweenTwoLines) {
  FileBuffer buffer;
  buffer.appendString("L");
  buffer.appendString("N");
  writeBytes(path("in"), "1\r\n2\r\n");
  EXPECT_EQ(buffer.readFile(path("in").c_str(), mode, time, buffer.first, buffer.last), ReadResult::kOk);
  // The file's final line end leaves an empty last line of the file.
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"L", "1", "2", "", "N"}));
  EXPECT_EQ(buffer.lineNumberOf(buffer.last), 4);
  writeBytes(path("empty"), "");
  EXPECT_EQ(buffer.readFile(path("empty").c_str(), mode, time, buffer.first, buffer.first->next),
            ReadResult::kOk);
  EXPECT_EQ(buffer.lineCount(), 5);
}

TEST_F(FileBufferTest, ModeAndTimeOfTheOpenedFile) {
  writeBytes(path("in"), "x\n");
  FileBuffer buffer;
  ASSERT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kOk);
  EXPECT_EQ(mode, 0x8180);
  FileStatus status;
  ASSERT_TRUE(pathStatus(path("in").c_str(), status));
  EXPECT_EQ(time, status.time);
  chmod(path("in").c_str(), 0444);
  ASSERT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kOk);
  EXPECT_EQ(mode, 0x8100);
}

TEST_F(FileBufferTest, FilesThatCannotBeRead) {
  FileBuffer buffer;
  buffer.appendString("old");
  EXPECT_EQ(buffer.load(path("missing").c_str(), mode, time), ReadResult::kCannotOpen);
  EXPECT_EQ(buffer.first, nullptr);
  // Neither a directory nor a FIFO without a writer is read (or waited for).
  EXPECT_EQ(buffer.load(root.c_str(), mode, time), ReadResult::kAccessDenied);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(buffer.load(path("fifo").c_str(), mode, time), ReadResult::kAccessDenied);
  EXPECT_EQ(buffer.load("/dev/zero", mode, time), ReadResult::kAccessDenied);
  writeBytes(path("secret"), "x\n");
  chmod(path("secret").c_str(), 0);
  EXPECT_EQ(unprivileged([&] {
              FileBuffer other;
              return static_cast<int>(other.load(path("secret").c_str(), mode, time));
            }),
            static_cast<int>(ReadResult::kAccessDenied));
}

// A read that fails half-way keeps what was read; this file of the system
// cannot be read at its start.
TEST_F(FileBufferTest, ReadErrorIsReported) {
  FileBuffer buffer;
  EXPECT_EQ(buffer.load("/proc/self/mem", mode, time), ReadResult::kFailed);
}

// Another program changes the file while it is read: what was read stays,
// and the time stamp is the one of the file as it was opened, so it no longer
// matches the file and a later save notices the change.
class ChangingFileBuffer : public FileBuffer {
 public:
  Line* insertLine(Line* prev, Line* next, const char* text, uint32_t size) override {
    if (first == nullptr) change();
    return FileBuffer::insertLine(prev, next, text, size);
  }
  std::function<void()> change;
};

TEST_F(FileBufferTest, FileChangingWhileItIsRead) {
  std::string block(300000, 'a');  // more than one read block
  writeBytes(path("in"), "1\n" + block + "\n");
  ChangingFileBuffer growing;
  growing.change = [&] { std::ofstream(path("in"), std::ios::app | std::ios::binary) << "more\n"; };
  ASSERT_EQ(growing.load(path("in").c_str(), mode, time), ReadResult::kOk);
  EXPECT_STREQ(growing.last->prev->text, "more");
  FileStatus now;
  ASSERT_TRUE(pathStatus(path("in").c_str(), now));
  EXPECT_NE(time, now.time);

  writeBytes(path("in"), "1\n" + block + "\n");
  ChangingFileBuffer shrinking;
  shrinking.change = [&] { truncate(path("in").c_str(), 0); };
  ASSERT_EQ(shrinking.load(path("in").c_str(), mode, time), ReadResult::kOk);
  EXPECT_STREQ(shrinking.first->text, "1");
  EXPECT_LE(shrinking.lineCount(), 3);
}

TEST_F(FileBufferTest, MemoryExhaustedKeepsTheLinesBefore) {
  writeBytes(path("in"), "1\n2\n3\n4\n");
  FileBuffer buffer;
  setLineAllocationLimit(2);
  EXPECT_EQ(buffer.load(path("in").c_str(), mode, time), ReadResult::kNoMemory);
  setLineAllocationLimit(-1);
  EXPECT_EQ(lineTexts(buffer), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(FileBuffer::pendingCount(), 0);
  // The empty line of an empty file needs memory too.
  writeBytes(path("empty"), "");
  setLineAllocationLimit(0);
  EXPECT_EQ(buffer.load(path("empty").c_str(), mode, time), ReadResult::kNoMemory);
  setLineAllocationLimit(-1);
  EXPECT_EQ(buffer.first, nullptr);
}

TEST_F(FileBufferTest, SaveCreatesWithTheModeAndReportsTheNewTime) {
  FileBuffer buffer;
  buffer.appendString("a");
  ASSERT_EQ(buffer.save(path("ro").c_str(), 0x8100, time).result, SaveResult::kSaved);
  struct stat info;
  ASSERT_EQ(stat(path("ro").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  FileStatus status;
  ASSERT_TRUE(pathStatus(path("ro").c_str(), status));
  EXPECT_EQ(time, status.time);
  // Saving over an existing file truncates it and keeps its permissions.
  writeBytes(path("rw"), "a much longer old text\r\n");
  chmod(path("rw").c_str(), 0640);
  ASSERT_EQ(buffer.save(path("rw").c_str(), 0x8100, time).result, SaveResult::kSaved);
  EXPECT_EQ(readBytes(path("rw")), "a");
  ASSERT_EQ(stat(path("rw").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FileBufferTest, SaveThatCannotCreate) {
  FileBuffer buffer;
  buffer.appendString("a");
  SaveStatus saved = buffer.save(path("no/such/dir").c_str(), 0x8180, time);
  EXPECT_EQ(saved.result, SaveResult::kFailed);
  EXPECT_NE(saved.error, FileError::kNone);
  EXPECT_EQ(buffer.save(root.c_str(), 0x8180, time).result, SaveResult::kFailed);
  ASSERT_EQ(mkdir(path("locked").c_str(), 0555), 0);
  writeBytes(path("readonly"), "keep\r\n");
  chmod(path("readonly").c_str(), 0444);
  std::string intoLocked = path("locked") + "/new";
  EXPECT_EQ(unprivileged([&] {
              SaveStatus refused = buffer.save(intoLocked.c_str(), 0x8180, time);
              return refused.result == SaveResult::kFailed && refused.error == FileError::kAccessDenied ? 1
                                                                                                        : 0;
            }),
            1);
  EXPECT_EQ(unprivileged([&] {
              SaveStatus refused = buffer.save(path("readonly").c_str(), 0x8180, time);
              return refused.result == SaveResult::kFailed && refused.error == FileError::kAccessDenied ? 1
                                                                                                        : 0;
            }),
            1);
  EXPECT_EQ(readBytes(path("readonly")), "keep\r\n");
}

// A write that fails half-way (here at a file size limit) is reported, and
// the file holds the beginning of the text.
TEST_F(FileBufferTest, WriteFailingHalfWay) {
  FileBuffer buffer;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::string text = "line " + std::to_string(i);
    buffer.appendString(text.c_str());
    expected += text + "\n";
  }
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(static_cast<int>(buffer.save(path("full").c_str(), 0x8180, time).result));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SaveResult::kPartial));
  std::string written = readBytes(path("full"));
  EXPECT_LE(written.size(), 100000u);
  EXPECT_EQ(written, expected.substr(0, written.size()));
}

// A text that cannot fit over an existing file (over a file size limit, on
// a full disk) is refused before the file is truncated: the file keeps its
// old contents. A text that fits is written as usual on the same disk.
TEST_F(FileBufferTest, ASaveThatCannotFitLeavesTheOldFile) {
  const std::string old(20000, 'o');
  FileBuffer big;
  for (int i = 0; i < 600; ++i) big.appendString(std::string(99, 'n').c_str());  // 59999 bytes saved
  FileBuffer small;
  small.appendString("fits");
  enum Limit { kFileSizeLimit, kFullDisk };
  for (Limit limit : {kFileSizeLimit, kFullDisk}) {
    SCOPED_TRACE(limit == kFileSizeLimit ? "file size limit" : "full disk");
    const std::string dir = path("small");
    mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/old.txt";
    int result = inChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      if (limit == kFullDisk) {
        if (!mountPrivateTmpfs(dir, 64 * 1024)) return kNoPrivateMount;
        writeBytes(file, old);
        writeBytes(dir + "/filler", std::string(30000, 'f'));
      } else {
        writeBytes(file, old);
        struct rlimit size = {40000, 40000};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      SaveStatus refused = big.save(file.c_str(), 0x8180, time);
      if (refused.result != SaveResult::kFailed || refused.error != FileError::kDiskFull) return 1;
      if (readBytes(file) != old) return 2;
      if (small.save(file.c_str(), 0x8180, time).result != SaveResult::kSaved || readBytes(file) != "fits")
        return 3;
      return 0;
    });
    if (result == kNoPrivateMount) {
      std::printf("no private mounts here: the full disk is not tried\n");
      continue;
    }
    EXPECT_EQ(result, 0) << "1: not refused, 2: the old file changed, 3: a fitting text not written";
  }
}

// On a file system that cannot reserve room, a save over a file without a
// backup goes to a new file beside it and replaces the file only when
// complete: a full disk leaves the old file whole and nothing beside it; a
// text that fits takes the file's place with its permissions. A file with a
// second hard link is not replaced unless the request allows it.
TEST_F(FileBufferTest, ASaveWithoutReservedRoomNeverLeavesAPartialFile) {
  const std::string old(20000, 'o');
  FileBuffer big;
  for (int i = 0; i < 600; ++i) big.appendString(std::string(98, 'n').c_str());  // 60000 bytes saved
  FileBuffer small;
  small.appendString("fits");
  ASSERT_EQ(small.save(path("reference").c_str(), 0x8180, time).result, SaveResult::kSaved);
  const std::string fits = readBytes(path("reference"));
  const std::string dir = path("small");
  mkdir(dir.c_str(), 0755);
  const std::string file = dir + "/old.txt";
  int result = inChild([&] {
    if (!mountPrivateTmpfs(dir, 64 * 1024)) return kNoPrivateMount;
    writeBytes(file, old);
    chmod(file.c_str(), 0640);
    writeBytes(dir + "/filler", std::string(30000, 'f'));
    if (!denyFallocate()) return 9;
    SaveStatus refused = big.save(file.c_str(), 0x8180, time);
    if (refused.result != SaveResult::kFailed || refused.error != FileError::kDiskFull) return 1;
    if (readBytes(file) != old) return 2;
    struct stat info;
    if (system(("test $(ls -A '" + dir + "' | wc -l) = 2").c_str()) != 0) return 3;
    if (small.save(file.c_str(), 0x8180, time).result != SaveResult::kSaved || readBytes(file) != fits)
      return 4;
    if (stat(file.c_str(), &info) != 0 || (info.st_mode & 0777) != 0640) return 5;
    if (link(file.c_str(), (dir + "/second").c_str()) != 0) return 9;
    writeBytes(file, old);
    SaveStatus linked = small.save(file.c_str(), 0x8180, time);
    if (linked.result != SaveResult::kFailed || linked.error != FileError::kHasLinks) return 6;
    if (small.save(file.c_str(), 0x8180 | kBreakLinks, time).result != SaveResult::kSaved ||
        readBytes(file) != fits)
      return 7;
    if (readBytes(dir + "/second") != old) return 8;
    return 0;
  });
  if (result == kNoPrivateMount) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0) << "1: not refused, 2: the old file changed, 3: a file left beside it, 4: a fitting "
                          "text not written, 5: permissions lost, 6, 7, 8: hard links";
}

}  // namespace
