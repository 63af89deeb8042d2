#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Unicode.h"
#include "text/Line.h"

class LineBuffer;

// Where a view stood, by line numbers (-1: no line) and display columns,
// and the text's character set then: a step that gave a text without a set
// its set takes it back.
struct UndoView {
  int32_t cursorLine = 0;
  int64_t column = 0;
  int32_t topLine = 0;
  int64_t leftColumn = 0;
  int32_t beginLine = -1;
  int64_t beginColumn = 0;
  int32_t endLine = -1;
  int64_t endColumn = 0;
  CharSet charSet = CharSet::kUnset;
  bool operator==(const UndoView&) const = default;
};

// The changes of one text, each a group of line operations made by one
// command, which can be taken back (undo) and made again (redo).
//
// The text's buffer reports every line it inserts, replaces or deletes
// (LineBuffer::history); each report becomes a record of the line's number
// and, for a deleted line, its old bytes and end, with the end of the line
// before it. A replaced line is recorded by its changed span alone: where it
// begins, the bytes it held and the bytes it holds now. A record holds no
// line pointer: every edit makes a new Line, and a line number is all that
// stays true. So the history costs memory in proportion to what changed,
// never to the whole text or the whole of a long line. Consecutive
// replacements of one line in one group merge into one span (a run of
// typing is one span of what was typed), a run of inserted lines is one
// record of their count, and deleting a line of the newest run shortens it:
// a command that takes back the lines it put in (for want of memory) leaves
// no group.
//
// Line ends a command sets directly (setLineEnd) on a line it inserted,
// replaced or deleted after, or on the line before one, are caught too:
// each record restores the line before its own to the end it had, and
// undoing a group captures the lines as they are for its redo.
//
// Groups: a record joins the open group while one command runs (the
// command serial, counted by beginCommand across all texts), else it opens
// a new group, which drops every redo step. A run of typed characters, of
// Backspace or of Del on one line stays one group (beginChange).
//
// States: every group has a number, and the text's state is that of the
// newest group not undone (0 before any). A save remembers the state;
// atSavedState tells whether the text is back there.
//
// Memory: records are made with allocation that fails with null. When one cannot be
// made, the change goes on, the history is cleared and failedToRecord tells
// it once; nothing more is recorded until the command ends.
class UndoHistory {
 public:
  // The kinds of command whose runs join into one group.
  enum Kind : uint8_t { kOther, kTyping, kBackspace, kDelete };

  // The view of the text, for a group opened by another text's command
  // (the clipboard's, by a cut elsewhere).
  class Owner {
   public:
    virtual UndoView viewState() = 0;

   protected:
    ~Owner() = default;
  };

  UndoHistory() = default;
  ~UndoHistory();
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  void setOwner(Owner* viewOwner) { owner = viewOwner; }

  // A new command begins, in any text.
  static void beginCommand();
  // This text's own command begins: its view now is the view before the
  // changes it makes. A command of a run kind continues the open group when
  // the previous command of this text was of the same kind and left the
  // cursor where it is now, on the same line.
  void beginChange(Kind kind, const UndoView& now);
  // This text's own command ends with the view now.
  void endChange(const UndoView& now);

  // The buffer's reports. beforeReplace and beforeDelete come before the
  // line goes and afterReplace after the replacement was tried; inserted
  // after the line was made, with the end the line before it had then.
  // beforeReplace tells the span that changes (LineBuffer::replaceSpan).
  void inserted(LineBuffer& text, Line* line, LineEnd prevEnd);
  void beforeReplace(LineBuffer& text, Line* line, uint32_t offset, uint32_t removed, uint32_t inserted);
  void afterReplace(Line* fresh);
  void beforeDelete(LineBuffer& text, Line* line);

  // The command running now has put this text back exactly as it found it
  // (it failed and took back what it did): the group it opened goes, so no
  // step is left of it. The redo steps that group dropped stay gone.
  void forgetCommand();

  // Takes back the newest group / makes the newest undone group again, on
  // the text, and gives the view it leaves: 1, or 0 when there is nothing
  // to undo or redo. A step that runs out of memory half way stays
  // consistent (what was done can be redone, the rest undone) and returns
  // -1.
  int undo(LineBuffer& text, UndoView& view);
  int redo(LineBuffer& text, UndoView& view);

  // The number of the text's state (see States): a group's records all
  // leave the number of their group.
  uint64_t currentState() const { return stateNumber(); }
  // The command now running adds to a group an earlier command opened (a
  // run of typing goes on).
  bool continuesGroup() const;
  // The records of the command now running join the newest group, as a run
  // of typing joins it: for making a history again from its steps.
  void joinNewest();

  bool canUndo() const { return done.top != nullptr; }
  bool canRedo() const { return undone.top != nullptr; }

  // The text as it is now was written.
  void markSaved();
  bool atSavedState() const { return stateNumber() == savedState; }
  // Forgets every change (the text was replaced as a whole); the text as it
  // is counts as saved when it was.
  void clear();
  // Whether a record could not be made since the last call.
  bool failedToRecord();

  // Bytes held by the records, for the benchmark.
  std::size_t bytesHeld() const { return held; }
  // How many times the history was cleared, for tests: the text it starts
  // from is the one at the last clear.
  uint64_t clears() const { return clearCount; }

 private:
  struct Record;
  struct Chunk;
  struct Group;
  struct Stack {
    Group* top = nullptr;
  };

  uint64_t stateNumber() const;
  static Group* newGroup();
  Group* openGroup();
  Record* addRecord(Group* group, std::size_t textSize);
  void popRecord(Group* group);
  void dropEmptyGroup();
  static Record* lastRecord(const Group* group);
  void freeGroup(Group* group);
  void freeStack(Stack& stack);
  void fail();
  int step(LineBuffer& text, Stack& from, Stack& to, UndoView& view);
  bool applyRecord(LineBuffer& text, Group* group, Record* record, Group* inverse);

  Owner* owner = nullptr;
  Stack done;
  Stack undone;
  Group* open = nullptr;  // the group records join while its command runs
  uint64_t openedIn = 0;  // the command that opened it
  uint64_t nextState = 1;
  uint64_t savedState = 0;
  // The command's kind and view, given by beginChange for the group it opens.
  Kind pendingKind = kOther;
  UndoView pendingView;
  uint64_t pendingSerial = 0;
  // The replacement in progress: its record, or none when the line's old
  // text is held already (or could not be).
  Record* replacing = nullptr;
  bool replaceFailed = false;
  bool followReplace = false;  // the replaced line is recentLine
  // A replacement that merges into the newest record, applied once it is
  // made: that record's new length becomes mergedLength, or, when the span
  // grows beyond it, the record gives way to one of mergedOffset that held
  // the mergedOld bytes (owned; mergedOldLength of them).
  bool merging = false;
  uint32_t mergedOffset = 0;
  uint32_t mergedLength = 0;
  char* mergedOld = nullptr;
  std::size_t mergedOldLength = 0;
  // A line the open group's last record knows: the line it inserted last or
  // replaced (transient; only compared while that record stays the last).
  const Line* recentLine = nullptr;
  bool tell = false;          // failedToRecord has news
  uint64_t failedSerial = 0;  // the command during which recording failed
  uint64_t ownSerial = 0;     // the serial of this text's last own command
  std::size_t held = 0;
  uint64_t clearCount = 0;
};
