/*
 * Works out the journals' directory name from the environment, creates the path level by level,
 * then opens it and checks what was opened. A failure returns -1 with errno telling the cause.
 */
#include "journal/StateDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Makes every missing directory of path (a writable copy), each 0700.
bool makeDirectories(char* path) {
  // The search starts past the leading slash, so /a/b makes /a, then /a/b; a trailing slash ends
  // the walk.
  for (char* slash = std::strchr(path + 1, '/');; slash = std::strchr(slash + 1, '/')) {
    if (slash != nullptr) *slash = 0;
    bool made = mkdir(path, 0700) == 0 || errno == EEXIST;
    if (slash != nullptr) *slash = '/';
    if (!made) return false;
    if (slash == nullptr || slash[1] == 0) return true;
  }
}

}  // namespace

int openStateDirectory(char* path, std::size_t size) {
  if (size > 0) path[0] = 0;
  const char* state = std::getenv("XDG_STATE_HOME");
  int written;
  if (state != nullptr && state[0] == '/') {
    written = std::snprintf(path, size, "%s/tiva", state);
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      errno = ENOENT;
      return -1;
    }
    written = std::snprintf(path, size, "%s/.local/state/tiva", home);
  }
  // snprintf returns the length it needed, so a result equal to size already means a cut name.
  if (written < 0 || static_cast<std::size_t>(written) >= size) {
    if (size > 0) path[0] = 0;
    errno = ENAMETOOLONG;
    return -1;
  }
  if (!makeDirectories(path)) return -1;
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  // The test is on the descriptor, so it holds for the very directory returned.
  if (fstat(fd, &status) != 0 || status.st_uid != geteuid() || (status.st_mode & 022) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}
