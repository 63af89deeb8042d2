/*
 * Finds the journals dead runs left, keeps the journals of this run committed, and brings back the
 * clipboard and unnamed texts. The searches all go through forEachJournal with a callback that
 * filters by origin, path and whether the writing run is still alive. Journals found for a file go
 * into a LeftJournals list, from which the file window asks its questions, while the clipboard is
 * restored without one. journalIdlePass is the regular work: it shows a waiting message, then
 * commits each window's journal. A replay always follows the same order: header, base, a new
 * journal, the old steps, commit, and only then the removal of the old file.
 */
#include "editwin/Recovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <new>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "journal/Journal.h"
#include "journal/JournalReplay.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

// Newest first; a full list keeps the newest.
void addNewestFirst(LeftJournals& found, const JournalInfo& info) {
  // With times 9, 7, 3 in the list and a new 5, at stops at 2 and the 3 moves one place down. A
  // journal of equal time goes after the one already there.
  int at = found.count;
  while (at > 0 && found.dead[at - 1].modified < info.modified) --at;
  if (at >= kMaxOffered) return;
  // In a full list the last index is 7, so the shift overwrites the oldest entry. Otherwise it is
  // the free place after the end.
  int last = found.count < kMaxOffered ? found.count : kMaxOffered - 1;
  for (int i = last; i > at; --i) found.dead[i] = found.dead[i - 1];
  found.dead[at] = info;
  if (found.count < kMaxOffered) ++found.count;
}

struct Search {
  const char* path;
  LeftJournals* found;
};

// Returns true for a journal it passes over as well, so that the search goes on to the next one.
bool collect(const JournalInfo& info, void* context) {
  auto* search = static_cast<Search*>(context);
  bool clipboard = info.header.origin == journal::Origin::kClipboard;
  if (search->path == nullptr) {
    if (clipboard) return true;
  } else if (search->path[0] == 0) {
    if (clipboard || info.header.path[0] != 0) return true;
  } else if (std::strcmp(info.header.path, search->path) != 0) {
    return true;
  }
  if (info.live) {
    // Our own journals are held too, by this very run.
    if (Journal::isOwn(info.name)) return true;
    // A live journal is only noted, never listed, since its run still writes it. With several, the
    // pid of the last one met is kept.
    search->found->live = true;
    search->found->livePid = info.header.pid;
    return true;
  }
  addNewestFirst(*search->found, info);
  return true;
}

// The failure is asked for twice because compaction can fail on its own after a commit that went
// well.
void commitWindow(EditWindow* window) {
  window->journal.commit();
  if (window->journal.takeFailure()) showStatusMessage(kNotJournaledMessage);
  // Compaction writes the whole text: it runs to its end, as a save does.
  if (window->journal.needsCompaction() && !window->journal.compact()) {
    if (window->journal.takeFailure()) showStatusMessage(kNotJournaledMessage);
  }
}

}  // namespace

// Adds to found without clearing it, so the caller passes an empty list.
void findLeftJournals(int directory, const char* path, LeftJournals& found) {
  Search search{path, &found};
  forEachJournal(directory, false, collect, &search);
}

bool scanJournal(int directory, const char* name, JournalScan& scan) {
  int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  journal::RecordReader reader(fd);
  journal::Record record;
  bool read = reader.begin();
  uint64_t pending = 0;
  while (read && reader.next(record)) {
    // Steps count only once committed. Records of step 1, its commit and then step 2 at the end of
    // the file give one step and one pending record, which reads as damaged. A commit of step 0
    // clears what is pending without being counted.
    if (record.type == journal::RecordType::kCommit) {
      if (record.step > 0) ++scan.steps;
      pending = 0;
    } else if (record.step > 0) {
      ++pending;
    }
  }
  scan.damaged = reader.damaged() || pending > 0;
  close(fd);
  return read;
}

void journalTimeText(const JournalInfo& info, char* text, std::size_t size) {
  std::time_t when = static_cast<std::time_t>(info.modified);
  std::tm local;
  // strftime leaves the buffer's contents undefined when it returns 0, so the text is made empty.
  // The full form needs 17 bytes with its terminating zero.
  if (localtime_r(&when, &local) == nullptr || std::strftime(text, size, "%Y-%m-%d %H:%M", &local) == 0) {
    if (size > 0) text[0] = 0;
  }
}

namespace {

const char* toldWhenIdle = nullptr;
int passesBeforeTelling = 0;

}  // namespace

void tellWhenIdle(const char* message, int passesFirst) {
  // There is one place for a message: a second one set before the first is shown replaces it.
  toldWhenIdle = message;
  passesBeforeTelling = passesFirst;
}

void journalIdlePass() {
  // With passesFirst 0 the message shows at the next pass, with 2 at the third. The count moves
  // only while a message waits.
  if (toldWhenIdle != nullptr && passesBeforeTelling-- <= 0) {
    showStatusMessage(toldWhenIdle);
    toldWhenIdle = nullptr;
  }
  for (EditWindow* window = windowRing.editWindowList; window != nullptr; window = window->nextEditWindow)
    commitWindow(window);
  // A hidden clipboard is in no list.
  if (ClipboardWindow* clipboard = clipboardWindow(); clipboard != nullptr && !clipboard->isLinked())
    commitWindow(clipboard);
}

void restoreClipboard() {
  ClipboardWindow* clipboard = clipboardWindow();
  if (clipboard == nullptr) return;
  int directory = openJournalDirectory();
  if (directory >= 0) {
    // The newest the dead runs left; the others go.
    struct Found {
      JournalInfo newest;
      bool any = false;
      char older[kMaxOffered][sizeof JournalInfo::name];
      int olderCount = 0;
    };
    static Found found;
    // The static keeps the last call's results, so it is emptied before the search.
    found = Found();
    forEachJournal(
        directory, false,
        [](const JournalInfo& info, void* context) {
          auto* f = static_cast<Found*>(context);
          if (info.header.origin != journal::Origin::kClipboard || info.live) return true;
          // The older of the two goes to the removal list before newest is overwritten below.
          // Times 3, 8, 5 leave 8 as newest, with 3 and then 5 to be removed.
          if (f->any && f->olderCount < kMaxOffered) {
            const JournalInfo& older = info.modified > f->newest.modified ? f->newest : info;
            std::memcpy(f->older[f->olderCount++], older.name, sizeof older.name);
          }
          if (!f->any || info.modified > f->newest.modified) f->newest = info;
          f->any = true;
          return true;
        },
        &found);
    if (found.any) {
      int fd = openat(directory, found.newest.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        JournalReplay replay(fd);
        journal::Header header;
        // Without its history the clipboard records neither the clearing nor the base as steps to
        // undo. It is put back before the replay, whose steps are recorded.
        UndoHistory* kept = clipboard->history;
        clipboard->history = nullptr;
        clipboard->clear();
        if (replay.readHeader(header) && replay.readBase(*clipboard)) {
          clipboard->charSet = header.charSet;
          clipboard->textLineEnd = header.lineEnd;
          clipboard->history = kept;
          journal::Header base;
          base.origin = journal::Origin::kClipboard;
          base.baseIncluded = true;
          // The new journal must begin at the base, before the replay, so that it takes each
          // replayed step.
          clipboard->beginJournal(base);
          replay.replaySteps(*clipboard, clipboard->history, &clipboard->journal);
          clipboard->journal.commit();
        }
        // Needed when the header or base could not be read and the assignment above was not
        // reached.
        clipboard->history = kept;
        close(fd);
        unlinkat(directory, found.newest.name, 0);
      }
      for (int i = 0; i < found.olderCount; ++i) unlinkat(directory, found.older[i], 0);
    }
    close(directory);
  }
  // Also reached with no directory, no old journal or one that could not be read. After a replay
  // that began a journal, a second one must not be started.
  if (!clipboard->journal.isWriting()) {
    journal::Header base;
    base.origin = journal::Origin::kClipboard;
    base.baseIncluded = true;
    clipboard->beginJournal(base);
  }
}

int countRecoverable() {
  int directory = openJournalDirectory();
  if (directory < 0) return 0;
  int count = 0;
  forEachJournal(
      directory, false,
      [](const JournalInfo& info, void* context) {
        if (!info.live && info.header.origin != journal::Origin::kClipboard) ++*static_cast<int*>(context);
        return true;
      },
      &count);
  close(directory);
  return count;
}

void listRecoverable(std::FILE* out) {
  int directory = openJournalDirectory();
  if (directory < 0) return;
  forEachJournal(
      directory, false,
      [](const JournalInfo& info, void* context) {
        if (info.live || info.header.origin == journal::Origin::kClipboard) return true;
        char when[32];
        journalTimeText(info, when, sizeof when);
        std::fprintf(static_cast<std::FILE*>(context), "  %s  %s (%s, pid %u)\n", when,
                     info.header.path[0] != 0 ? info.header.path : kUnnamedText, info.header.host,
                     info.header.pid);
        return true;
      },
      out);
  close(directory);
}

void openRecoverable() {
  int directory = openJournalDirectory();
  if (directory < 0) return;
  // Files open with their questions; each text without a name is one
  // window of its own that asks.
  static LeftJournals all;
  all = LeftJournals();
  findLeftJournals(directory, nullptr, all);
  close(directory);
  for (int i = 0; i < all.count; ++i) {
    const JournalInfo& info = all.dead[i];
    if (info.header.path[0] != 0) {
      // The event points into the static list, so the path is still there when the event is
      // handled after this call.
      postOrDrop(evOpenFile, 0, info.header.path);
      continue;
    }
    FileWindow* window = new (std::nothrow) FileWindow;
    if (window == nullptr) {
      postOrDrop(evError, 0, kOutOfMemory);
      return;
    }
    window->origin = kOriginUntitled;
    char name[kWindowFileNameSize];
    std::snprintf(name, sizeof name, "%s%s", kUntitledName, kRecoveredSuffix);
    // An unnamed text has no file to load, so the null path leaves the base to come from the
    // journal itself. On success recoverFrom removes the old journal.
    if (!window->openWithName(name) || !window->recoverFrom(info, false, nullptr)) {
      postOrDrop(evError, 0, kOutOfMemory);
    }
  }
}
