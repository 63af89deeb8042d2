#include "view/DirList.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "files/Paths.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"

namespace {

constexpr int kListWidth = 25;
// The columns an entry's text fills; the last column of the list stays blank.
constexpr std::size_t kEntryColumns = 24;

// Room for the longest entry: a blank, a name, a blank and a 64-bit size.
constexpr std::size_t kEntrySize = kNameSize + 32;

// The name an entry stands for, into name (kNameSize bytes); false for a
// line that is no entry. A file entry's name ends where the blanks before
// its size begin, so names longer than the twelve columns and names with
// blanks inside come back whole; only blanks at the end of a file name
// cannot be told from the padding.
bool entryName(const char* text, char* name, bool& isDirectory) {
  if (text[0] != ' ' && text[0] != '/') return false;
  isDirectory = text[0] == '/';
  const char* start = text + 1;
  std::size_t length = std::strlen(start);
  if (!isDirectory) {
    const char* sizeBlank = std::strrchr(start, ' ');
    if (sizeBlank) length = static_cast<std::size_t>(sizeBlank - start);
    while (length > 0 && start[length - 1] == ' ') --length;
  }
  if (length == 0 || length >= kNameSize) return false;
  std::memcpy(name, start, length);
  name[length] = 0;
  return true;
}

// One directory search; each entry found with the directory attribute when
// directories is set, or each entry at all otherwise, is formatted and
// inserted in sorted order: kRead when the search ran to its end.
DirRead searchPass(DirList& list, const char* searchPath, uint8_t mask, bool directories) {
  FindData data;
  FileResult found = findFirst(searchPath, mask, data);
  if (!found) return found.error == FileError::kNoMoreFiles ? DirRead::kRead : DirRead::kUnreadable;
  char entry[kEntrySize];
  do {
    bool isDirectory = (data.attributes & kAttrDirectory) != 0;
    if (isDirectory != directories) continue;
    if (directories) {
      std::snprintf(entry, sizeof entry, "/%s", data.name);
    } else {
      // The name padded to twelve cells, not bytes, so that the sizes of
      // UTF-8 names line up with the others'.
      int pad = 12 - textWidth(data.name, std::strlen(data.name));
      std::snprintf(entry, sizeof entry, " %s%*s %10" PRId64, data.name, pad > 0 ? pad : 0, "", data.size);
    }
    if (!list.insertSorted(entry)) {
      findClose(data);
      return DirRead::kNoMemory;
    }
  } while ((found = findNext(data)));
  return found.error == FileError::kNoMoreFiles ? DirRead::kRead : DirRead::kUnreadable;
}

}  // namespace

DirList::DirList() {
  if (!currentDirectory(directory, sizeof directory)) directory[0] = 0;
}

DirList::~DirList() = default;

void DirList::activate() {
  active = 1;
  TextView::activate();
}

void DirList::deactivate() {
  unhighlight();
  TextView::deactivate();
  active = 0;
}

bool DirList::draw() {
  unhighlight();
  bool drawn = TextView::draw();
  drawLongEntries();
  return drawn;
}

void DirList::drawLongEntries() {
  setTextAttr(colour);
  Line* line = top;
  for (int row = y1; line && row <= y2; ++row, line = line->next) {
    char name[kNameSize];
    bool isDirectory = false;
    std::size_t entryLength = std::strlen(line->text);
    if (textWidth(line->text, entryLength) <= static_cast<int>(kEntryColumns) ||
        !entryName(line->text, name, isDirectory) || isDirectory) {
      continue;
    }
    const char* size = std::strrchr(line->text, ' ') + 1;
    std::size_t sizeLength = std::strlen(size);
    if (sizeLength + 2 + 5 > kEntryColumns) continue;  // more digits than any file size has
    int room = static_cast<int>(kEntryColumns - 2 - sizeLength);
    std::size_t length = std::strlen(name);
    // " name", blanks, " size": the size ends where the short entries' do.
    // Cells are counted, and no character is cut.
    char shown[kEntrySize + 8];
    std::size_t at = 0;
    shown[at++] = ' ';
    int cells = textWidth(name, length);
    if (cells > room) {
      // The start and the end of the name, which tell names apart best.
      int headCells = (room - 2) / 2;
      int tailCells = room - 3 - headCells;
      std::size_t head = fittingLength(name, length, headCells);
      std::size_t tail = fittingTail(name, length, tailCells);
      std::memcpy(shown + at, name, head);
      at += head;
      std::memcpy(shown + at, "...", 3);
      at += 3;
      std::memcpy(shown + at, name + tail, length - tail);
      at += length - tail;
      cells = textWidth(name, head) + 3 + textWidth(name + tail, length - tail);
    } else {
      std::memcpy(shown + at, name, length);
      at += length;
    }
    for (; cells < room + 1; ++cells) shown[at++] = ' ';
    std::memcpy(shown + at, size, sizeLength);
    at += sizeLength;
    shown[at++] = ' ';
    shown[at] = 0;
    writeUtf8(x1, row, x2, shown);
  }
}

void DirList::setCursorPos(int x, int y) {
  unhighlight();
  TextView::setCursorPos(x, y);
}

bool DirList::columnRight() { return true; }
bool DirList::columnLeft() { return true; }
bool DirList::charRight() { return true; }
bool DirList::charLeft() { return true; }
bool DirList::lineEnd() { return true; }
bool DirList::lineStart() { return true; }

void DirList::handleKey(uint16_t key) {
  if (key == kEnter) openSelected();
  TextView::handleKey(key);
}

void DirList::showCursor() {
  TextView::showCursor();
  if (!active) return;
  if (barShown && barRow != cursorY) unhighlight();
  if (!barShown) {
    fillAttr(cursorY, x1, x2, attr(palette.lightGray, palette.blue));
    barRow = cursorY;
    barShown = 1;
  }
}

void DirList::unhighlight() {
  if (barShown && active) fillAttr(barRow, x1, x2, colour);
  barShown = 0;
}

bool DirList::open(int x, int y, int n, const char* pathOrPattern) {
  if (!currentDirectory(directory, sizeof directory)) directory[0] = 0;
  setColour(attr(palette.blue, palette.white));
  setBounds(x, y, x + kListWidth - 1, y + n);
  if (n >= 0) clearRect(x1, y1, x2, y2, 0, colour);
  return setPath(pathOrPattern);
}

void DirList::shiftBy(int dx, int dy) {
  TextView::shiftBy(dx, dy);
  barRow = static_cast<int16_t>(barRow + dy);
}

bool DirList::notEmpty() { return first != nullptr; }

bool DirList::hasOneEntry() { return first != nullptr && first == last; }

void DirList::setAttributes(uint16_t mask) { attributes = mask; }

bool DirList::setPattern(const char* text) {
  if (std::strlen(text) >= sizeof pattern) return false;
  std::strcpy(pattern, text);
  return true;
}

bool DirList::setPath(const char* pathOrPattern) {
  char full[kPathSize];
  char newDirectory[kPathSize];
  char name[kNameSize];
  char oldDirectory[kPathSize];
  char oldPattern[kNameSize];
  std::strcpy(oldDirectory, directory);
  std::strcpy(oldPattern, pattern);
  DirRead result = DirRead::kUnreadable;
  if (makeFullPath(full, directory, pathOrPattern ? pathOrPattern : "") &&
      splitPath(full, newDirectory, name)) {
    if (newDirectory[0] == '/') tidyPath(newDirectory);  // a relative directory stays as typed
    std::strcpy(directory, newDirectory);
    std::strcpy(pattern, name[0] ? name : kAllNames);
    result = readDirectory();
  }
  readResult = result;
  if (result == DirRead::kRead) {
    placeCursor();
    redraw();
    return true;
  }
  // What is typed next is taken from the directory that is still shown.
  std::strcpy(directory, oldDirectory);
  std::strcpy(pattern, oldPattern);
  clear();
  resetView();
  postOrDrop(evError, 0, result == DirRead::kNoMemory ? kNotEnoughMemory : kPathCouldNotBeRead);
  return false;
}

// "." and ".." are handled here rather than by listing again through setPath,
// so that a failure is reported once, by the setPath that called us.
DirRead DirList::readDirectory() {
  if (std::strcmp(pattern, "..") == 0) {
    if (!parentDirectory(directory)) return DirRead::kUnreadable;
    std::strcpy(pattern, kAllNames);
  } else if (std::strcmp(pattern, ".") == 0) {
    std::strcpy(pattern, kAllNames);
  }
  bool shown = showHint(kReadingDirectoryHint);
  clear();
  // Names are shown as UTF-8; a byte of a name that fits no UTF-8 form
  // shows as its PC glyph in the marked colour.
  charSet = CharSet::kUtf8;
  // The search cannot tell a missing directory from an empty one; a missing
  // one must not look like a place where a new file could be made.
  DirRead result = DirRead::kUnreadable;
  FileStatus status;
  char searchPath[kPathSize];
  if (pathStatus(directory, status) && (status.mode & kModeDirectory)) {
    std::strcpy(searchPath, directory);
    if (joinPath(searchPath, pattern)) {
      result = searchPass(*this, searchPath, static_cast<uint8_t>(attributes), false);
    }
    std::strcpy(searchPath, directory);
    if (result == DirRead::kRead) {
      result = joinPath(searchPath, kAllNames) ? searchPass(*this, searchPath, kAttrDirectory, true)
                                               : DirRead::kUnreadable;
    }
  }
  if (shown) hideHint();
  current = top = first;
  lineNumber = 0;
  column = 0;
  leftColumn = 0;
  return result;
}

bool DirList::showHint(const char*) { return false; }

void DirList::hideHint() {}

bool DirList::openSelected() {
  char name[kNameSize];
  bool isDirectory = false;
  if (!current || !entryName(current->text, name, isDirectory)) return false;
  if (!isDirectory) return fileChosen(name);
  char oldDirectory[kPathSize];
  char oldPattern[kNameSize];
  std::strcpy(oldDirectory, directory);
  std::strcpy(oldPattern, pattern);
  if (std::strcmp(name, "..") == 0) {
    if (!parentDirectory(directory) && !joinPath(directory, "..")) {
      postOrDrop(evError, 0, kPathCouldNotBeRead);
      return false;
    }
  } else if (std::strcmp(name, ".") != 0) {
    if (!joinPath(directory, name)) {
      postOrDrop(evError, 0, kPathCouldNotBeRead);
      return false;
    }
  }
  if (!hasWildcards(pattern)) std::strcpy(pattern, kAllNames);
  bool listed = setPath(pattern);
  if (!listed) {
    std::strcpy(directory, oldDirectory);
    std::strcpy(pattern, oldPattern);
  }
  return listed;
}

bool DirList::selectName(const char* name) {
  char entry[kNameSize];
  bool isDirectory = false;
  for (Line* line = first; line; line = line->next) {
    if (!entryName(line->text, entry, isDirectory) || compareFileNames(entry, name) != 0) continue;
    top = current = line;
    lineNumber = lineNumberOf(line);
    redraw();
    return true;
  }
  return false;
}
