#pragma once

#include <cstddef>
#include <cstdint>

#include "journal/JournalFormat.h"

// The journals found in the state directory.

// What a journal file tells of itself.
struct JournalInfo {
  char name[96] = {};
  journal::Header header;
  // Its writer still runs: it holds the journal's lock.
  bool live = false;
  // When it was last written, seconds since 1970.
  int64_t modified = 0;
};

// The directory journals are kept in (the state directory, or the one given
// to Journal::setDirectory), opened; -1 when there is none.
int openJournalDirectory();
// Whether another open file description holds the lock of the journal open
// as fd.
bool journalIsLive(int fd);
// Reads the header of the journal name in directory; false when it is no
// journal (or cannot be read).
bool readJournalInfo(int directory, const char* name, JournalInfo& info);
// Calls each for every journal in directory whose header can be read, in no
// particular order; stops when each returns false. Names ending in ".old"
// are those set aside, and are passed only with old.
void forEachJournal(int directory, bool old, bool (*each)(const JournalInfo& info, void* context),
                    void* context);
// Sets the journal aside as NAME.old (replacing an older one); false when it
// cannot be.
bool setJournalAside(int directory, const char* name);
