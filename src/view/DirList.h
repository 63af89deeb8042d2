#pragma once

#include <cstdint>

#include "files/FileServices.h"
#include "view/TextView.h"

inline constexpr char kPathCouldNotBeRead[] = "Specified path could not be read";
inline constexpr char kReadingDirectoryHint[] = "~READING DIRECTORY ENTRIES...~";

// The search mask of the first pass: read-only, system and archive files.
constexpr uint16_t kDirListFileMask = 0x25;

// What reading a directory met: the whole listing (also when nothing
// matches), a directory that is missing or cannot be read, or a lack of
// memory part of the way.
enum class DirRead : uint8_t { kRead, kUnreadable, kNoMemory };

// A text view whose lines are the entries of one directory: first the files
// that match `pattern`, each as " %-12s %10lld" (a blank, the name padded to
// twelve columns, a blank, the size), then the subdirectories, each as `/` and
// its name ("." and ".." among them except at the root). Long names and names
// with blanks are kept whole in the lines; a file entry wider than the list
// is drawn with its name shortened in the middle, so that its size shows. The
// lines stay in the buffer's sorted order (letters folded), so the files come
// first, by name, and the directories after them.
//
// The cursor line is shown as a bar while the list is active. barRow is the
// row the bar was painted on, so that any move of the cursor, whichever way
// it reaches showCursor, takes the bar away from the old row first. The list
// moves only vertically: the horizontal moves do nothing.
//
// Abstract: the owner's derived list decides what choosing a file means.
class DirList : public TextView {
 public:
  // Also moves the bar's row.
  void shiftBy(int dx, int dy) override;
  DirList();
  ~DirList() override;

  void activate() override;
  void deactivate() override;
  bool draw() override;
  void setCursorPos(int x, int y) override;
  bool columnRight() override;
  bool columnLeft() override;
  bool charRight() override;
  bool charLeft() override;
  // Enter opens the cursor entry; every key then goes to the text view.
  void handleKey(uint16_t key) override;
  bool lineEnd() override;
  bool lineStart() override;
  void showCursor() override;

  // Takes the working directory, sets the colour and the rectangle (columns
  // x to x + 24, rows y to y + n), clears it and lists the text through
  // setPath; true when that succeeded.
  virtual bool open(int x, int y, int n, const char* pathOrPattern);
  virtual bool notEmpty();
  // Fills the lines from directory and pattern ("." and ".." as patterns
  // first move there and list every name).
  virtual DirRead readDirectory();
  // Resolves the text against directory (absolute, relative or under `~/`),
  // splits it into directory and pattern ("*.*" for an empty name) and reads
  // the directory. True, or false after posting evError with kPathCouldNotBeRead or
  // kNotEnoughMemory; the list is then emptied to one blank line (none at
  // all when even that cannot be had). On failure directory and pattern stay
  // as they were, so that what is typed next is taken from the directory
  // still shown; a text whose full path does not fit counts as unreadable.
  virtual bool setPath(const char* pathOrPattern);
  // The owner's action for a chosen file name (no directory part).
  virtual bool fileChosen(const char* name) = 0;
  // The list knows no status line: while a directory is read it hands the
  // hint to its owner, which may show it. True when the hint is shown, so that
  // hideHint follows once the reading is over; by default nothing is shown.
  virtual bool showHint(const char* hint);
  virtual void hideHint();
  // A file entry: fileChosen with its name. A directory entry: changes into
  // it and lists it with the same pattern, or with "*.*" when the pattern
  // holds no wildcard; when that directory cannot be read, directory and
  // pattern stay as they were. False without a cursor line, and when the
  // choice or the listing fails.
  virtual bool openSelected();
  virtual void setAttributes(uint16_t mask);
  virtual void unhighlight();
  virtual bool hasOneEntry();
  // Makes the entry whose name equals name the top and cursor line and
  // redraws. Names compare exactly: a.txt is not A.TXT. False with nothing
  // changed.
  virtual bool selectName(const char* name);
  // False (nothing changed) when the text is longer than a name.
  virtual bool setPattern(const char* text);

  uint16_t attributes = kDirListFileMask;
  uint16_t barShown = 0;
  uint16_t active = 0;
  // Absolute, without a trailing `/` except for the root itself.
  char directory[kPathSize] = {};
  char pattern[kNameSize] = {};
  // What the last setPath met: the result of readDirectory, or kUnreadable
  // for a path that could not be made. Tells an owner whether a failure was
  // for lack of memory.
  DirRead readResult = DirRead::kRead;

 private:
  int16_t barRow = 0;

  // Over what the text view drew: each visible file entry wider than the
  // list, with its name shortened so that the size fits.
  void drawLongEntries();
};
