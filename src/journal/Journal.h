#pragma once

#include <cstddef>
#include <cstdint>

#include "journal/JournalFormat.h"
#include "text/ChangeListener.h"

class LineBuffer;
class ProgressRun;
class UndoHistory;

// The journal of one text: every change of its lines, as its buffer tells
// them, written to a file in the state directory before the next key is
// read, so that a text whose editor was killed can be made again from its
// base. A journal exists only once the text changes; saving the text makes
// the saved file its new base, and closing the text removes it.
//
// Each command's records form a step, closed by commit(): the program calls
// commit for every journal before it reads the next key. Records wait in
// memory until then (or until a long command has made many), and go out in
// one write. The disk is flushed by JournalSync, never here.
//
// The file is created new (O_EXCL, O_NOFOLLOW, 0600) and held under an open
// file description lock for the journal's life, which tells a reader that
// its writer still runs. Its name is the hash of the text's path, the
// process and the window, and a number that makes it unique.
//
// Ends of lines: a command sets some ends directly, untold. The journal
// looks again at the last lines it was told of, and their neighbours,
// before each record and at the commit, and records every end it finds
// changed; a command changes ends only there.
//
// When the journal cannot be written (no state directory, a full disk, no
// memory), its file is removed, the text goes on unjournaled until it is
// saved, and takeFailure tells it once.
class Journal final : public ChangeListener {
 public:
  Journal();
  // Closes the file and leaves it where it is (a journal outlives a text
  // only when the program ends without closing it).
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Follows text (becoming its listener) and its history (which may be
  // null); window tells the texts of one process apart.
  void attach(LineBuffer& text, UndoHistory* history, uint32_t window);
  // No longer the text's listener; the file is left as it is.
  void detach();

  // The text as it is now is the journal's new base, described by base:
  // any journal of it is removed, and a new one begins with the next change.
  // When base.baseIncluded is set, the base's lines are written into the
  // journal (for a text that no file holds): at once, unless the text is
  // empty.
  void setBase(const journal::Header& base);
  // Ends the current step: what it changed goes to the file.
  void commit();
  // Removes the file; nothing is journaled until the next setBase.
  void discard();

  // The journal has grown past what the text warrants (four times the
  // text, and 64 MB more): compact() writes the text as the new base.
  bool needsCompaction() const { return compactionDue; }
  // Writes the whole text as the base of a new file that replaces the
  // journal, showing how far it is (long work that runs to its end); false
  // (the journal then failed) when it cannot.
  bool compact();

  // Whether the journal failed since the last call.
  bool takeFailure();
  // A file exists now.
  bool isWriting() const { return fd >= 0; }
  bool hasFailed() const { return failed; }
  // The journal's name in the state directory (empty when none).
  const char* fileName() const { return name; }
  uint64_t bytesWritten() const { return written; }
  // Steps committed since the base.
  uint64_t steps() const { return step - 1; }
  // Whether name is the file of a journal of this process.
  static bool isOwn(const char* name);
  // Where journals go, instead of the state directory: for tests.
  static void setDirectory(const char* path);
  // The bytes past which a journal is compacted beyond four times its text,
  // for tests (64 MB by default).
  static void setCompactionSlack(uint64_t bytes);

  // ChangeListener:
  void lineInserted(LineBuffer& text, Line* line) override;
  void lineReplaced(LineBuffer& text, const Line* old, Line* fresh, uint32_t offset, uint32_t removed,
                    uint32_t inserted) override;
  void lineDeleting(LineBuffer& text, Line* line) override;
  void textCleared(LineBuffer& text) override;
  void historyStepped(LineBuffer& text, bool redo, bool complete) override;

 private:
  struct Watched {
    Line* line;
    LineEnd end;
  };
  static constexpr int kWatchedLines = 8;

  // Opens the file and writes its header (and base) when none is open yet;
  // false when the journal is off.
  bool ready();
  bool create(char* created, std::size_t size, bool forCompaction, int& createdFd, int& directoryFd);
  bool addBase(int target, ProgressRun* progress);
  bool writeOut(int target);
  void beginRecord(journal::RecordType type);
  void endRecord();
  void noteHistoryClears();
  void checkWatched(int32_t insertedAt = -1);
  void watch(Line* line);
  void unwatch(const Line* line);
  void replaceWatched(const Line* old, Line* fresh);
  // Writes the closed records; false when the write failed.
  bool flush();
  void fail();
  void closeFile(bool remove);
  void checkSize();

  // Every journal of the process, for isOwn.
  Journal* nextJournal = nullptr;
  Journal* previousJournal = nullptr;

  LineBuffer* text = nullptr;
  UndoHistory* history = nullptr;
  uint32_t window = 0;
  journal::Header header;
  bool hasBase = false;    // setBase was given a base, and it still holds
  bool emptyBase = false;  // the included base is the empty text (not yet written)
  int emptyBaseLines = 0;  // its lines: none, or one empty line
  int fd = -1;
  int directoryFd = -1;
  int slot = -1;  // of JournalSync
  char name[96] = {};
  journal::RecordBuffer records;
  uint64_t step = 1;        // the step being recorded
  bool stepDirty = false;   // it has records
  bool joinsGroup = false;  // it adds to the undo step before
  uint64_t lastState = 0;   // the history's state after the last step
  uint64_t historyClears = 0;
  CharSet charSet = CharSet::kUnset;
  LineEnd textLineEnd = LineEnd::kLf;
  // The line last replaced and its number, while no line came or went
  // since (null otherwise).
  const Line* numberedLine = nullptr;
  int32_t lineNumber = 0;
  Watched watched[kWatchedLines] = {};
  int watchedCount = 0;
  uint64_t written = 0;
  uint64_t checkedAt = 0;  // bytes written when the size was last held against the text
  bool compactionDue = false;
  bool failed = false;
  bool failureNews = false;
};
