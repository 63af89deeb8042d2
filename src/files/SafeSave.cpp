#include "files/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/Paths.h"

namespace {

inline constexpr char kBackupSuffix[] = ".BAK";

// The save in place under way, for the emergency exit: its file and its
// backup. Written before the first byte and cleared after the last.
char inPlaceFile[kPathSize];
char inPlaceBackup[kPathSize];
volatile bool inPlaceActive = false;

FileError systemError() { return fileErrorOf(errno); }

// The result of a system call: done, or failed for errno's reason.
FileResult checked(bool done) { return done ? FileResult{} : FileResult{systemError()}; }

bool refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

void fill(NameRecord& record, const struct stat* name, const struct stat* file) {
  record = NameRecord{};
  record.known = true;
  if (name == nullptr) return;
  record.exists = file != nullptr;
  record.link = S_ISLNK(name->st_mode);
  record.name = {static_cast<uint64_t>(name->st_dev), static_cast<uint64_t>(name->st_ino)};
  if (file == nullptr) return;
  record.file = {static_cast<uint64_t>(file->st_dev), static_cast<uint64_t>(file->st_ino)};
  record.time.seconds = file->st_mtim.tv_sec;
  record.time.nanoseconds = static_cast<int32_t>(file->st_mtim.tv_nsec);
  record.time.size = file->st_size;
}

// The directory part of path (with no trailing '/'; "." for a bare name).
void directoryOf(const char* path, char* directory) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else if (slash == path) {
    std::strcpy(directory, "/");
  } else {
    std::size_t length = static_cast<std::size_t>(slash - path);
    std::memcpy(directory, path, length);
    directory[length] = 0;
  }
}

void syncDirectory(const char* path) {
  char directory[kPathSize];
  directoryOf(path, directory);
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A file of the editor's own making: ".tiva-<digits>-" and six characters
// (this release), or ".tiva-" and six (an older one).
bool isTemporaryName(const char* name) {
  if (std::strncmp(name, ".tiva-", 6) != 0) return false;
  const char* rest = name + 6;
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  std::size_t length = std::strlen(rest);
  if (length == 6) {
    for (std::size_t i = 0; i < 6; ++i)
      if (!isNameChar(rest[i])) return false;
    return true;
  }
  std::size_t digits = 0;
  while (rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || rest[digits] != '-' || length != digits + 7) return false;
  for (std::size_t i = digits + 1; i < length; ++i)
    if (!isNameChar(rest[i])) return false;
  return true;
}

// A free name for a temporary file in directory: mkostemp's pattern made
// concrete with the clock and a counter, into name.
bool pickTemporaryName(const char* directory, char* name, unsigned attempt) {
  char stem[kNameSize];
  std::size_t stemLength = temporaryStem(stem, sizeof stem);
  if (stemLength == 0) return false;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  static unsigned counter = 0;
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) * 2654435761u + (++counter) * 40503u + attempt;
  for (std::size_t i = stemLength - 6; i < stemLength; ++i) {
    stem[i] = kChars[seed % (sizeof kChars - 1)];
    seed /= sizeof kChars - 1;
  }
  int written = std::snprintf(name, kPathSize, "%s/%s", directory, stem);
  return written > 0 && static_cast<std::size_t>(written) < kPathSize;
}

// The new file of a replacing save: an unnamed file in directory where the
// file system has them, else a named one; locked either way. unnamed tells
// which; name receives the named one's name. -1 with errno set.
int makeNewFile(const char* directory, char* name, bool& unnamed) {
  name[0] = 0;
  unnamed = false;
  int fd = -1;
#ifdef O_TMPFILE
  // Its name is given only just before the rename, through /proc: without
  // /proc that is impossible, and a named file is used from the start.
  if (access("/proc/self/fd", X_OK) == 0) {
    do {
      fd = open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      unnamed = true;
      lockWhileWritten(fd);
      return fd;
    }
    if (refused(errno) || errno == ENOENT || errno == ENOTDIR || errno == ENOSPC || errno == EDQUOT)
      return -1;
  }
#endif
  char stem[kNameSize];
  if (temporaryStem(stem, sizeof stem) == 0) return errno = ENAMETOOLONG, -1;
  int written = std::snprintf(name, kPathSize, "%s/%s", directory, stem);
  if (written <= 0 || static_cast<std::size_t>(written) >= kPathSize) return errno = ENAMETOOLONG, -1;
  fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) {
    name[0] = 0;
    return -1;
  }
  lockWhileWritten(fd);
  return fd;
}

// Gives the unnamed file fd a temporary name in directory, into name.
bool nameNewFile(int fd, const char* directory, char* name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (!pickTemporaryName(directory, name, attempt)) return false;
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  name[0] = 0;
  return false;
}

// Copies every extended attribute of the file at source (an ACL is one)
// onto fd; false when one of them could not be given.
bool copyAttributes(const char* source, int fd) {
  char names[4096];
  ssize_t length = listxattr(source, names, sizeof names);
  if (length < 0) return errno == ENOTSUP || errno == ENODATA;
  char value[4096];
  for (ssize_t at = 0; at < length;) {
    const char* attribute = names + at;
    at += static_cast<ssize_t>(std::strlen(attribute)) + 1;
    ssize_t size = getxattr(source, attribute, value, sizeof value);
    if (size < 0) return false;
    if (fsetxattr(fd, attribute, value, static_cast<std::size_t>(size), 0) != 0) return false;
  }
  return true;
}

// Room for bytes in the open file fd: false (errno set) beyond the file
// size limit or where the file system says it has no room; true where it
// gave the room or cannot tell. reserved tells whether it gave it.
bool reserveRoom(int fd, int64_t bytes, bool& reserved) {
  reserved = false;
  if (bytes <= 0) return reserved = true;
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<uint64_t>(bytes) > static_cast<uint64_t>(limit.rlim_cur)) {
    errno = EFBIG;
    return false;
  }
#ifdef FALLOC_FL_KEEP_SIZE
  int result;
  do {
    result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return reserved = true;
  if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) return false;
#endif
  return true;
}

bool syncFile(int fd) {
  int result;
  do {
    result = fsync(fd);
  } while (result != 0 && errno == EINTR);
  // A file system that cannot flush (a pipe-like one) has nothing to lose.
  return result == 0 || errno == EINVAL || errno == EROFS;
}

// Backs target up under backup: by a second hard link where the file is to
// be replaced (the old file itself then is the backup), else by a copy.
// Done when a complete backup holds the old text.
FileResult backUp(const char* target, const char* backup, bool asLink) {
  if (asLink) {
    char directory[kPathSize];
    char temporary[kPathSize];
    directoryOf(backup, directory);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      if (!pickTemporaryName(directory, temporary, attempt)) break;
      if (link(target, temporary) == 0) {
        if (rename(temporary, backup) == 0) return {};
        unlink(temporary);
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  return copyFile(target, backup, false);
}

// Whether the file system gives the file at path room for bytes without
// changing it, so that a write in place cannot run out of room half-way.
bool roomReserved(const char* path, int64_t bytes) {
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool reserved = false;
  bool room = reserveRoom(fd, bytes, reserved);
  close(fd);
  return room && reserved;
}

struct Target {
  char path[kPathSize];  // the file the name leads to, links followed
  struct stat info;
};

void finish(SaveOutcome& outcome, SaveResult result, FileError error = FileError::kNone) {
  outcome.result = result;
  outcome.error = error;
}

// Writes the text in place into target; backup names its backup (empty for
// none) for the emergency exit. Made writable for an override, the file
// gets its old mode back after the write, whatever came of it.
void writeInPlace(const Target& target, TextWriter& writer, const char* backup, bool overrideAccess,
                  SaveOutcome& outcome) {
  outcome.inPlace = true;
  mode_t oldMode = target.info.st_mode & 07777;
  bool changed = false;
  if (overrideAccess && faccessat(AT_FDCWD, target.path, W_OK, AT_EACCESS) != 0) {
    if (chmod(target.path, oldMode | S_IWUSR) != 0)
      return finish(outcome, SaveResult::kCannotChangeAccess, systemError());
    changed = true;
  }
  // The user asked for one save, not for new permissions.
  auto giveModeBack = [&] {
    if (changed) chmod(target.path, oldMode);
  };
  int fd;
  do {
    fd = open(target.path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FileError error = systemError();
    giveModeBack();
    return finish(outcome,
                  error == FileError::kAccessDenied ? SaveResult::kAccessDenied : SaveResult::kFailed, error);
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != target.info.st_ino) {
    close(fd);
    giveModeBack();
    return finish(outcome, SaveResult::kFailed, FileError::kGeneral);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  bool reserved = false;
  if (!reserveRoom(fd, writer.textBytes(), reserved)) {
    FileError error = systemError();
    close(fd);
    giveModeBack();
    return finish(outcome, SaveResult::kFailed, error);
  }
  OpenedFile adopted = adoptDescriptor(fd, nullptr);
  if (!adopted) {
    giveModeBack();
    return finish(outcome, SaveResult::kFailed, adopted.error);
  }
  std::strcpy(inPlaceFile, target.path);
  std::strcpy(inPlaceBackup, backup);
  inPlaceActive = true;
  FileResult written = checked(ftruncate(fd, 0) == 0);
  if (written) written = writer.writeText(adopted.handle);
  if (written) written = checked(syncFile(fd));
  FileResult closed = closeFile(adopted.handle);
  if (written) written = closed;
  inPlaceActive = false;
  giveModeBack();
  if (!written) return finish(outcome, SaveResult::kPartial, written.error);
  finish(outcome, SaveResult::kSaved);
}

enum class Replaced { kDone, kFailed, kInPlace };

// Writes the text to a new file beside target and renames it onto target.
// kInPlace where that would lose something or the rename is refused.
Replaced replace(const Target& target, TextWriter& writer, SaveOutcome& outcome) {
  char directory[kPathSize];
  directoryOf(target.path, directory);
  char name[kPathSize];
  bool unnamed = false;
  int fd = makeNewFile(directory, name, unnamed);
  if (fd < 0) {
    if (refused(errno)) return Replaced::kInPlace;
    finish(outcome, SaveResult::kFailed, systemError());
    return Replaced::kFailed;
  }
  OpenedFile opened = adoptDescriptor(fd, unnamed ? nullptr : name);
  if (!opened) {
    if (!unnamed) unlink(name);
    finish(outcome, SaveResult::kFailed, opened.error);
    return Replaced::kFailed;
  }
  int handle = opened.handle;
  auto drop = [&] { abandonSave(handle); };
  // Owner and group first (giving them takes set-id bits away), then the
  // mode, then the attributes (an ACL among them fits itself to the mode).
  struct stat made;
  const struct stat& old = target.info;
  bool kept = fstat(fd, &made) == 0;
  if (kept && (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
    kept = fchown(fd, old.st_uid, old.st_gid) == 0;
  if (kept) kept = fchmod(fd, old.st_mode & 07777) == 0;
  if (kept) kept = copyAttributes(target.path, fd);
  if (!kept) {
    drop();
    return Replaced::kInPlace;
  }
  bool reserved = false;
  FileResult written = checked(reserveRoom(fd, writer.textBytes(), reserved));
  if (written) written = writer.writeText(handle);
  if (written) written = checked(syncFile(fd));
  if (written && unnamed) {
    written = checked(nameNewFile(fd, directory, name));
    if (written) markUnfinished(handle, name);
  }
  if (!written) {
    drop();
    finish(outcome, SaveResult::kFailed, written.error);
    return Replaced::kFailed;
  }
  // From here on a signal leaves the name to the next cleaning rather
  // than remove what the rename may already have put in the file's place.
  markFinished(handle);
  if (rename(name, target.path) != 0) {
    unlink(name);
    closeFile(handle);
    return Replaced::kInPlace;
  }
  // The lock goes with the close; the file has its final name by now.
  closeFile(handle);
  syncDirectory(target.path);
  finish(outcome, SaveResult::kSaved);
  return Replaced::kDone;
}

// Why a replacing save would lose something: other hard links (keepLinks),
// an owner or group this process cannot give, a directory it may not write.
bool mustWriteInPlace(const Target& target, bool keepLinks) {
  if (keepLinks) return true;
  char directory[kPathSize];
  directoryOf(target.path, directory);
  if (faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) != 0) return true;
  if (geteuid() == 0) return false;
  if (target.info.st_uid != geteuid()) return true;
  if (target.info.st_gid == getegid()) return false;
  gid_t groups[256];
  int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] == target.info.st_gid) return false;
  return true;
}

// A name that led to nothing: the text becomes a new file under it, made in
// full beside it and then renamed there, so that no part of it is ever
// seen under the name.
void saveNewFile(const char* path, TextWriter& writer, uint16_t mode, const SaveAllowance& allowed,
                 SaveOutcome& outcome) {
  char directory[kPathSize];
  directoryOf(path, directory);
  char name[kPathSize];
  bool unnamed = false;
  int fd = makeNewFile(directory, name, unnamed);
  if (fd < 0) {
    FileError error = systemError();
    if (error == FileError::kAccessDenied && allowed.overrideAccess) {
      // Nothing there whose permission could be changed.
      struct stat info;
      FileError statError = stat(path, &info) != 0 ? systemError() : FileError::kAccessDenied;
      return finish(outcome, SaveResult::kCannotChangeAccess, statError);
    }
    return finish(outcome,
                  error == FileError::kAccessDenied ? SaveResult::kAccessDenied : SaveResult::kFailed, error);
  }
  OpenedFile opened = adoptDescriptor(fd, unnamed ? nullptr : name);
  if (!opened) {
    if (!unnamed) unlink(name);
    return finish(outcome, SaveResult::kFailed, opened.error);
  }
  int handle = opened.handle;
  mode_t permissions = (mode & kModeWritable) ? 0666 : 0444;
  if (mode & kOwnerOnly) permissions &= 0600;
  mode_t mask = umask(0);
  umask(mask);
  FileResult written = checked(fchmod(fd, permissions & ~mask) == 0);
  if (written) written = writer.writeText(handle);
  if (written) written = checked(syncFile(fd));
  if (written && unnamed) {
    written = checked(nameNewFile(fd, directory, name));
    if (written) markUnfinished(handle, name);
  }
  if (written) {
    markFinished(handle);
    written = checked(rename(name, path) == 0);
    if (!written) unlink(name);
  }
  if (!written) {
    abandonSave(handle);
    return finish(outcome, SaveResult::kFailed, written.error);
  }
  closeFile(handle);
  syncDirectory(path);
  finish(outcome, SaveResult::kSaved);
}

}  // namespace

void recordName(const char* path, NameRecord& record) {
  struct stat name;
  struct stat file;
  if (path == nullptr || lstat(path, &name) != 0) return fill(record, nullptr, nullptr);
  fill(record, &name, stat(path, &file) == 0 ? &file : nullptr);
}

BackupName backupName(const char* path, char* backup) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash == nullptr ? path : slash + 1;
  const char* dot = std::strrchr(base, '.');
  if (dot != nullptr && dot != base && std::strcmp(dot + 1, "BAK") == 0) return BackupName::kIsABackup;
  std::size_t length = std::strlen(path);
  char directory[kPathSize];
  directoryOf(path, directory);
  long limit = pathconf(directory, _PC_NAME_MAX);
  if (limit <= 0) limit = kNameSize - 1;
  if (std::strlen(base) + sizeof kBackupSuffix - 1 > static_cast<std::size_t>(limit) ||
      length + sizeof kBackupSuffix > kPathSize) {
    return BackupName::kTooLong;
  }
  std::memcpy(backup, path, length);
  std::memcpy(backup + length, kBackupSuffix, sizeof kBackupSuffix);
  return BackupName::kMade;
}

void removeStaleTemporaries(const char* path) {
  if (path == nullptr || std::strlen(path) >= kPathSize) return;
  char directory[kPathSize];
  directoryOf(path, directory);
  int dirFd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  uid_t self = geteuid();
  while (struct dirent* entry = readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    struct stat info;
    if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != self) continue;
    int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    struct stat opened;
    bool unlocked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
    bool same = fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev;
    close(fd);
    if (unlocked && same) unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
}

const char* savingInPlace() { return inPlaceActive ? inPlaceFile : nullptr; }
const char* backupOfSaveInPlace() { return inPlaceActive ? inPlaceBackup : nullptr; }

void saveSafely(const char* path, TextWriter& writer, uint16_t mode, const SaveAllowance& allowed,
                const NameRecord* read, const char* backUpOwn, SaveOutcome& outcome) {
  outcome = SaveOutcome{};
  if (path == nullptr || std::strlen(path) >= kPathSize)
    return finish(outcome, SaveResult::kFailed, FileError::kPathNotFound);
  // The name as it is, before anything under it is followed.
  struct stat name;
  bool named = lstat(path, &name) == 0;
  if (!named && errno != ENOENT) return finish(outcome, SaveResult::kFailed, systemError());
  if (read != nullptr && read->known && !allowed.nameChanged) {
    bool sameName =
        named && read->exists &&
        read->name == FileIdentity{static_cast<uint64_t>(name.st_dev), static_cast<uint64_t>(name.st_ino)} &&
        read->link == S_ISLNK(name.st_mode);
    if (named && S_ISLNK(name.st_mode) && !sameName) {
      ssize_t length = readlink(path, outcome.linkTarget, sizeof outcome.linkTarget - 1);
      outcome.linkTarget[length > 0 ? length : 0] = 0;
      return finish(outcome, SaveResult::kNowALink);
    }
    if (read->exists) {
      struct stat file;
      if (!named || stat(path, &file) != 0) return finish(outcome, SaveResult::kDeleted);
      if (!sameName || !(read->file == FileIdentity{static_cast<uint64_t>(file.st_dev),
                                                    static_cast<uint64_t>(file.st_ino)})) {
        return finish(outcome, SaveResult::kNowADifferentFile);
      }
      FileTime now{file.st_mtim.tv_sec, static_cast<int32_t>(file.st_mtim.tv_nsec), file.st_size};
      if (read->timed && !(now == read->time)) return finish(outcome, SaveResult::kForeignChange);
    }
  }
  removeStaleTemporaries(path);
  Target target;
  // Under a Save As the window's own file is backed up too; the copy is
  // a courtesy, the save does not depend on it.
  if (backUpOwn != nullptr && std::strcmp(backUpOwn, path) != 0) {
    char ownBackup[kPathSize];
    struct stat own;
    if (backupName(backUpOwn, ownBackup) == BackupName::kMade && stat(backUpOwn, &own) == 0 &&
        S_ISREG(own.st_mode) && !(named && own.st_dev == name.st_dev && own.st_ino == name.st_ino)) {
      (void)copyFile(backUpOwn, ownBackup, false);
    }
  }
  if (!named) {
    saveNewFile(path, writer, mode, allowed, outcome);
  } else {
    if (S_ISLNK(name.st_mode)) {
      if (realpath(path, target.path) == nullptr) return finish(outcome, SaveResult::kFailed, systemError());
    } else {
      std::strcpy(target.path, path);
    }
    if (stat(target.path, &target.info) != 0) return finish(outcome, SaveResult::kFailed, systemError());
    if (!S_ISREG(target.info.st_mode)) return finish(outcome, SaveResult::kNotAFile, FileError::kNotAFile);
    bool denied = faccessat(AT_FDCWD, target.path, W_OK, AT_EACCESS) != 0;
    if (denied && !refused(errno)) return finish(outcome, SaveResult::kFailed, systemError());
    if (denied && !allowed.overrideAccess)
      return finish(outcome, SaveResult::kAccessDenied, FileError::kAccessDenied);
    removeStaleTemporaries(target.path);
    // The backup, beside the name the user knows. A backup that is a hard
    // link of the file (left by a replacing save that then failed) is the
    // old text itself, and none of the file's other links.
    char backup[kPathSize] = "";
    BackupName backupNamed = backupName(path, backup);
    if (backupNamed != BackupName::kMade) backup[0] = 0;
    bool backupWanted = !allowed.withoutBackup && !allowed.backupHolds;
    struct stat old;
    bool backupIsFile = backupNamed == BackupName::kMade && lstat(backup, &old) == 0 &&
                        old.st_dev == target.info.st_dev && old.st_ino == target.info.st_ino;
    nlink_t otherLinks = target.info.st_nlink - 1 - (backupIsFile ? 1 : 0);
    bool inPlace = mustWriteInPlace(target, otherLinks > 0 && !allowed.breakLinks);
    bool backedUp = false;  // a complete backup holds the old text
    if (backupNamed == BackupName::kTooLong && backupWanted) outcome.backupNameTooLong = true;
    if (backupNamed == BackupName::kMade && backupWanted) {
      if (!backupIsFile || inPlace) {
        // A write in place would write through such a link as well.
        if (backupIsFile) unlink(backup);
        FileResult made = backUp(target.path, backup, !inPlace);
        if (!made) return finish(outcome, SaveResult::kNoBackup, made.error);
      }
      backedUp = true;
    }
    bool asLink = backedUp && !inPlace;
    if (!inPlace) {
      Replaced replaced = replace(target, writer, outcome);
      if (replaced == Replaced::kFailed) return;
      if (replaced == Replaced::kInPlace) {
        inPlace = true;
        // A backup that is the old file itself would be written over.
        if (asLink) unlink(backup);
        if (asLink) {
          FileResult copied = copyFile(target.path, backup, false);
          if (!copied) return finish(outcome, SaveResult::kNoBackup, copied.error);
        }
      }
    }
    if (inPlace) {
      // Other hard links are kept by a write in place; one without any
      // copy of the old text the user is asked about first.
      if (otherLinks > 0 && !backedUp && !allowed.backupHolds && !allowed.withoutBackup &&
          !allowed.breakLinks && !roomReserved(target.path, writer.textBytes())) {
        return finish(outcome, SaveResult::kHasLinks, FileError::kHasLinks);
      }
      writeInPlace(target, writer, backup, allowed.overrideAccess, outcome);
    }
  }
  if (outcome.result == SaveResult::kSaved) recordName(path, outcome.written);
}
