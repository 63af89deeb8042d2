#include "files/FileServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/Paths.h"

FileError fileErrorOf(int systemError) {
  switch (systemError) {
    case ENOENT:
      return FileError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return FileError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return FileError::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::kAccessDenied;
    case EBADF:
      return FileError::kInvalidHandle;
    case ENOMEM:
      return FileError::kNoMemory;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return FileError::kNotAFile;
    case EEXIST:
      return FileError::kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FileError::kDiskFull;
    case EIO:
      return FileError::kWriteFault;
    default:
      return FileError::kGeneral;
  }
}

namespace {

// The reason of the system call that failed last.
FileError systemError() { return fileErrorOf(errno); }

OpenedFile failedOpen(FileError error) { return {-1, error}; }

// A path that does not fit is refused with kPathNotFound.
bool fitsPath(const char* path) { return path != nullptr && std::strlen(path) < kPathSize; }

// One open file. The handle is the slot's index; fd is -1 in a free slot.
// atEnd is set once a Ctrl-Z was read in text mode: nothing after it exists.
// A save keeps beside the name of the file it makes new (removed when the
// save fails) and, when it writes beside the file, the file's name, which
// the new one takes when complete.
struct OpenFile {
  int fd = -1;
  bool text = false;
  bool atEnd = false;
  bool madeNew = false;
  bool beside = false;
  char newName[kPathSize] = {};
  char target[kPathSize] = {};
};

constexpr int kHandles = 20;
OpenFile openFiles[kHandles];

// The open file of a handle; null (kInvalidHandle) for one not open.
OpenFile* fileOf(int handle) {
  if (handle < 0 || handle >= kHandles || openFiles[handle].fd < 0) return nullptr;
  return &openFiles[handle];
}

OpenedFile claimHandle(int fd, int translation) {
  for (int i = 0; i < kHandles; ++i) {
    if (openFiles[i].fd < 0) {
      OpenFile& file = openFiles[i];
      file.fd = fd;
      file.text = translation == kTextMode;
      file.atEnd = false;
      file.madeNew = false;
      file.beside = false;
      return {i, FileError::kNone};
    }
  }
  close(fd);
  return failedOpen(FileError::kTooManyFiles);
}

uint16_t modeOf(const struct stat& info) {
  uint16_t mode = kModeReadable;
  if (S_ISREG(info.st_mode)) mode |= kModeRegular;
  if (S_ISDIR(info.st_mode)) mode |= kModeDirectory;
  if (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) mode |= kModeWritable;
  return mode;
}

void fillStatus(const struct stat& info, FileStatus& status) {
  status.mode = modeOf(info);
  status.time.seconds = info.st_mtim.tv_sec;
  status.time.nanoseconds = static_cast<int32_t>(info.st_mtim.tv_nsec);
  status.time.size = info.st_size;
}

// Opens with O_NONBLOCK so that a FIFO without a writer or a device cannot
// make the open wait, then makes sure it is a regular file before anything
// is read or written; the flag is taken off again for the transfers. The
// file gets a handle in translation.
OpenedFile openRegular(const char* path, int flags, mode_t permissions, FileError notRegular,
                       int translation) {
  int fd;
  do {
    fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EISDIR || errno == ENXIO || errno == ENODEV) return failedOpen(notRegular);
    return failedOpen(systemError());
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return failedOpen(notRegular);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return claimHandle(fd, translation);
}

// Writes all of count bytes, going on after partial writes and interrupts:
// how many were written before a failure, and the failure.
BlockMoved writeAll(int fd, const char* bytes, std::size_t count) {
  BlockMoved moved;
  while (moved.bytes < count) {
    ssize_t n = write(fd, bytes + moved.bytes, count - moved.bytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      moved.error = systemError();
      break;
    }
    if (n == 0) {
      moved.error = FileError::kDiskFull;
      break;
    }
    moved.bytes += static_cast<std::size_t>(n);
  }
  return moved;
}

constexpr int kNoRoom = 0;
constexpr int kReserved = 1;
constexpr int kCannotTell = 2;
constexpr int kCannotOpen = 3;

// Whether the existing regular file at path can take a text of bytes bytes:
// kNoRoom (kDiskFull) beyond the file size limit or when the file
// system has no room; kReserved when the file system gave the file the room
// (without changing its size or contents); kCannotOpen when there is no such
// file or it may not be opened for writing; kCannotTell when the file system
// cannot reserve room.
int reserveRoom(const char* path, int64_t bytes) {
  if (!fitsPath(path)) return kCannotTell;
  if (bytes <= 0) return kReserved;
  int fd;
  do {
    fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // Nothing there to keep, or nothing that may be written: the create that
  // follows reports it.
  if (fd < 0) return kCannotOpen;
  struct stat info;
  int room = kCannotTell;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(bytes) > static_cast<uint64_t>(limit.rlim_cur)) {
      room = kNoRoom;
    }
#ifdef FALLOC_FL_KEEP_SIZE
    // Blocks for the whole text, the file's own included, beyond its end
    // where needed; the truncation that starts the write gives them back
    // and the text takes them at once.
    if (room != kNoRoom) {
      int result;
      do {
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
      } while (result != 0 && errno == EINTR);
      if (result == 0) {
        room = kReserved;
      } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
        room = kNoRoom;
      }
    }
#endif
  }
  close(fd);
  return room;
}

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool matchesPattern(const char* pattern, const char* name) {
  if (std::strcmp(pattern, kAllNames) == 0 || std::strcmp(pattern, "*") == 0) return true;
  const char* end = matchWildcard(pattern, name, 0);
  return end != nullptr && *end == 0;
}

}  // namespace

OpenedFile openForReading(const char* path, int translation) {
  if (!fitsPath(path)) return failedOpen(FileError::kPathNotFound);
  // A first look by name, so that a device or a FIFO is not even opened.
  struct stat info;
  if (stat(path, &info) != 0) return failedOpen(systemError());
  if (!S_ISREG(info.st_mode)) return failedOpen(FileError::kAccessDenied);
  return openRegular(path, O_RDONLY, 0, FileError::kAccessDenied, translation);
}

OpenedFile createForWriting(const char* path, uint16_t mode, int translation) {
  if (!fitsPath(path)) return failedOpen(FileError::kPathNotFound);
  struct stat info;
  if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return failedOpen(FileError::kNotAFile);
  mode_t permissions = (mode & kModeWritable) ? 0666 : 0444;
  if (mode & kOwnerOnly) permissions &= 0600;
  return openRegular(path, O_WRONLY | O_CREAT | O_TRUNC, permissions, FileError::kNotAFile, translation);
}

OpenedFile openForSaving(const char* path, uint16_t mode, int64_t bytes) {
  if (!fitsPath(path)) return failedOpen(FileError::kPathNotFound);
  mode_t permissions = (mode & kModeWritable) ? 0666 : 0444;
  if (mode & kOwnerOnly) permissions &= 0600;
  if (mode & kCreateNew) {
    int fd;
    do {
      fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failedOpen(systemError());
    OpenedFile opened = claimHandle(fd, kBinaryMode);
    if (!opened) {
      unlink(path);
      return opened;
    }
    OpenFile& file = openFiles[opened.handle];
    file.madeNew = true;
    std::strcpy(file.newName, path);
    return opened;
  }
  struct stat info;
  if (stat(path, &info) != 0) {
    if (errno != ENOENT) return failedOpen(systemError());
    // Nothing there to lose: made as any new file.
    return createForWriting(path, mode, kBinaryMode);
  }
  if (!S_ISREG(info.st_mode)) return failedOpen(FileError::kNotAFile);
  int room = reserveRoom(path, bytes);
  if (room == kNoRoom) return failedOpen(FileError::kDiskFull);
  if (room == kReserved || room == kCannotOpen || (mode & kBackedUp)) {
    return createForWriting(path, mode, kBinaryMode);
  }
  // Neither a backup nor reserved room: a failure half-way must not touch
  // the file, so the text goes to a new file beside the one the name leads
  // to (the edited file's own name may be a link), which then replaces it.
  if (info.st_nlink > 1 && !(mode & kBreakLinks)) return failedOpen(FileError::kHasLinks);
  char target[kPathSize];
  if (realpath(path, target) == nullptr) return failedOpen(systemError());
  char newName[kPathSize];
  OpenedFile opened = createBeside(target, newName, kBinaryMode);
  if (!opened) return opened;
  OpenFile& file = openFiles[opened.handle];
  // The owner where it may be given (by the superuser), then the old file's
  // permissions; a group that may not be given gets no permission.
  mode_t kept = info.st_mode & 07777;
  if (fchown(file.fd, info.st_uid, info.st_gid) != 0) {
    if (fchown(file.fd, static_cast<uid_t>(-1), info.st_gid) != 0) kept &= ~static_cast<mode_t>(S_IRWXG);
    kept &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }
  fchmod(file.fd, kept);
  file.madeNew = true;
  file.beside = true;
  std::strcpy(file.newName, newName);
  std::strcpy(file.target, target);
  return opened;
}

bool savesInPlace(int handle) {
  OpenFile* file = fileOf(handle);
  return file != nullptr && !file->madeNew;
}

FileResult finishSave(int handle) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return FileError::kInvalidHandle;
  if (file->beside) {
    int result;
    do {
      result = fsync(file->fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      FileError error = systemError();
      abandonSave(handle);
      return error;
    }
  }
  bool beside = file->beside;
  if (FileResult closed = closeFile(handle); !closed) {
    if (file->madeNew) unlink(file->newName);
    return closed;
  }
  if (beside && rename(file->newName, file->target) != 0) {
    FileError error = systemError();
    unlink(file->newName);
    return error;
  }
  return {};
}

void abandonSave(int handle) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return;
  close(file->fd);
  file->fd = -1;
  if (file->madeNew) unlink(file->newName);
}

OpenedFile createBeside(const char* path, char* temporary, int translation) {
  if (!fitsPath(path)) return failedOpen(FileError::kPathNotFound);
  const char* slash = std::strrchr(path, '/');
  std::size_t directory = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
  char stem[kNameSize];
  std::size_t stemLength = temporaryStem(stem, sizeof stem);
  if (stemLength == 0 || directory + stemLength + 1 > kPathSize) return failedOpen(FileError::kPathNotFound);
  std::memcpy(temporary, path, directory);
  std::memcpy(temporary + directory, stem, stemLength + 1);
  int fd = mkostemp(temporary, O_CLOEXEC);
  if (fd < 0) {
    FileError error = systemError();
    temporary[0] = 0;
    return failedOpen(error);
  }
  // Held while the file is written, so that a cleaning of the directory
  // by another run leaves it alone; the kernel lets go of it with the
  // process however that ends.
  lockWhileWritten(fd);
  OpenedFile opened = claimHandle(fd, translation);
  if (!opened) {
    unlink(temporary);
    return opened;
  }
  openFiles[opened.handle].madeNew = true;
  std::strcpy(openFiles[opened.handle].newName, temporary);
  return opened;
}

OpenedFile adoptDescriptor(int fd, const char* unfinishedName) {
  OpenedFile opened = claimHandle(fd, kBinaryMode);
  if (opened && unfinishedName != nullptr) markUnfinished(opened.handle, unfinishedName);
  return opened;
}

int descriptorOf(int handle) {
  OpenFile* file = fileOf(handle);
  return file == nullptr ? -1 : file->fd;
}

void markUnfinished(int handle, const char* name) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr || std::strlen(name) >= kPathSize) return;
  std::strcpy(file->newName, name);
  file->madeNew = true;
}

void markFinished(int handle) {
  OpenFile* file = fileOf(handle);
  if (file != nullptr) file->madeNew = false;
}

std::size_t temporaryStem(char* stem, std::size_t size) {
  // ".tiva-", the process id, "-XXXXXX": no two runs make the same name,
  // and a cleaning knows the editor's own files by it.
  static constexpr char kPrefix[] = ".tiva-";
  char digits[24];
  std::size_t count = 0;
  auto pid = static_cast<unsigned long>(getpid());
  do {
    digits[count++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid > 0);
  std::size_t length = sizeof kPrefix - 1 + count + 7;
  if (length + 1 > size) {
    if (size > 0) stem[0] = 0;
    return 0;
  }
  std::memcpy(stem, kPrefix, sizeof kPrefix - 1);
  std::size_t at = sizeof kPrefix - 1;
  while (count > 0) stem[at++] = digits[--count];
  std::memcpy(stem + at, "-XXXXXX", 8);
  return length;
}

bool lockWhileWritten(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void removeUnfinishedFiles() {
  for (OpenFile& file : openFiles) {
    if (file.fd >= 0 && file.madeNew) unlink(file.newName);
  }
}

FileResult takePermissions(int handle, const char* source, bool ownerWrite) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return FileError::kInvalidHandle;
  struct stat from;
  struct stat to;
  if (stat(source, &from) != 0 || fstat(file->fd, &to) != 0) return systemError();
  mode_t allowed = from.st_mode & 0777;
  if (ownerWrite) allowed |= S_IWUSR;
  if (to.st_gid != from.st_gid && fchown(file->fd, static_cast<uid_t>(-1), from.st_gid) != 0) {
    allowed &= ~static_cast<mode_t>(S_IRWXG);
  }
  // As a file created with these permissions would have them: the umask
  // holds too.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(file->fd, allowed & ~mask) != 0) return systemError();
  return {};
}

FileResult renameOnto(const char* from, const char* to) {
  if (!fitsPath(from) || !fitsPath(to)) return FileError::kPathNotFound;
  if (rename(from, to) != 0) return systemError();
  return {};
}

FileResult removeFile(const char* path) {
  if (!fitsPath(path)) return FileError::kPathNotFound;
  if (unlink(path) != 0) return systemError();
  return {};
}

OpenedFile openStandardInput() {
  int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (fd < 0) return {-1, systemError()};
  int stand;
  do {
    stand = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (stand < 0 && errno == EINTR);
  if (stand < 0) stand = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // dup2 leaves the new standard input open across exec, as it must be.
  if (stand >= 0) {
    dup2(stand, STDIN_FILENO);
    close(stand);
  }
  return claimHandle(fd, kBinaryMode);
}

bool waitForInput(int handle, int milliseconds) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return true;
  struct pollfd ready {
    file->fd, POLLIN, 0
  };
  int found = poll(&ready, 1, milliseconds);
  // An interrupted wait counts as the time run out: the caller asks again.
  // Any other failure is left to the read to report.
  if (found < 0) return errno != EINTR;
  return found > 0;
}

BlockMoved readBlock(int handle, void* buffer, std::size_t count) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return {0, FileError::kInvalidHandle};
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  char* bytes = static_cast<char*>(buffer);
  for (;;) {
    if (file->atEnd || count == 0) return {};
    ssize_t n = read(file->fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {0, systemError()};
    }
    if (n == 0 || !file->text) return {static_cast<std::size_t>(n), FileError::kNone};
    // Drop the CR bytes in place and end at a Ctrl-Z; a block of nothing but
    // CRs gives nothing to return, so read on rather than report the end.
    std::size_t kept = 0;
    for (ssize_t i = 0; i < n; ++i) {
      char c = bytes[i];
      if (c == 0x1A) {
        file->atEnd = true;
        break;
      }
      if (c != '\r') bytes[kept++] = c;
    }
    if (kept > 0 || file->atEnd) return {kept, FileError::kNone};
  }
}

BlockMoved writeBlock(int handle, const void* buffer, std::size_t count) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return {0, FileError::kInvalidHandle};
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  const char* bytes = static_cast<const char*>(buffer);
  if (!file->text) return writeAll(file->fd, bytes, count);
  // Expand LF to CR LF through a staging area; a source byte counts as
  // written only when all of its output was written.
  char staging[4096];
  std::size_t taken = 0;
  while (taken < count) {
    std::size_t filled = 0;
    std::size_t first = taken;
    while (taken < count && filled + 2 <= sizeof staging) {
      if (bytes[taken] == '\n') staging[filled++] = '\r';
      staging[filled++] = bytes[taken++];
    }
    BlockMoved moved = writeAll(file->fd, staging, filled);
    std::size_t written = moved.bytes;
    if (written < filled) {
      // Count the source bytes whose output got out completely.
      std::size_t out = 0;
      std::size_t done = first;
      while (true) {
        std::size_t width = bytes[done] == '\n' ? 2 : 1;
        if (out + width > written) break;
        out += width;
        ++done;
      }
      return {done, moved.error};
    }
  }
  return {taken, FileError::kNone};
}

FileResult closeFile(int handle) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return FileError::kInvalidHandle;
  int fd = file->fd;
  file->fd = -1;
  // After close the descriptor is gone whatever it returns; EINTR is not a
  // reason to close again.
  if (close(fd) != 0 && errno != EINTR) return systemError();
  return {};
}

FileResult fileStatus(int handle, FileStatus& status) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return FileError::kInvalidHandle;
  struct stat info;
  if (fstat(file->fd, &info) != 0) return systemError();
  fillStatus(info, status);
  return {};
}

FileResult pathStatus(const char* path, FileStatus& status) {
  if (!fitsPath(path)) return FileError::kPathNotFound;
  struct stat info;
  if (stat(path, &info) != 0) return systemError();
  fillStatus(info, status);
  return {};
}

FileResult changePermission(const char* path, uint16_t mode) {
  if (!fitsPath(path)) return FileError::kPathNotFound;
  struct stat info;
  if (stat(path, &info) != 0) return systemError();
  mode_t permissions = info.st_mode & 07777;
  if (mode & kModeWritable) {
    permissions |= S_IWUSR;
  } else {
    permissions &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  if (chmod(path, permissions) != 0) return systemError();
  return {};
}

FileResult findFirst(const char* patternPath, uint8_t mask, FindData& data) {
  findClose(data);
  if (!fitsPath(patternPath)) return FileError::kPathNotFound;
  char directory[kPathSize];
  char pattern[kPathSize];
  const char* slash = std::strrchr(patternPath, '/');
  if (slash == nullptr) {
    std::strcpy(directory, ".");
    std::strcpy(pattern, patternPath);
  } else {
    std::size_t length = static_cast<std::size_t>(slash - patternPath);
    std::memcpy(directory, patternPath, length);
    directory[length] = 0;
    if (length == 0) std::strcpy(directory, "/");
    std::strcpy(pattern, slash + 1);
  }
  if (std::strlen(pattern) >= kNameSize) return FileError::kPathNotFound;
  std::size_t length = std::strlen(directory);
  if (length + 2 > kPathSize) return FileError::kPathNotFound;
  DIR* dir = opendir(directory);
  if (dir == nullptr) {
    FileError error = systemError();
    if (error == FileError::kFileNotFound || error == FileError::kPathNotFound)
      error = FileError::kNoMoreFiles;
    return error;
  }
  data.directory = dir;
  data.mask = mask;
  data.atRoot = std::strcmp(directory, "/") == 0;
  std::strcpy(data.pattern, pattern);
  std::strcpy(data.path, directory);
  if (directory[length - 1] != '/') std::strcpy(data.path + length, "/");
  return findNext(data);
}

FileResult findNext(FindData& data) {
  DIR* dir = static_cast<DIR*>(data.directory);
  if (dir == nullptr) return FileError::kNoMoreFiles;
  std::size_t pathLength = std::strlen(data.path);
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (entry == nullptr) {
      FileError error = errno == 0 ? FileError::kNoMoreFiles : systemError();
      findClose(data);
      return error;
    }
    const char* name = entry->d_name;
    std::size_t nameLength = std::strlen(name);
    if (nameLength >= kNameSize || pathLength + nameLength >= kPathSize) continue;
    bool dots = isDotOrDotDot(name);
    if (dots && data.atRoot) continue;
    if (!matchesPattern(data.pattern, name)) continue;
    char full[kPathSize];
    std::memcpy(full, data.path, pathLength);
    std::memcpy(full + pathLength, name, nameLength + 1);
    struct stat info;
    if (stat(full, &info) != 0) continue;
    uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
      if (!(data.mask & kAttrDirectory)) continue;
      attributes = kAttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
      attributes = kAttrArchive;
    } else {
      continue;
    }
    if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= kAttrReadOnly;
    if (name[0] == '.' && !dots) {
      if (!(data.mask & kAttrHidden)) continue;
      attributes |= kAttrHidden;
    }
    std::memcpy(data.name, name, nameLength + 1);
    data.size = S_ISREG(info.st_mode) ? info.st_size : 0;
    data.attributes = attributes;
    return {};
  }
}

void findClose(FindData& data) {
  if (data.directory != nullptr) {
    closedir(static_cast<DIR*>(data.directory));
    data.directory = nullptr;
  }
}

FileResult currentDirectory(char* out, std::size_t size) {
  if (out == nullptr || size == 0) return FileError::kGeneral;
  if (getcwd(out, size) == nullptr) {
    out[0] = 0;
    return errno == ERANGE ? FileError::kPathNotFound : systemError();
  }
  return {};
}

namespace {

uint64_t memoryForTests = 0;

// The size of this process's address space and data, from /proc/self/statm.
void processSizes(uint64_t& total, uint64_t& data) {
  total = data = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return;
  unsigned long pages[7] = {};
  if (std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &pages[0], &pages[1], &pages[2], &pages[3], &pages[4],
                  &pages[5]) == 6) {
    const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    total = pages[0] * page;
    data = pages[5] * page;
  }
  std::fclose(statm);
}

}  // namespace

void setAvailableMemoryForTests(uint64_t bytes) { memoryForTests = bytes; }

uint64_t availableMemory() {
  if (memoryForTests != 0) return memoryForTests;
  uint64_t available = UINT64_MAX;
  if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof line, meminfo) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
        available = static_cast<uint64_t>(kilobytes) * 1024;
        break;
      }
    }
    std::fclose(meminfo);
  }
  uint64_t total = 0, data = 0;
  processSizes(total, data);
  auto within = [&available](int resource, uint64_t used) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    if (left < available) available = left;
  };
  within(RLIMIT_AS, total);
  within(RLIMIT_DATA, data);
  return available;
}
