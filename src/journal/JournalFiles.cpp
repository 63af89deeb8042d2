/*
 * Lists journals in an open directory, tells whether each is still being written, and renames
 * those set aside. A listing filters names by suffix, then readJournalInfo opens the file, checks
 * its type and owner and has JournalReplay decode the header. Names are resolved against the
 * directory descriptor, not the working directory.
 */
#include "journal/JournalFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "journal/JournalReplay.h"
#include "journal/StateDirectory.h"

namespace {

constexpr char kJournalSuffix[] = ".journal";
constexpr char kOldSuffix[] = ".journal.old";

bool endsWith(const char* name, const char* suffix) {
  std::size_t length = std::strlen(name);
  std::size_t suffixLength = std::strlen(suffix);
  return length > suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0;
}

}  // namespace

bool journalIsLive(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The probe asks about a write lock without taking one: l_type comes back as F_UNLCK when
  // nothing conflicts, and a failed query counts as not live.
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

bool readJournalInfo(int directory, const char* name, JournalInfo& info) {
  int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
  if (ok) {
    JournalReplay replay(fd);
    ok = replay.readHeader(info.header);
  }
  if (ok) {
    std::snprintf(info.name, sizeof info.name, "%s", name);
    info.live = journalIsLive(fd);
    info.modified = static_cast<int64_t>(status.st_mtim.tv_sec);
  }
  close(fd);
  return ok;
}

void forEachJournal(int directory, bool old, bool (*each)(const JournalInfo& info, void* context),
                    void* context) {
  // closedir also closes the descriptor under the listing, so it gets a copy and the caller's
  // directory stays open.
  int copy = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    close(copy);
    return;
  }
  while (dirent* entry = readdir(listing)) {
    bool isOld = endsWith(entry->d_name, kOldSuffix);
    if (!(isOld ? old : endsWith(entry->d_name, kJournalSuffix))) continue;
    if (std::strlen(entry->d_name) >= sizeof JournalInfo::name) continue;
    JournalInfo info;
    if (readJournalInfo(directory, entry->d_name, info) && !each(info, context)) break;
  }
  closedir(listing);
}

bool setJournalAside(int directory, const char* name) {
  // The longest name has 95 bytes; with .old and the terminator that is 100, within these 104.
  char aside[sizeof JournalInfo::name + 8];
  std::snprintf(aside, sizeof aside, "%s.old", name);
  return renameat(directory, name, directory, aside) == 0;
}
