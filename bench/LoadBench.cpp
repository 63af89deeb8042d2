// One load of a file, as the editor loads a text, in a process of its own:
//
//     LoadBench FILE
//
// prints the load's time, the lines, the character set decided and the
// process's peak resident memory beside the file's size. A whole-process
// figure from outside (/usr/bin/time -v LoadBench FILE) counts what the
// editor pays at start as well; perf record LoadBench FILE shows where the
// load's time goes.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "files/FileServices.h"
#include "text/FileBuffer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: LoadBench FILE\n");
    return 2;
  }
  FileBuffer buffer;
  uint16_t mode;
  FileTime time;
  auto start = std::chrono::steady_clock::now();
  ReadResult result = buffer.load(argv[1], mode, time);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const char* set = buffer.charSet == CharSet::kUtf8 ? "UTF-8"
                    : buffer.charSet == CharSet::kPc ? "PC"
                                                     : "unset";
  std::printf("load %.4f s, %d lines, %s, %s, peak %.1f MB = %.3f x the file\n", seconds, buffer.lineCount(),
              set, result == ReadResult::kOk ? "read" : "FAILED", usage.ru_maxrss / 1024.0,
              usage.ru_maxrss * 1024.0 / static_cast<double>(time.size));
  // The text is left to the system, as the editor leaves it when it ends:
  // freeing a million lines one by one is no part of the load.
  std::fflush(stdout);
  std::_Exit(result == ReadResult::kOk ? 0 : 1);
}
