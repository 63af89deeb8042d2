#include "journal/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/Progress.h"
#include "journal/JournalFiles.h"
#include "journal/JournalSync.h"
#include "journal/StateDirectory.h"
#include "text/ByteHash.h"
#include "text/LineBuffer.h"
#include "text/UndoHistory.h"

using journal::RecordType;

namespace {

// Records wait for the commit up to this many bytes, then go out at once.
constexpr std::size_t kFlushFrom = 1 << 20;
// Base records hold lines up to this many bytes (a longer line is a record
// of its own).
constexpr std::size_t kBaseRecordBytes = 1 << 16;
constexpr uint64_t kDefaultSlack = uint64_t{64} << 20;
// The journal is held against its text again after this much more.
constexpr uint64_t kCheckEvery = uint64_t{4} << 20;
constexpr int kMaxNumber = 1000;

char directoryOverride[journal::kJournalPathSize] = {};
Journal* firstJournal = nullptr;
uint64_t compactionSlack = kDefaultSlack;

bool writeAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

// An open file description lock on the whole file, for the writer's life.
bool lockWhole(int fd) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

uint8_t endBefore(const Line* line) {
  return line->prev != nullptr ? static_cast<uint8_t>(lineEndOf(line->prev)) : journal::kNoLineBefore;
}

}  // namespace

int openJournalDirectory() {
  if (directoryOverride[0] != 0) return open(directoryOverride, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  char path[journal::kJournalPathSize];
  return openStateDirectory(path, sizeof path);
}

void Journal::setDirectory(const char* path) {
  std::snprintf(directoryOverride, sizeof directoryOverride, "%s", path != nullptr ? path : "");
}

void Journal::setCompactionSlack(uint64_t bytes) { compactionSlack = bytes; }

Journal::Journal() {
  nextJournal = firstJournal;
  if (firstJournal != nullptr) firstJournal->previousJournal = this;
  firstJournal = this;
}

Journal::~Journal() {
  detach();
  closeFile(false);
  if (previousJournal != nullptr) previousJournal->nextJournal = nextJournal;
  if (nextJournal != nullptr) nextJournal->previousJournal = previousJournal;
  if (firstJournal == this) firstJournal = nextJournal;
}

bool Journal::isOwn(const char* file) {
  for (const Journal* journal = firstJournal; journal != nullptr; journal = journal->nextJournal) {
    if (journal->fd >= 0 && std::strcmp(journal->name, file) == 0) return true;
  }
  return false;
}

void Journal::attach(LineBuffer& buffer, UndoHistory* undo, uint32_t number) {
  text = &buffer;
  history = undo;
  window = number;
  text->listener = this;
}

void Journal::detach() {
  if (text != nullptr && text->listener == this) text->listener = nullptr;
  text = nullptr;
}

void Journal::setBase(const journal::Header& base) {
  closeFile(true);
  numberedLine = nullptr;
  header = base;
  header.pid = static_cast<uint32_t>(getpid());
  header.window = window;
  header.created = static_cast<int64_t>(std::time(nullptr));
  if (gethostname(header.host, sizeof header.host - 1) != 0) header.host[0] = 0;
  header.host[sizeof header.host - 1] = 0;
  hasBase = text != nullptr;
  failed = false;
  step = 1;
  stepDirty = false;
  watchedCount = 0;
  compactionDue = false;
  written = checkedAt = 0;
  if (text == nullptr) return;
  charSet = text->charSet;
  textLineEnd = text->textLineEnd;
  header.charSet = charSet;
  header.lineEnd = textLineEnd;
  lastState = history != nullptr ? history->currentState() : 0;
  historyClears = history != nullptr ? history->clears() : 0;
  // An empty text is written as its base with the first change; any other
  // base that no file holds is written now, while it is still the base.
  emptyBase = text->first == nullptr || (text->first == text->last && lineLength(text->first) == 0);
  emptyBaseLines = text->first != nullptr ? 1 : 0;
  if (header.baseIncluded && !emptyBase) {
    ready();
    flush();
  }
}

void Journal::discard() {
  closeFile(true);
  hasBase = false;
}

bool Journal::takeFailure() {
  bool news = failureNews;
  failureNews = false;
  return news;
}

bool Journal::create(char* created, std::size_t size, bool forCompaction, int& createdFd, int& directory) {
  directory = directoryFd >= 0 ? directoryFd : openJournalDirectory();
  if (directory < 0) return false;
  if (forCompaction) {
    std::snprintf(created, size, "%.80s.new", name);
    unlinkat(directory, created, 0);
    createdFd = openat(directory, created, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } else {
    ByteHash pathHash;
    pathHash.feed(header.path, std::strlen(header.path));
    createdFd = -1;
    for (int number = 0; number < kMaxNumber && createdFd < 0; ++number) {
      std::snprintf(created, size, "%016llx-%u-%u-%d.journal",
                    static_cast<unsigned long long>(pathHash.value()), header.pid, window, number);
      createdFd = openat(directory, created, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (createdFd < 0 && errno != EEXIST) break;
    }
  }
  if (createdFd < 0) {
    if (directory != directoryFd) close(directory);
    return false;
  }
  lockWhole(createdFd);
  if (!writeAll(createdFd, journal::kMagic, sizeof journal::kMagic)) {
    close(createdFd);
    unlinkat(directory, created, 0);
    if (directory != directoryFd) close(directory);
    return false;
  }
  return true;
}

bool Journal::ready() {
  if (fd >= 0) return true;
  if (!hasBase || failed || text == nullptr) return false;
  int directory = -1;
  if (!create(name, sizeof name, false, fd, directory)) {
    name[0] = 0;
    fd = -1;
    fail();
    return false;
  }
  directoryFd = directory;
  written = sizeof journal::kMagic;
  slot = syncWatch(fd, directoryFd);
  records.reset();
  records.addHeader(header);
  if (header.baseIncluded && !addBase(fd, nullptr)) {
    fail();
    return false;
  }
  records.begin(RecordType::kCommit, 0);
  records.put8(0);
  records.end();
  return true;
}

// The base's lines: the text as it is, or the empty text not yet written.
// A big base goes out to target as it is made; false when a write failed.
bool Journal::addBase(int target, ProgressRun* progress) {
  bool whole = true;
  bool open = false;
  std::size_t inRecord = 0;
  uint64_t done = 0;
  auto line = [&](const char* bytes, uint32_t length, LineEnd end) {
    if (open && inRecord + length > kBaseRecordBytes) {
      records.end();
      open = false;
      if (records.closedSize() >= kFlushFrom && whole) whole = writeOut(target);
    }
    if (!open) {
      records.begin(RecordType::kBaseLines, 0);
      open = true;
      inRecord = 0;
    }
    records.put32(length);
    records.put8(static_cast<uint8_t>(end));
    records.put(bytes, length);
    inRecord += length + 5;
    done += length + 1;
    // It runs to its end whatever is typed, as a save does.
    if (progress != nullptr) progress->step(done);
  };
  if (emptyBase) {
    if (emptyBaseLines > 0) line("", 0, LineEnd::kNothing);
  } else {
    for (Line* each = text->first; each != nullptr; each = each->next)
      line(each->text, lineLength(each), lineEndOf(each));
  }
  if (open) records.end();
  emptyBase = false;
  return whole;
}

bool Journal::writeOut(int target) {
  if (records.failed()) return false;
  std::size_t count = records.closedSize();
  if (count == 0) return true;
  if (!writeAll(target, records.data(), count)) return false;
  records.consume(count);
  written += count;
  return true;
}

// The step's first record tells whether the command adds to the undo step
// of the one before (a run of typing): the history has not yet recorded it.
void Journal::beginRecord(RecordType type) {
  if (!stepDirty) joinsGroup = history != nullptr && history->continuesGroup();
  records.begin(type, step);
}

void Journal::endRecord() {
  records.end();
  stepDirty = true;
  if (records.closedSize() >= kFlushFrom) flush();
}

void Journal::noteHistoryClears() {
  if (history == nullptr || history->clears() == historyClears) return;
  historyClears = history->clears();
  beginRecord(RecordType::kHistoryCleared);
  endRecord();
}

// insertedAt: the number of a line just inserted, whose record follows;
// lines after it are told by the numbers they had before it came.
void Journal::checkWatched(int32_t insertedAt) {
  for (int i = 0; i < watchedCount; ++i) {
    Watched& entry = watched[i];
    LineEnd end = lineEndOf(entry.line);
    if (end == entry.end) continue;
    entry.end = end;
    int32_t number = text->lineNumberOf(entry.line);
    if (number < 0) continue;
    if (insertedAt >= 0 && number > insertedAt) --number;
    beginRecord(RecordType::kLineEnd);
    records.put32(static_cast<uint32_t>(number));
    records.put8(static_cast<uint8_t>(end));
    endRecord();
  }
  if (text->textLineEnd != textLineEnd) {
    textLineEnd = text->textLineEnd;
    beginRecord(RecordType::kTextLineEnd);
    records.put8(static_cast<uint8_t>(textLineEnd));
    endRecord();
  }
}

void Journal::watch(Line* line) {
  if (line == nullptr) return;
  for (int i = 0; i < watchedCount; ++i) {
    if (watched[i].line == line) {
      watched[i].end = lineEndOf(line);
      return;
    }
  }
  if (watchedCount == kWatchedLines) {
    // The oldest was looked at before this record: it is up to date.
    std::memmove(watched, watched + 1, sizeof watched[0] * (kWatchedLines - 1));
    --watchedCount;
  }
  watched[watchedCount++] = Watched{line, lineEndOf(line)};
}

void Journal::unwatch(const Line* line) {
  for (int i = 0; i < watchedCount; ++i) {
    if (watched[i].line == line) {
      std::memmove(watched + i, watched + i + 1,
                   sizeof watched[0] * static_cast<std::size_t>(watchedCount - i - 1));
      --watchedCount;
      return;
    }
  }
}

void Journal::replaceWatched(const Line* old, Line* fresh) {
  for (int i = 0; i < watchedCount; ++i) {
    if (watched[i].line == old) watched[i].line = fresh;
  }
}

void Journal::lineInserted(LineBuffer& buffer, Line* line) {
  numberedLine = nullptr;
  if (!ready()) return;
  noteHistoryClears();
  int32_t number = buffer.lineNumberOf(line);
  checkWatched(number);
  uint32_t length = lineLength(line);
  beginRecord(RecordType::kInsert);
  records.put32(static_cast<uint32_t>(number));
  records.put8(static_cast<uint8_t>(lineEndOf(line)));
  records.put8(endBefore(line));
  records.put(line->text, length);
  endRecord();
  watch(line);
  watch(line->prev);
  watch(line->next);
}

void Journal::lineReplaced(LineBuffer& buffer, const Line* old, Line* fresh, uint32_t offset,
                           uint32_t removed, uint32_t inserted) {
  replaceWatched(old, fresh);
  if (!ready()) return;
  noteHistoryClears();
  checkWatched();
  // A run of typing replaces one line again and again: its number is known
  // from the last replacement while no line came or went since.
  int32_t number = old == numberedLine ? lineNumber : buffer.lineNumberOf(fresh);
  numberedLine = fresh;
  lineNumber = number;
  beginRecord(RecordType::kReplace);
  records.put32(static_cast<uint32_t>(number));
  records.put32(offset);
  records.put32(removed);
  records.put8(static_cast<uint8_t>(lineEndOf(fresh)));
  records.put(fresh->text + offset, inserted);
  endRecord();
  watch(fresh);
  watch(fresh->prev);
  watch(fresh->next);
}

void Journal::lineDeleting(LineBuffer& buffer, Line* line) {
  numberedLine = nullptr;
  unwatch(line);
  if (!ready()) return;
  noteHistoryClears();
  checkWatched();
  beginRecord(RecordType::kDelete);
  records.put32(static_cast<uint32_t>(buffer.lineNumberOf(line)));
  endRecord();
  // The neighbours meet; the last line's new end is set by the buffer.
  watch(line->prev);
  watch(line->next);
}

// The text was replaced as a whole: its old base no longer leads to it, and
// its owner gives the new one.
void Journal::textCleared(LineBuffer&) {
  numberedLine = nullptr;
  watchedCount = 0;
  discard();
}

void Journal::historyStepped(LineBuffer&, bool redo, bool complete) {
  // The step freed and made lines untold: none watched may still exist.
  watchedCount = 0;
  numberedLine = nullptr;
  if (!ready()) return;
  noteHistoryClears();
  beginRecord(redo ? RecordType::kRedo : RecordType::kUndo);
  records.put8(complete ? 1 : 0);
  endRecord();
}

void Journal::commit() {
  if (fd < 0 || text == nullptr) {
    watchedCount = 0;
    return;
  }
  noteHistoryClears();
  checkWatched();
  watchedCount = 0;
  if (text->charSet != charSet) {
    charSet = text->charSet;
    beginRecord(RecordType::kCharSet);
    records.put8(static_cast<uint8_t>(charSet));
    endRecord();
  }
  if (stepDirty) {
    // A step that left no group of its own (it took back what it did) is
    // forgotten by the replay's history too.
    uint64_t state = history != nullptr ? history->currentState() : 0;
    bool forgotten = history != nullptr && !joinsGroup && state == lastState;
    lastState = state;
    records.begin(RecordType::kCommit, step);
    records.put8(static_cast<uint8_t>((joinsGroup ? journal::kCommitJoins : 0) |
                                      (forgotten ? journal::kCommitForgotten : 0)));
    records.end();
    ++step;
    stepDirty = false;
  }
  if (records.closedSize() > 0 || records.failed()) flush();
  if (fd >= 0) checkSize();
}

bool Journal::flush() {
  if (fd < 0) return false;
  if (records.failed()) {
    fail();
    return false;
  }
  if (!writeOut(fd)) {
    fail();
    return false;
  }
  syncWritten(slot);
  return true;
}

void Journal::checkSize() {
  uint64_t every = compactionSlack / 4 < kCheckEvery ? compactionSlack / 4 : kCheckEvery;
  if (written < compactionSlack || written - checkedAt < every || compactionDue) return;
  checkedAt = written;
  // textBytes walks the lines, so it is asked only every few megabytes.
  int64_t bytes = 0;
  for (Line* line = text->first; line != nullptr; line = line->next)
    bytes += static_cast<int64_t>(lineLength(line)) + (lineEndOf(line) == LineEnd::kCrLf ? 2
                                                       : lineEndOf(line) == LineEnd::kLf ? 1
                                                                                         : 0);
  if (written > 4 * static_cast<uint64_t>(bytes) + compactionSlack) compactionDue = true;
}

bool Journal::compact() {
  compactionDue = false;
  if (fd < 0 || text == nullptr) return false;
  commit();
  if (fd < 0) return false;
  char fresh[sizeof name + 8];
  int freshFd = -1;
  int directory = -1;
  if (!create(fresh, sizeof fresh, true, freshFd, directory)) {
    fail();
    return false;
  }
  // The new file takes the old one's name in one rename, once it is
  // whole and on the disk: a kill at any moment leaves one whole journal.
  journal::Header base = header;
  base.baseIncluded = true;
  base.charSet = text->charSet;
  base.lineEnd = text->textLineEnd;
  records.reset();
  records.addHeader(base);
  emptyBase = false;
  written = sizeof journal::kMagic;
  uint64_t size = 0;
  for (Line* line = text->first; line != nullptr; line = line->next) size += lineLength(line) + 1;
  ProgressRun progress(size);
  bool whole = addBase(freshFd, &progress);
  records.begin(RecordType::kCommit, 0);
  records.put8(0);
  records.end();
  whole = whole && writeOut(freshFd) && fdatasync(freshFd) == 0 &&
          renameat(directoryFd, fresh, directoryFd, name) == 0;
  if (!whole) {
    close(freshFd);
    unlinkat(directoryFd, fresh, 0);
    fail();
    return false;
  }
  int oldFd = fd;
  fd = freshFd;
  close(oldFd);
  header = base;
  syncForget(slot);
  slot = syncWatch(fd, directoryFd);
  checkedAt = written;
  step = 1;
  lastState = history != nullptr ? history->currentState() : 0;
  charSet = text->charSet;
  textLineEnd = text->textLineEnd;
  return true;
}

void Journal::fail() {
  closeFile(true);
  hasBase = false;
  failed = true;
  failureNews = true;
}

void Journal::closeFile(bool remove) {
  if (fd >= 0) {
    syncForget(slot);
    slot = -1;
    if (remove && directoryFd >= 0 && name[0] != 0) unlinkat(directoryFd, name, 0);
    close(fd);
    fd = -1;
  }
  if (directoryFd >= 0) close(directoryFd);
  directoryFd = -1;
  name[0] = 0;
  records.reset();
  stepDirty = false;
}
