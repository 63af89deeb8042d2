#pragma once

#include <cstddef>
#include <cstdint>

#include "journal/JournalFormat.h"

class Journal;
class LineBuffer;
class UndoHistory;

// Makes a text again from its journal: the header, then the base (from the
// journal, or put in the text by the caller from the base's file), then
// every whole step in order. A step is applied only once its commit is
// read, so a journal cut anywhere gives the text as it was after its last
// whole step. The history, when given, gets the steps as the editor made
// them: the same groups, undone and redone as they were.
//
// A record that breaks the journal's order, or that does not fit the text
// (a line that does not exist), ends the replay as damage does.
class JournalReplay {
 public:
  explicit JournalReplay(int fd);
  ~JournalReplay();
  JournalReplay(const JournalReplay&) = delete;
  JournalReplay& operator=(const JournalReplay&) = delete;

  // false when the file is no journal of this format.
  bool readHeader(journal::Header& header);
  // Reads step 0 to its commit, appending the journal's base lines to text
  // when it holds them (the text must be empty then, and have no history).
  // false when step 0 is damaged or memory ran out.
  bool readBase(LineBuffer& text);
  // Applies the steps; how many were applied. With into, the text's new
  // journal (its listener) is committed after each step, so that it holds
  // the steps again.
  uint64_t replaySteps(LineBuffer& text, UndoHistory* history, Journal* into = nullptr);
  // The journal ended in something other than a clean end after a commit:
  // a record that does not hold, a step without its commit, a record that
  // does not fit the text.
  bool damaged() const { return broken; }
  // Memory ran out while replaying (the text holds the steps before).
  bool ranOutOfMemory() const { return noMemory; }

 private:
  bool keep(const journal::Record& record);
  // 1 applied, 0 does not fit, -1 no memory.
  int apply(LineBuffer& text, UndoHistory* history, journal::RecordType type, const unsigned char* payload,
            uint32_t size);

  journal::RecordReader reader;
  journal::Header header;
  bool headerRead = false;
  bool broken = false;
  bool noMemory = false;
  // The records of the step being read: type, u32 size, payload, each.
  unsigned char* step = nullptr;
  std::size_t stepUsed = 0;
  std::size_t stepCapacity = 0;
};
