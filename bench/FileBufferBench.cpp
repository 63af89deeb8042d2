// Loading and saving a large text: a file of 1,000,000 lines and about
// 100 MB is written to a scratch directory under /tmp; each load and save
// runs in a child process of its own, which reports its time and the growth
// of its peak resident memory. wc -l and cp of the same (cached) file give
// the yardsticks. A text of the same size in UTF-8 (accents, dashes, CJK and
// emoji among ASCII) is loaded too, to show what deciding its character set
// costs beside the ASCII one. The scratch directory is removed at the end.
//
// A plain program rather than a Google Benchmark: peak memory is a property
// of a whole process, and each figure needs a fresh one.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/FileServices.h"
#include "text/FileBuffer.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kRuns = 3;

double seconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

long peakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Figures {
  double time = 0;
  long memoryKb = 0;  // growth of the peak during the work
  long peakKb = 0;    // the process's whole peak
  bool ok = false;    // the load or save did all of its work
};

// Runs work in a child; the child reports through a pipe.
template <typename Work>
Figures inChild(Work work) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Figures figures = work();
    if (write(fds[1], &figures, sizeof figures) != sizeof figures) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Figures figures;
  if (read(fds[0], &figures, sizeof figures) != sizeof figures) figures.ok = false;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return figures;
}

double timeCommand(const std::string& command) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    double start = seconds();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    best = std::min(best, seconds() - start);
  }
  return best;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/tiva-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string directory = pattern;
  std::string text = directory + "/text.txt";
  std::string saved = directory + "/saved.txt";

  // Lines of 0 to 196 characters (98 on average) with CR LF: 100 bytes a line.
  std::FILE* out = std::fopen(text.c_str(), "wb");
  if (out == nullptr) return 1;
  uint32_t seed = 1;
  char line[256];
  for (int i = 0; i < kLines; ++i) {
    seed = seed * 1103515245u + 12345u;
    int length = static_cast<int>((seed >> 8) % 197);
    for (int k = 0; k < length; ++k) line[k] = static_cast<char>('a' + (k + i) % 26);
    line[length] = '\r';
    line[length + 1] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(length + 2), out);
  }
  std::fclose(out);
  FileStatus status;
  if (!pathStatus(text.c_str(), status)) status = FileStatus{};
  double size = static_cast<double>(status.time.size);
  std::printf("file: %d lines, %.1f MB\n", kLines, size / 1e6);

  std::system(("cat " + text + " > /dev/null").c_str());  // into the page cache
  double wc = timeCommand("wc -l " + text + " > /dev/null");
  double cp = timeCommand("cp " + text + " " + directory + "/copy.txt");

  // The same line lengths in bytes, every fifth character a multi-byte one.
  std::string utf8Text = directory + "/utf8.txt";
  out = std::fopen(utf8Text.c_str(), "wb");
  if (out == nullptr) return 1;
  const char* const wide[] = {"\xC3\xA9", "\xE2\x80\x94", "\xE6\x97\xA5", "\xF0\x9F\x98\x80"};
  seed = 1;
  for (int i = 0; i < kLines; ++i) {
    seed = seed * 1103515245u + 12345u;
    int length = static_cast<int>((seed >> 8) % 197);
    int k = 0;
    for (int n = 0; k < length; ++n) {
      const char* piece = wide[(n / 5 + i) % 4];
      int pieceLength = static_cast<int>(std::strlen(piece));
      if (n % 5 == 4 && k + pieceLength <= length) {
        std::memcpy(line + k, piece, static_cast<std::size_t>(pieceLength));
        k += pieceLength;
      } else {
        line[k] = static_cast<char>('a' + (k + i) % 26);
        ++k;
      }
    }
    line[length] = '\r';
    line[length + 1] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(length + 2), out);
  }
  std::fclose(out);
  std::system(("cat " + utf8Text + " > /dev/null").c_str());

  Figures load, save, utf8Load;
  load.time = save.time = utf8Load.time = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    Figures l = inChild([&] {
      Figures f;
      FileBuffer buffer;
      uint16_t mode;
      FileTime time;
      long before = peakKilobytes();
      double start = seconds();
      f.ok = buffer.load(text.c_str(), mode, time) == ReadResult::kOk;
      f.time = seconds() - start;
      f.peakKb = peakKilobytes();
      f.memoryKb = f.peakKb - before;
      return f;
    });
    Figures s = inChild([&] {
      Figures f;
      FileBuffer buffer;
      uint16_t mode;
      FileTime time;
      // A failed load would time the save of an empty text.
      if (buffer.load(text.c_str(), mode, time) != ReadResult::kOk) return f;
      long before = peakKilobytes();
      double start = seconds();
      f.ok = buffer.save(saved.c_str(), 0x8180, time).result == SaveResult::kSaved;
      f.time = seconds() - start;
      f.memoryKb = peakKilobytes() - before;
      return f;
    });
    Figures u = inChild([&] {
      Figures f;
      FileBuffer buffer;
      uint16_t mode;
      FileTime time;
      double start = seconds();
      f.ok = buffer.load(utf8Text.c_str(), mode, time) == ReadResult::kOk;
      f.time = seconds() - start;
      if (buffer.charSet != CharSet::kUtf8) f.ok = false;
      return f;
    });
    if (u.time < utf8Load.time) utf8Load = u;
    if (l.time < load.time) load = l;
    if (s.time < save.time) save = s;
  }
  bool same = std::system(("cmp -s " + text + " " + saved).c_str()) == 0;

  std::printf("wc -l: %7.3f s\n", wc);
  std::printf("cp:    %7.3f s\n", cp);
  std::printf("load:  %7.3f s  (%.1fx wc -l)  peak memory +%.1f MB = %.3f x file  %s\n", load.time,
              load.time / wc, load.memoryKb * 1024.0 / 1e6, load.memoryKb * 1024.0 / size,
              load.ok ? "read" : "FAILED");
  std::printf("       whole process peak %.1f MB = %.3f x file\n", load.peakKb * 1024.0 / 1e6,
              load.peakKb * 1024.0 / size);
  std::printf("load of the UTF-8 text: %7.3f s = %.2f x the ASCII load  %s\n", utf8Load.time,
              utf8Load.time / load.time, utf8Load.ok ? "read" : "FAILED");
  std::printf("save:  %7.3f s  (%.1fx cp)     peak memory +%.1f MB  %s, %s\n", save.time, save.time / cp,
              save.memoryKb * 1024.0 / 1e6, save.ok ? "saved" : "FAILED",
              same ? "same bytes as the file" : "DIFFERENT bytes");
  std::system(("rm -rf " + directory).c_str());
  return load.ok && utf8Load.ok && save.ok && same ? 0 : 1;
}
