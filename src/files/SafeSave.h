#pragma once

#include <cstddef>
#include <cstdint>

#include "files/FileIdentity.h"
#include "files/FileServices.h"

// The save of a text over a name, with its backup, so that the file under
// the name holds its old text or the new one and never anything between.
//
// The text normally goes to a new file in the directory of the file the name
// leads to (an unnamed one where the file system has them, else a locked
// ".tiva-<pid>-XXXXXX"), which gets the old file's mode, owner, group and
// extended attributes (its ACL among them), is flushed, and is renamed onto
// it; the directory is flushed after. A name that is a symbolic link stays
// one: its target is replaced. The file is written in place only where a
// rename would lose what the user has: other hard links, an owner or group
// or attribute the new file cannot be given, a directory that may not be
// written; and where the rename itself is refused (a sticky directory, an
// immutable file). A signal during such a write is told by savingInPlace.

// The writer of a text: how many bytes it takes, and the writing of it.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual int64_t textBytes() = 0;
  // Writes the whole text through writeBlock; the reason of the write that
  // failed.
  virtual FileResult writeText(int handle) = 0;
};

// What a name was when its file was read or last written.
struct NameRecord {
  bool known = false;   // false: nothing to compare (a name never read)
  bool exists = false;  // the name led to a file
  bool link = false;    // the name itself was a symbolic link
  FileIdentity name;    // of the name itself, not followed
  FileIdentity file;    // of the file it led to
  FileTime time;        // of that file
  bool timed = true;    // a change of the file's time stamp is asked about
};
// The record of path as it is now.
void recordName(const char* path, NameRecord& record);

// What the user has agreed to for one save, each by a Yes to the question
// its result asked.
struct SaveAllowance {
  bool nameChanged = false;     // the file read is gone, changed, or no longer under the name
  bool withoutBackup = false;   // no backup could be made
  bool backupHolds = false;     // the backup holds the file's old text already: make none
  bool breakLinks = false;      // the file's other hard links may be broken
  bool overrideAccess = false;  // the file may not be written, and is to be written all the same
};

enum class SaveResult {
  kSaved,
  kDeleted,             // the file read is gone
  kForeignChange,       // the file read was changed since
  kNowALink,            // the name is now a symbolic link (linkTarget tells where to)
  kNowADifferentFile,   // the name now leads to another file
  kNoBackup,            // no backup could be made
  kHasLinks,            // only a replacing save is possible, and it breaks the other hard links
  kAccessDenied,        // the file (or a new file in the directory) may not be written
  kCannotChangeAccess,  // allowed to override, the permission could not be changed
  kNotAFile,            // the name leads to a directory, a FIFO, a device ...
  kFailed,              // nothing written: the file is as it was; error tells why
  kPartial,             // a write in place failed: the file holds part of the text
};

struct SaveOutcome {
  SaveResult result = SaveResult::kFailed;
  FileError error = FileError::kNone;
  // The backup's name would be longer than a name may be: none was made.
  bool backupNameTooLong = false;
  // The file was (or, for kPartial, was being) written in place.
  bool inPlace = false;
  char linkTarget[kPathSize] = {};
  // After kSaved: the name as the save left it.
  NameRecord written;
};

// Saves the text of writer under path. A created file gets mode's
// permission (kModeWritable, as createForWriting). With read, the name is
// first compared with it (kDeleted, kNowALink, kNowADifferentFile,
// kForeignChange) before anything under it is followed; null compares
// nothing. Where backUpOwn is a name other than path's, that file is backed
// up as well (the window's own file under a Save As).
void saveSafely(const char* path, TextWriter& writer, uint16_t mode, const SaveAllowance& allowed,
                const NameRecord* read, const char* backUpOwn, SaveOutcome& outcome);

// The backup name of path (path and ".BAK"), into backup (kPathSize bytes),
// unless path is itself a backup (its extension is BAK) or the name would be
// longer than the file system allows.
enum class BackupName { kMade, kIsABackup, kTooLong };
BackupName backupName(const char* path, char* backup);

// Removes what earlier runs left in path's directory when ended at once:
// temporary files of ours, owned by this user, that no one holds locked.
void removeStaleTemporaries(const char* path);

// The file a save is writing in place at this moment and its backup (empty
// when it has none); null when no save writes in place. For the emergency
// exit.
const char* savingInPlace();
const char* backupOfSaveInPlace();
