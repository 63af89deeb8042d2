#pragma once

#include <cstddef>
#include <cstdint>

// The disk services the editor relies on, on POSIX: open a file for reading
// or create it for writing, move blocks, close, ask for the status of an open
// file or of a path, change a file's permission, search a directory, ask for
// the current directory.
//
// The services carry the meaning of the C runtime's DOS services under names
// of our own: openForReading and createForWriting are the text-mode open and
// create, readBlock and writeBlock the block read and write, closeFile the
// close, fileStatus and pathStatus the status of a handle and of a path,
// changePermission the change of mode, findFirst, findNext and findClose the
// directory search, and currentDirectory the working directory.
//
// Every service that can fail says in its result why it failed; none of
// them prints anything, allocates or keeps a lock, so the emergency save may use them from a signal handler
// that ends the program afterwards.

// Buffer sizes, terminator included: a full path or a directory, and one name
// (a path component). A text that does not fit is refused, never cut short.
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kNameSize = 256;

// Why a service failed. The numbers are the error numbers an evError carries
// as its value (errorNumber), so that a message can show the reason; the
// program itself tests kFileNotFound and kAccessDenied.
enum class FileError : uint16_t {
  kNone = 0,
  kFileNotFound = 2,   // ENOENT
  kPathNotFound = 3,   // ENOTDIR, ENAMETOOLONG, ELOOP, a path longer than kPathSize
  kTooManyFiles = 4,   // EMFILE, ENFILE, or every handle in use
  kAccessDenied = 5,   // EACCES, EPERM, EROFS; reading anything but a regular file
  kInvalidHandle = 6,  // EBADF, or a handle that is not open
  kNoMemory = 8,       // ENOMEM
  kNotAFile = 12,      // creating over a directory, a FIFO, a device ...
  kNoMoreFiles = 18,   // the end of a directory search, or nothing to search
  kWriteFault = 29,    // EIO and other failures of a write
  kGeneral = 31,       // anything else
  kDiskFull = 39,      // ENOSPC, EDQUOT, EFBIG (a file size limit)
  kFileExists = 80,    // EEXIST: a file made new finds its name taken
  kHasLinks = 81,      // a save would break the file's other hard links
};
constexpr uint16_t errorNumber(FileError error) { return static_cast<uint16_t>(error); }

// The result of a service that is done or fails: true when done, else error
// tells why.
struct FileResult {
  FileError error = FileError::kNone;
  constexpr FileResult(FileError why = FileError::kNone) : error(why) {}
  constexpr explicit operator bool() const { return error == FileError::kNone; }
};

// A file opened: its handle (0 or more), or -1 and why it is not open.
// The reason a system error number stands for.
FileError fileErrorOf(int systemError);

struct OpenedFile {
  int handle = -1;
  FileError error = FileError::kNone;
  constexpr explicit operator bool() const { return handle >= 0; }
};

// What a readBlock or writeBlock moved: how many bytes, and why it stopped
// short when a failure stopped it (kNone otherwise; a read of 0 bytes then
// is the end of the file).
struct BlockMoved {
  std::size_t bytes = 0;
  FileError error = FileError::kNone;
};

// Translation of an open file. Text mode: reading drops every CR byte and
// ends the file at the first Ctrl-Z (0x1A); writing turns every LF into CR LF.
// Binary mode moves the bytes unchanged (the backup copy uses it).
constexpr int kTextMode = 0;
constexpr int kBinaryMode = 1;

// Permission word, in the stat form: 0x8000 a regular file (0x4000 a
// directory), 0x100 readable, 0x80 writable. A file is reported writable when
// any of its write permission bits is set. kOwnerOnly in a create request
// asks for a file that only its owner may read and write (emergency files
// pass 0x1C0).
constexpr uint16_t kModeRegular = 0x8000;
constexpr uint16_t kModeDirectory = 0x4000;
constexpr uint16_t kModeReadable = 0x100;
constexpr uint16_t kModeWritable = 0x80;
constexpr uint16_t kOwnerOnly = 0x40;

// Flags of a save request (openForSaving), beside the permission word.
// kCreateNew: the file is made new, never over anything under its name, a
// symbolic link included. kBackedUp: a complete backup holds what the file
// had, so it may be rewritten in place. kBreakLinks: the user agreed that a
// save replacing the file may break its other hard links.
constexpr uint16_t kCreateNew = 0x200;
constexpr uint16_t kBackedUp = 0x400;
constexpr uint16_t kBreakLinks = 0x800;

// The time stamp of a file: its modification time to the nanosecond, and its
// size beside it, so that two equal stamps mean an unchanged file even when
// it was changed within the same second.
struct FileTime {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
  int64_t size = 0;
  bool operator==(const FileTime&) const = default;
};

struct FileStatus {
  uint16_t mode = 0;
  FileTime time;
};

// Opens a regular file for reading. Anything that is not a regular file (a
// directory, a FIFO, a device) is never read and fails with kAccessDenied;
// opening never waits.
[[nodiscard]] OpenedFile openForReading(const char* path, int translation = kTextMode);

// Opens a file for writing, truncating it when it exists (it is written in
// place: owner, permissions and links stay) and creating it when it does not.
// A created file gets read and write permission (less the umask), no write
// permission when mode lacks kModeWritable, and none for group and others when
// mode holds kOwnerOnly. A path that names anything but a regular file fails
// with kNotAFile.
[[nodiscard]] OpenedFile createForWriting(const char* path, uint16_t mode, int translation = kTextMode);

// Opens path for a save of a text of bytes bytes, so that no failure of the
// save leaves the only good copy of a file partial. A file that does not
// exist is created as createForWriting does; with kCreateNew in mode it is
// made new (kFileExists when the name is taken, by a link too). An
// existing file the text cannot fit is left as it was (kDiskFull). An
// existing file is rewritten in place (owner, permissions and links stay)
// when its room is reserved or mode holds kBackedUp; otherwise the text goes
// to a new file beside it, which finishSave renames over it, with the old
// file's permissions and, where it may be given, its owner. Such a file with
// other hard links fails with kHasLinks unless mode holds kBreakLinks. The
// handle, for writeBlock, is ended by finishSave or abandonSave, never by closeFile. Only
// system calls when the file is made new, so the emergency save may use it.
[[nodiscard]] OpenedFile openForSaving(const char* path, uint16_t mode, int64_t bytes);
// Whether the save writes into the file itself (a failure then leaves it as
// far as it was written) rather than into a new file.
bool savesInPlace(int handle);
// Completes a save: the file is closed and, when it was written beside, its
// contents are flushed to the disk and it takes the file's name. When that
// fails the new file is removed.
[[nodiscard]] FileResult finishSave(int handle);
// Ends a failed save: the handle is closed and a file made new for it (beside
// the file, or under kCreateNew) is removed.
void abandonSave(int handle);

// Creates a new, empty file in the directory of path under a name of its
// own (temporaryStem), owner-only, locked while written (lockWhileWritten),
// never through a link, for a text that takes path's name once complete. temporary receives its name
// (kPathSize bytes).
[[nodiscard]] OpenedFile createBeside(const char* path, char* temporary, int translation = kBinaryMode);
// A handle (binary mode) for a descriptor opened elsewhere; the descriptor
// is the handle's from then on, closed with it (or at once when no handle
// is free). With unfinishedName, the file is one made new that is removed
// when the program ends before markFinished.
[[nodiscard]] OpenedFile adoptDescriptor(int fd, const char* unfinishedName);
// The descriptor behind a handle, -1 for a handle that is not open.
int descriptorOf(int handle);
// The open file is known under name (kPathSize bytes at most) and is not
// complete: removeUnfinishedFiles removes that name.
void markUnfinished(int handle, const char* name);
// The open file is complete (its name is to stay): no longer removed.
void markFinished(int handle);
// The name of a temporary file of this run without its directory,
// ".tiva-<process id>-XXXXXX" for mkostemp, into stem (size bytes); its
// length, or 0 when it does not fit.
std::size_t temporaryStem(char* stem, std::size_t size);
// Puts an open-file-description write lock on the whole of a file being
// written, which a cleaning of its directory by another run respects;
// false when the file system has no such locks.
bool lockWhileWritten(int fd);

// Removes every file still open that was made new for a save or a copy and
// is not complete (the program is ending). Only system calls, for the
// emergency exit.
void removeUnfinishedFiles();

// Narrows the open file's permissions to those of the file at source (plus
// the owner's write permission with ownerWrite) and gives it source's group;
// where that group may not be given, the group gets no permission at all.
[[nodiscard]] FileResult takePermissions(int handle, const char* source, bool ownerWrite);

// Replaces the file at to by the file at from (a link at to is replaced
// itself, never followed).
[[nodiscard]] FileResult renameOnto(const char* from, const char* to);
// Removes the name.
FileResult removeFile(const char* path);

// Takes standard input as a handle for readBlock (no translation), whatever
// it is (a pipe, a file, a device), and puts the terminal in its place (or
// /dev/null without one), so that no file opened later takes its number and
// a command run later reads the terminal, not what is left of the input.
// Fails, with the reason, when there is no standard input.
[[nodiscard]] OpenedFile openStandardInput();
// Waits at most milliseconds until a read of the handle would not wait (for
// bytes, the end, or an error); false when the time ran out first.
bool waitForInput(int handle, int milliseconds);

// Reads up to count bytes (after the text-mode translation): none at the end
// of the file, none and the error when the read failed.
[[nodiscard]] BlockMoved readBlock(int handle, void* buffer, std::size_t count);

// Writes count bytes (before the text-mode translation): how many of them were
// written completely, fewer than count only with the error that stopped it (a
// full disk, a file size limit, an I/O error).
[[nodiscard]] BlockMoved writeBlock(int handle, const void* buffer, std::size_t count);

// Closes the handle; a delayed write error can show here.
FileResult closeFile(int handle);

// The memory this process can still get, in bytes: the least of the
// system's available memory (MemAvailable) and the room left under the
// address space and data limits; UINT64_MAX when none of them is known.
uint64_t availableMemory();
// Makes availableMemory answer bytes (0: ask the system again); for tests.
void setAvailableMemoryForTests(uint64_t bytes);

// Status of an open file or of a path (a path is followed through symbolic
// links); kFileNotFound when the path does not exist.
[[nodiscard]] FileResult fileStatus(int handle, FileStatus& status);
[[nodiscard]] FileResult pathStatus(const char* path, FileStatus& status);

// With kModeWritable in mode adds the owner's write permission, without it
// takes every write permission away.
[[nodiscard]] FileResult changePermission(const char* path, uint16_t mode);

// DOS attribute bits of directory entries and search masks.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// One directory search: filled by findFirst, advanced by findNext. The
// caller owns it; while a search is open it holds an open directory, which
// findNext closes at the end of the search and findClose at any time.
struct FindData {
  char name[kNameSize] = {};  // the entry's name, case kept
  int64_t size = 0;           // bytes, 0 for directories
  uint8_t attributes = 0;     // kAttr... bits of the entry
  // Search state.
  void* directory = nullptr;
  uint8_t mask = 0;
  bool atRoot = false;
  char pattern[kNameSize] = {};
  char path[kPathSize] = {};  // the directory searched, with a trailing '/'
};

// Searches the directory part of patternPath (the current directory when it
// has none) for names matching its last component: `*` any run of characters,
// `?` one character, letters matched without regard to case, and `*.*` or `*`
// every name. Regular files are always found (kAttrArchive, plus
// kAttrReadOnly without write permission); directories only when mask holds
// kAttrDirectory, "." and ".." among them except at "/"; other names
// beginning with a dot are hidden and found only with kAttrHidden in mask.
// Other kinds of entries (FIFOs, devices, sockets, dangling links) are never
// found. Done with the first entry in data, or kNoMoreFiles when nothing
// matches, the directory is empty or does not exist, kAccessDenied when it
// may not be read.
[[nodiscard]] FileResult findFirst(const char* patternPath, uint8_t mask, FindData& data);
// The next entry, or kNoMoreFiles at the end (another error for a failed
// read); the search is closed then.
[[nodiscard]] FileResult findNext(FindData& data);
// Ends a search early; harmless on a closed one.
void findClose(FindData& data);

// The current working directory into out (size bytes); out is empty when it
// fails (for instance when it does not fit).
[[nodiscard]] FileResult currentDirectory(char* out, std::size_t size = kPathSize);
