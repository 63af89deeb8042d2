#pragma once

#include <cstddef>
#include <cstdio>

#include "journal/JournalFiles.h"

// The journals a run that ended without closing its texts left behind, and
// what the program does with them.

// The question's lines break where the box would otherwise be too wide.
inline constexpr char kRecoverQuestion[] = "Unsaved changes to %s\nfrom %s were found. Recover them?";
inline constexpr char kDamagedEndNote[] =
    "\nThe journal's end was damaged; what came before it is recovered.";
inline constexpr char kCopyTooNote[] = "\nAn emergency copy %s was found too.";
inline constexpr char kEditedElsewhere[] = "%s is being edited by another TIVA (pid %u)";
inline constexpr char kOpenCopyQuestion[] = "An emergency copy %s\nnewer than the file was found. Open it?";
inline constexpr char kCannotRecover[] = "The file changed since: its unsaved changes were kept aside";
inline constexpr char kRecoverableText[] = "%d unsaved texts can be recovered: tiva --recover";
inline constexpr char kUnnamedText[] = "an unnamed text";
inline constexpr char kRecoveredSuffix[] = " (recovered)";

// At most this many journals of one file are offered, newest first.
constexpr int kMaxOffered = 8;

// The journals of a text left by runs that no longer run, newest first, and
// one whose run still runs.
struct LeftJournals {
  JournalInfo dead[kMaxOffered];
  int count = 0;
  bool live = false;
  uint32_t livePid = 0;
};
// Those of path (an empty path: every text without a name; null: every
// journal but the clipboard's).
void findLeftJournals(int directory, const char* path, LeftJournals& found);

// What reading a journal through finds, without applying it.
struct JournalScan {
  uint64_t steps = 0;
  bool damaged = false;
};
bool scanJournal(int directory, const char* name, JournalScan& scan);

// The journal's time as the question shows it ("2027-01-05 14:03").
void journalTimeText(const JournalInfo& info, char* text, std::size_t size);

// Shows message on the status line at the next idle pass, once what is
// being opened is on the screen, or passesFirst passes later (message stays
// valid until then).
void tellWhenIdle(const char* message, int passesFirst = 0);
// Commits every window's journal (before the next key is read), tells a
// journal that failed, and compacts one that has grown too big.
void journalIdlePass();
// The clipboard's text from a journal a dead run left, without a question;
// then its own journal begins.
void restoreClipboard();
// How many texts journals of dead runs can give back (the clipboard's not
// counted).
int countRecoverable();
// Lists them (the --recover start), one a line.
void listRecoverable(std::FILE* out);
// Opens every text a dead run left, each asking its question: a file's
// window, and a window for each text without a name.
void openRecoverable();
