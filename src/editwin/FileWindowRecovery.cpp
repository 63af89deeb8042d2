// The file window's side of recovery: a journal a dead run left of the
// window's file is offered when the file is opened.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "dialogs/YesNoCancelBox.h"
#include "editwin/FileWindow.h"
#include "editwin/Recovery.h"
#include "files/FileIdentity.h"
#include "files/FileServices.h"
#include "files/Paths.h"
#include "journal/JournalReplay.h"
#include "windows/StatusLine.h"

namespace {

// Paths in the questions are shortened to this many columns, so a deep directory cannot make the
// box too wide.
constexpr int kQuestionNameWidth = 30;
constexpr std::size_t kRecoverTextSize = 512;

// The file at path is the journal's base: the same file, unchanged.
bool isBase(const char* path, const journal::Header& base) {
  // Device and inode say it is the same file, and size and time to the nanosecond say it was not
  // written since. A file replaced by another fails the first test, one changed in place the
  // second. A lookup that fails counts as not the base.
  FileIdentity identity;
  FileStatus status;
  return fileIdentity(path, identity) && identity.device == base.device && identity.number == base.inode &&
         pathStatus(path, status) && status.time.size == base.size && status.time.seconds == base.seconds &&
         status.time.nanoseconds == base.nanoseconds;
}

// The texts hold the same lines with the same ends.
bool sameText(const LineBuffer& a, const LineBuffer& b) {
  const Line* x = a.first;
  const Line* y = b.first;
  // The loop ends with the shorter text, so the return below checks that both ran out together.
  // Two empty buffers count as the same.
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    uint32_t length = lineLength(x);
    // The lengths are compared first, so memcmp never reads past the shorter line.
    if (length != lineLength(y) || lineEndOf(x) != lineEndOf(y) || std::memcmp(x->text, y->text, length) != 0)
      return false;
  }
  return x == nullptr && y == nullptr;
}

bool newerThan(const char* copy, const char* file) {
  FileStatus copyStatus;
  FileStatus fileStatus;
  // A copy that cannot be looked up is never newer, while a file that cannot be looked up makes an
  // existing copy newer.
  if (!pathStatus(copy, copyStatus)) return false;
  if (!pathStatus(file, fileStatus)) return true;
  // Nanoseconds count only when the seconds are equal: a copy at 100 s 5 ns is newer than a file
  // at 100 s 3 ns, and equal times are not newer.
  return copyStatus.time.seconds > fileStatus.time.seconds ||
         (copyStatus.time.seconds == fileStatus.time.seconds &&
          copyStatus.time.nanoseconds > fileStatus.time.nanoseconds);
}

bool replaysTo(const JournalInfo& info, const char* basePath, const LineBuffer& text);

// The journals of the file being asked about: one question is open at a
// time, each answer asking the next.
LeftJournals offered;

void removeJournal(const char* name) {
  int directory = openJournalDirectory();
  if (directory < 0) return;
  unlinkat(directory, name, 0);
  ::close(directory);
}

}  // namespace

// Compares only what the window keeps in memory, without asking the disk, which is why
// recoverChosen also calls isBase. A journal that carries its own base never matches here.
bool FileWindow::holdsBase(const journal::Header& base) const {
  return !base.baseIncluded && origin == kOriginFile && nameRead.file.device == base.device &&
         nameRead.file.number == base.inode && time.size == base.size && time.seconds == base.seconds &&
         time.nanoseconds == base.nanoseconds && baseHash == base.hash;
}

void FileWindow::offerRecovery() {
  if (viewOnly) return;
  int directory = openJournalDirectory();
  if (directory < 0) return;
  LeftJournals& left = offered;
  // findLeftJournals adds to what the list holds, so the last file's journals must go first.
  left = LeftJournals();
  findLeftJournals(directory, fileName, left);
  ::close(directory);
  if (left.live) {
    // tellWhenIdle keeps only the pointer and the text is shown at a later idle pass, so the
    // buffer must outlive this call.
    static char message[kRecoverTextSize];
    char shortName[shortPathSize(kQuestionNameWidth)];
    shortenPath(shortName, fileName, kQuestionNameWidth, sizeof shortName);
    std::snprintf(message, sizeof message, kEditedElsewhere, shortName, left.livePid);
    tellWhenIdle(message);
  }
  // A running program's journal does not stop the dead ones from being offered, so both the
  // message and the question can come from one open.
  if (left.count > 0) {
    askRecovery(0);
    return;
  }
  // Without a journal, a newer emergency copy is told of.
  char copy[kWindowFileNameSize + 2];
  // snprintf returns the length it wanted to write. A result that reaches the buffer size means a
  // cut name, which could be another file's, so nothing is asked.
  if (std::snprintf(copy, sizeof copy, "%s.%s", fileName, kEmergencyExtension) >=
          static_cast<int>(sizeof copy) ||
      !newerThan(copy, fileName))
    return;
  char shortCopy[shortPathSize(kQuestionNameWidth)];
  shortenPath(shortCopy, copy, kQuestionNameWidth, sizeof shortCopy);
  char question[kRecoverTextSize];
  std::snprintf(question, sizeof question, kOpenCopyQuestion, shortCopy);
  // The posted event carries a pointer to this name and is handled after the function has
  // returned, so a local array would be gone by then.
  static char copyName[kWindowFileNameSize + 2];
  std::snprintf(copyName, sizeof copyName, "%s", copy);
  askQuestion(question, {self, [](Answer answer) {
                           if (answer == Answer::kYes) postOrDrop(evOpenFile, 0, copyName);
                         }});
}

// Starts at position, passes over journals that need no question and asks about the first that
// does. The answer No calls this again with the next position, so the list is worked through
// newest first.
void FileWindow::askRecovery(int position) {
  const LeftJournals& left = offered;
  int at = position;
  for (; at < left.count; ++at) {
    const JournalInfo& info = left.dead[at];
    // A fresh scan for each journal, since scanJournal adds to the step count it is given.
    JournalScan scan;
    int directory = openJournalDirectory();
    bool read = directory >= 0 && scanJournal(directory, info.name, scan);
    if (directory >= 0) ::close(directory);
    // A journal that cannot be read is passed over but stays on the disk.
    if (!read) continue;
    // A journal of no change, or one whose text the file now holds (a
    // kill after a save, before the new journal began), is done with.
    char backup[kPathSize];
    // Say text A was edited to B and saved, which kept A as the backup, and the run was killed
    // before its new journal began. The backup is then the journal's base, and replaying over it
    // gives B, the text of this window. The replay comes last because it loads and compares a
    // whole text, which the cheaper tests before it mostly avoid.
    bool saved = !info.header.baseIncluded && !holdsBase(info.header) &&
                 backupName(fileName, backup) == BackupName::kMade && isBase(backup, info.header) &&
                 replaysTo(info, backup, *this);
    // No committed step proves the journal empty only if its end is intact. A damaged one is still
    // asked about.
    if ((scan.steps == 0 && !scan.damaged) || saved) {
      removeJournal(info.name);
      continue;
    }
    break;
  }
  if (at >= left.count) return;
  const JournalInfo& info = left.dead[at];
  JournalScan scan;
  int directory = openJournalDirectory();
  if (directory < 0) return;
  scanJournal(directory, info.name, scan);
  ::close(directory);

  char shortName[shortPathSize(kQuestionNameWidth)];
  shortenPath(shortName, fileName, kQuestionNameWidth, sizeof shortName);
  char when[32];
  journalTimeText(info, when, sizeof when);
  char question[kRecoverTextSize];
  int used = std::snprintf(question, sizeof question, kRecoverQuestion, shortName, when);
  // The notes are appended only while used is the true end of the text. With 100 characters
  // written, the note starts at offset 100 and has 412 bytes left.
  if (scan.damaged && used > 0 && static_cast<std::size_t>(used) < sizeof question)
    used += std::snprintf(question + used, sizeof question - static_cast<std::size_t>(used), "%s",
                          kDamagedEndNote);
  char copy[kWindowFileNameSize + 2];
  // Here it is enough that the copy exists, whereas offerRecovery asks about it only when it is
  // newer than the file.
  if (std::snprintf(copy, sizeof copy, "%s.%s", fileName, kEmergencyExtension) <
          static_cast<int>(sizeof copy) &&
      access(copy, F_OK) == 0 && used > 0 && static_cast<std::size_t>(used) < sizeof question) {
    char shortCopy[shortPathSize(kQuestionNameWidth)];
    shortenPath(shortCopy, copy, kQuestionNameWidth, sizeof shortCopy);
    std::snprintf(question + used, sizeof question - static_cast<std::size_t>(used), kCopyTooNote, shortCopy);
  }
  // The answer holds an index, not the journal, so offered must still be the same list when it
  // comes.
  askQuestion(question, {self, [this, at](Answer answer) {
                           const JournalInfo& chosen = offered.dead[at];
                           if (answer == Answer::kNo) {
                             int aside = openJournalDirectory();
                             if (aside >= 0) {
                               setJournalAside(aside, chosen.name);
                               ::close(aside);
                             }
                             askRecovery(at + 1);
                             return;
                           }
                           // Cancel leaves the journal in place and asks about no other. Yes
                           // recovers this one and also ends the questions.
                           if (answer != Answer::kYes) return;
                           recoverChosen(chosen);
                         }});
}

namespace {

// Whether the journal, replayed over the file at basePath, gives text.
bool replaysTo(const JournalInfo& info, const char* basePath, const LineBuffer& text) {
  int directory = openJournalDirectory();
  if (directory < 0) return false;
  // O_NOFOLLOW refuses a symbolic link under the journal's name. The descriptor stays good after
  // the directory is closed.
  int fd = openat(directory, info.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ::close(directory);
  if (fd < 0) return false;
  FileBuffer scratch;
  UndoHistory history;
  uint16_t mode = 0;
  FileTime time;
  journal::Header header;
  JournalReplay replay(fd);
  // The journal is read front to back: header, then base, then steps. The base file is loaded
  // before readBase so that the steps meet the text they were made on.
  bool same = replay.readHeader(header) && scratch.load(basePath, mode, time) == ReadResult::kOk &&
              replay.readBase(scratch);
  if (same) {
    scratch.history = &history;
    replay.replaySteps(scratch, &history);
    // history is destroyed before scratch, being declared after it, so the buffer must let go of
    // it first.
    scratch.history = nullptr;
    // A replay cut short by lack of memory counts as different, or askRecovery could remove a
    // journal on a half-made text.
    same = !replay.ranOutOfMemory() && sameText(scratch, text);
  }
  ::close(fd);
  return same;
}

}  // namespace

// Replays into this window only if both its text and the file on the disk are still the journal's
// base. Otherwise the steps go to a new window and this one keeps its text.
void FileWindow::recoverChosen(const JournalInfo& info) {
  const journal::Header& base = info.header;
  if (holdsBase(base) && isBase(fileName, base)) {
    if (!recoverFrom(info, true, nullptr)) postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  // The file changed since the journal began: the recovered text gets a
  // window of its own, from the base the journal holds or the file it was,
  // which a save keeps as the backup.
  static char backup[kPathSize];
  // Stays null when the journal holds its own base, which tells recoverFrom to load no file.
  const char* basePath = nullptr;
  if (!base.baseIncluded) {
    if (isBase(fileName, base)) {
      basePath = fileName;
    } else if (backupName(fileName, backup) == BackupName::kMade && isBase(backup, base)) {
      basePath = backup;
    } else {
      // Without the text the steps were made on they cannot be replayed, so the journal is set
      // aside and not deleted.
      int directory = openJournalDirectory();
      if (directory >= 0) {
        setJournalAside(directory, info.name);
        ::close(directory);
      }
      postOrDrop(evError, 0, kCannotRecover);
      return;
    }
  }
  FileWindow* window = new (std::nothrow) FileWindow;
  if (window == nullptr) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  char name[kWindowFileNameSize];
  // The suffix takes 13 bytes with its terminating zero, so a long path is cut to leave room and
  // the suffix stays whole.
  std::size_t room = sizeof name - sizeof kRecoveredSuffix;
  std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(room), fileName, kRecoveredSuffix);
  window->origin = kOriginUntitled;
  if (!window->openWithName(name)) {
    delete window;
    return;
  }
  if (!window->recoverFrom(info, false, basePath)) postOrDrop(evError, 0, kOutOfMemory);
}

bool FileWindow::recoverFrom(const JournalInfo& info, bool asIs, const char* basePath) {
  int directory = openJournalDirectory();
  if (directory < 0) return false;
  int fd = openat(directory, info.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::close(directory);
    return false;
  }
  JournalReplay replay(fd);
  journal::Header header;
  bool read = replay.readHeader(header);
  if (read && !asIs) {
    // The base first, unrecorded; then the window's own journal begins
    // from it and takes every step as it is made again.
    journal.discard();
    UndoHistory* kept = history;
    history = nullptr;
    clear();
    uint16_t baseMode = 0;
    FileTime baseTime;
    if (basePath != nullptr) read = load(basePath, baseMode, baseTime) == ReadResult::kOk;
    read = read && replay.readBase(*this);
    if (header.baseIncluded) {
      charSet = header.charSet;
      textLineEnd = header.lineEnd;
    }
    // An empty base leaves no line at all, and the text needs at least one before the steps are
    // replayed.
    if (read && first == nullptr) read = appendString("") != nullptr;
    // Put back before the replay so that the recovered steps can be undone, and also when reading
    // the base failed.
    history = kept;
    undoHistory.clear();
    undoHistory.markSaved();
    if (read) startJournal(false, journal::Origin::kUntitled);
  } else if (read) {
    // The window already holds the base, but readBase must still come before replaySteps.
    read = replay.readBase(*this);
  }
  if (read) {
    replay.replaySteps(*this, history, &journal);
    // The steps are committed here before the old journal is unlinked below, so a kill in between
    // leaves both journals and not neither.
    journal.commit();
    read = !replay.ranOutOfMemory();
  }
  ::close(fd);
  // The steps are in this window's journal now (or, without memory, the
  // old journal stays for another try).
  if (read) unlinkat(directory, info.name, 0);
  ::close(directory);
  // Done on failure too, since the text may already have been cleared or partly replayed.
  modified = 1;
  redraw();
  showCursor();
  return read;
}
