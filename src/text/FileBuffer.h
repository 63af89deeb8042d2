#pragma once

#include <cstdint>

#include "files/FileServices.h"
#include "files/SafeSave.h"
#include "text/LineBuffer.h"

// Files are read in blocks of this many bytes; a line may lie across the
// edge of two.
constexpr int kReadBlockSize = 1 << 18;

// What load and readFile did.
enum class ReadResult {
  kOk,            // the whole file read
  kNoMemory,      // memory exhausted; the lines read so far stay
  kCannotOpen,    // the file cannot be opened (it does not exist ...)
  kFailed,        // a read failed; the lines read so far stay
  kAccessDenied,  // reading the file is not allowed (or it is no regular file)
  kStopped,       // Esc stopped a long read; the lines read so far stay
  kTooBig,        // the file is bigger than the memory left; nothing read
};

// What save did, and why it failed: kSaved (every line written; the time
// stamp is the new one), kFailed (the file cannot be created or opened, the
// text cannot fit (kDiskFull), or a write into a new file beside it failed:
// the file is untouched) or kPartial (a write in place did not complete; the
// file holds what was written).
struct SaveStatus {
  SaveResult result = SaveResult::kFailed;
  FileError error = FileError::kNone;
};

// A line buffer that reads itself from a text file and writes itself to one,
// keeping every byte.
//
// As read: an LF ends a line, and the line remembers whether a CR stood
// before it (LineEnd::kCrLf) or not (kLf). Every other byte, a CR not before
// an LF, Ctrl-Z and the zero byte included, is a character of its line. A
// line of the file is one line of the text, however long; a file with a
// line longer than kMaxLineLength is not read (ReadResult::kTooBig). What follows the
// last LF is the last line, ending in nothing, so a file that ends with a
// line end loads with an empty last line. An empty file loads as one empty
// line (readFile of it inserts no line).
//
// As written: each line's characters and its own line end, nothing after
// the last line. So a file read and written again keeps its bytes.
class FileBuffer : public LineBuffer {
 public:
  FileBuffer() = default;
  ~FileBuffer() override = default;

  // Inserts the pending characters as a line ended by an LF (CR LF when the
  // last of them is a CR) between prev and next and advances prev to it; 1,
  // or 0 when memory is exhausted (prev is null then).
  [[nodiscard]] virtual int flushLine(Line*& prev, Line* next);
  // Takes one character of a file being read; 1, or 0 when memory is exhausted.
  [[nodiscard]] virtual int putChar(char c, Line*& prev, Line* next);
  // clear, then readFile into the empty buffer; an empty file gives one empty
  // line. textLineEnd becomes the end of the file's first line that has one,
  // charSet the set of the file's bytes (detectCharSet).
  [[nodiscard]] virtual ReadResult load(const char* path, uint16_t& mode, FileTime& time);
  // clear, then the lines of the open handle up to its end (standard input,
  // whose size is not known beforehand), read as load reads a file. Esc, a
  // failed read and the memory running out all end the read and keep what
  // came, the line it was in included; the memory counts as run out once the
  // bytes read would need more than is left. The handle stays open.
  [[nodiscard]] virtual ReadResult loadStream(int handle);
  // Inserts the file's lines, in order, between prev and next. mode and time
  // receive the permission word and time stamp of the file as it was opened.
  [[nodiscard]] virtual ReadResult readFile(const char* path, uint16_t& mode, FileTime& time, Line* prev,
                                            Line* next);
  // Writes every line through openForSaving (mode: the permission word of a
  // created file and the flags of the request); time receives the new time
  // stamp. An existing file the text cannot fit (a full disk, a file size
  // limit) is left as it was: kFailed with kDiskFull.
  [[nodiscard]] virtual SaveStatus save(const char* path, uint16_t mode, FileTime& time);
  // The bytes the text takes in a file: every line and its own line end.
  int64_t textBytes() const;
  // Writes every line and its line end, in order, through writeBlock to an
  // open handle, showing how far it is; the reason of a write that failed.
  [[nodiscard]] FileResult writeText(int handle);

  // Characters of a line being read that are not inserted yet (0 after a
  // read).
  static std::size_t pendingCount();
  // The character set of the bytes of the last file read.
  static CharSet lastReadCharSet();
  // The hash (ByteHash) of the bytes of the last file read, as read.
  static uint64_t lastReadHash();
  // The hash of the bytes the last writeText wrote (or tried to).
  static uint64_t lastWrittenHash();

 protected:
  // Called by load after each block of the file it reads: done bytes of
  // size (the file's size as it was opened). charSet and textLineEnd are
  // then those of the bytes read so far, so a view can show the lines read
  // while the rest is read on; it may look at them and change nothing.
  virtual void partLoaded(uint64_t done, uint64_t size);

  // Whether load is reading a file: its lines come from the file, not from
  // an edit.
  bool loading = false;

 private:
  [[nodiscard]] Line* takeLine(Line*& prev, Line* next, char* text, uint32_t length, LineEnd end);
  [[nodiscard]] int takePendingLine(Line*& prev, Line* next, LineEnd end);
  // The fast path of readFile: a block of file bytes, cut at its line ends.
  [[nodiscard]] int takeBlock(char* bytes, long count, Line*& prev, Line* next);
  [[nodiscard]] int takePending(const char* bytes, long count);
  // The read loop of readFile and loadStream over an open handle. size is
  // the file's as it was opened; a stream has none, waits for its bytes in
  // steps that let Esc in, and counts its progress in lines.
  [[nodiscard]] ReadResult readOpen(int handle, uint64_t size, bool stream, Line* prev, Line* next);
  // What load and loadStream do around the read: the buffer emptied and its
  // history set aside, then the text's line end and set decided on the whole.
  UndoHistory* beginLoad();
  ReadResult endLoad(ReadResult result, bool stream, UndoHistory* kept);
};
