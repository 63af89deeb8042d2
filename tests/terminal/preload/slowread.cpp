// Preloaded into the editor by terminal tests that need a file read to take
// long (a load stopped by Esc, a key typed while a file loads): while the
// file named by TIVA_SLOW_READS exists, every read of a regular file first
// sleeps kPauseMs and, once done, appends one byte to that file, so a test
// can wait for a number of reads instead of for a time. Reads of anything
// else (the terminal, pipes) are never touched, and without the variable or
// the file reads go at full speed.
//
// Sleeping rather than spinning keeps a busy machine from making the load
// shorter: however fast the machine, N reads take at least N pauses.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr long kPauseMs = 100;

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction realRead() {
  static ReadFunction next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  return next;
}

bool slowed(int fd, const char*& gate) {
  gate = std::getenv("TIVA_SLOW_READS");
  if (gate == nullptr || *gate == 0) return false;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return access(gate, F_OK) == 0;
}

void holdBack() {
  timespec left{kPauseMs / 1000, (kPauseMs % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void countRead(const char* gate) {
  int fd = open(gate, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t written = write(fd, ".", 1);
  (void)written;
  close(fd);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  ReadFunction next = realRead();
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const char* gate = nullptr;
  if (!slowed(fd, gate)) return next(fd, buffer, size);
  // The caller's errno is kept through the pause and the count.
  int saved = errno;
  holdBack();
  errno = saved;
  ssize_t n = next(fd, buffer, size);
  saved = errno;
  countRead(gate);
  errno = saved;
  return n;
}
