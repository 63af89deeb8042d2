#include "editwin/FileWindow.h"

#include <cstdio>
#include <cstring>

#include "core/EventQueue.h"
#include "dialogs/MessageBox.h"
#include "dialogs/YesNoCancelBox.h"
#include "files/FileDialog.h"
#include "files/Paths.h"
#include "windows/Messages.h"
#include "windows/StatusLine.h"

namespace {

inline constexpr char kSaveChangesText[] = "Would you like to save \"%s\" ?";
inline constexpr char kReplaceFileText[] = "\"%s\" already exists. Replace?";
inline constexpr char kOverrideAccessText[] = "Access denied for \"%s\". Override?";
inline constexpr char kForeignChangeText[] =
    "\"%s\" was recently modified by a foreign process.\n"
    "Saving it may cause inconsistencies. Save anyway?";
inline constexpr char kNoBackupText[] = "No backup of \"%s\" could be made. Save anyway?";

constexpr int kNameWidth = 30;
constexpr int kForeignNameWidth = 14;
// Numbered emergency names are tried up to this number.
constexpr int kMaxEmergencyNumber = 999;

// The text of the question being asked. A box shows its text when it opens
// and never again, so one buffer serves every question.
char questionText[200];

// Every file window, newest first: the emergency save looks at the copies the
// others have written.
FileWindow* fileWindows = nullptr;

bool copyName(char* field, const char* name) {
  std::size_t length = std::strlen(name);
  if (length >= kWindowFileNameSize) return false;
  if (field != name) std::memcpy(field, name, length + 1);
  return true;
}

// A name too long for the window's fields is refused, never cut short.
void reportNameTooLong() { postEvent(evError, kErrorPathNotFound, kCannotSave); }

bool sameFile(const char* a, const char* b) {
  FileIdentity first;
  FileIdentity second;
  return fileIdentity(a, first) && fileIdentity(b, second) && first == second;
}

// Appends ".<number>" to text; signal-safe.
void appendNumber(char* text, int number) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  char* end = text + std::strlen(text);
  *end++ = '.';
  while (count > 0) *end++ = digits[--count];
  *end = 0;
}

}  // namespace

FileWindow::FileWindow() {
  nextFileWindow = fileWindows;
  fileWindows = this;
}

FileWindow::~FileWindow() {
  for (FileWindow** link = &fileWindows; *link != nullptr; link = &(*link)->nextFileWindow) {
    if (*link == this) {
      *link = nextFileWindow;
      break;
    }
  }
}

Line* FileWindow::insertLine(Line* before, Line* after, const char* text, uint16_t size) {
  modified = 1;
  return EditWindow::insertLine(before, after, text, size);
}

int FileWindow::deleteLine(Line* line) {
  modified = 1;
  return EditWindow::deleteLine(line);
}

int FileWindow::openWithName(const char* name) {
  int result = EditWindow::openWithName(name);
  if (result) {
    modified = 0;
    undoHistory.clear();
    undoHistory.markSaved();
  }
  return result;
}

void FileWindow::historyMoved() { modified = undoHistory.atSavedState() ? 0 : 1; }

bool FileWindow::isOwnIdentity(uintptr_t param) const { return param == paramOf(self); }

void FileWindow::handleEvent() {
  // After a window event the object may be gone.
  if (currentEvent.code == evWindow) {
    EditWindow::handleEvent();
    return;
  }
  Event event = currentEvent;
  EditWindow::handleEvent();
  bool mine = isOwnIdentity(event.param);
  switch (event.code) {
    case evSaveAs:
      if (event.value == 1 && saveAsArmed) {
        saveAsArmed = 0;
        const char* name = paramAs<const char>(event.param);
        if (!copyName(pendingName, name)) {
          reportNameTooLong();
          break;
        }
        saveAs(pendingName);
      } else if (event.value == 0 && mine) {
        saveAsArmed = 1;
      }
      break;
    case evSave:
      if (mine) saveFile();
      break;
    case evYes:
      if (!mine) break;
      switch (event.value) {
        case kSaveChangesQuestion:
          postEvent(evWindow, saveFile() ? wvCloseNow : wvCloseRefused, self);
          break;
        case kReplaceFileQuestion:
          renameAndWrite(pendingName);
          break;
        case kOverrideAccessQuestion:
          overrideAccess();
          break;
        case kForeignChangeQuestion:
          writeTo(fileName);
          break;
        case kNoBackupQuestion:
          writeAndTake(questionTarget, false);
          break;
      }
      break;
    case evNo:
      if (!mine) break;
      if (event.value == kSaveChangesQuestion) postEvent(evWindow, wvCloseNow, self);
      if (event.value == kForeignChangeQuestion) showMessage(kForeignChangeAdvice);
      break;
    case evCancel:
      if (mine && event.value == kSaveChangesQuestion) postEvent(evWindow, wvCloseRefused, self);
      break;
  }
}

void FileWindow::includeFile(uint16_t dialogId, const char* name) {
  EditWindow::includeFile(dialogId, name);
  if (dialogId == kSaveNewFileReply) saveAs(name);
}

int FileWindow::loadFile(const char* name) {
  if (std::strlen(name) >= kWindowFileNameSize) {
    postEvent(evError, kErrorPathNotFound, kCannotReadFile);
    return 0;
  }
  pushStatus(kReadingHint);
  int result = FileBuffer::load(name, mode, time);
  popStatus();
  if (result == kReadOk && !(mode & kModeWritable)) postEvent(evError, 0, kReadOnlyWarning);
  switch (result) {
    case kReadNoMemory:
      postEvent(evError, 0, kOutOfMemory);
      return 0;
    case kReadFailed:
      postEvent(evError, 0, kCannotReadFile);
      return 0;
    case kReadAccessDenied:
      postEvent(evError, 0, kNotAllowedToRead);
      return 0;
    case kReadCannotOpen:
      origin = kOriginNewName;
      break;
    default:
      origin = kOriginFile;
      break;
  }
  return openWithName(name);
}

int FileWindow::newFile() {
  origin = kOriginUntitled;
  return openWithName(kUntitledName);
}

int FileWindow::saveFile() {
  if (origin == kOriginUntitled) {
    openFileDialog(kSaveNewFileTitle, kAllNames, kSaveNewFileReply);
    return 0;
  }
  if (origin == kOriginFile) {
    // A file that is gone (deleted, or its directory moved away) has changed
    // just as much as one rewritten by another program.
    FileStatus status;
    if (!pathStatus(fileName, status) || !(status.time == time)) {
      ask(kForeignChangeQuestion, kForeignChangeText, fileName, kForeignNameWidth);
      return 0;
    }
  }
  return writeTo(fileName);
}

int FileWindow::closeRequest() {
  if (!modified) {
    postEvent(evWindow, wvCloseNow, self);
    return 1;
  }
  if (!ask(kSaveChangesQuestion, kSaveChangesText, fileName, kNameWidth)) {
    postEvent(evError, 0, kOutOfMemory);
    postEvent(evWindow, wvCloseRefused, self);
    return 0;
  }
  return 1;
}

int FileWindow::saveAs(const char* name) {
  if (!copyName(pendingName, name)) {
    reportNameTooLong();
    return 0;
  }
  if (fileExists(pendingName)) {
    ask(kReplaceFileQuestion, kReplaceFileText, pendingName, kNameWidth);
    return 0;
  }
  return renameAndWrite(pendingName);
}

int FileWindow::renameAndWrite(const char* name) { return writeAndTake(name, true); }

int FileWindow::writeTo(const char* name) { return write(name, true); }

int FileWindow::writeAndTake(const char* name, bool withBackup) {
  if (std::strlen(name) >= kWindowFileNameSize) {
    reportNameTooLong();
    return 0;
  }
  if (!write(name, withBackup)) return 0;
  if (name != fileName) std::memmove(fileName, name, std::strlen(name) + 1);
  drawFrame();
  showCursor();
  return 1;
}

int FileWindow::write(const char* name, bool withBackup) {
  pushStatus(kSavingHint);
  if (withBackup) {
    // The window's own file is backed up whatever the target; a different
    // target that exists is the file about to be overwritten, so its
    // contents must be safe as well before it is truncated.
    bool safe = makeBackup(fileName);
    if (!sameFile(name, fileName)) safe = makeBackup(name);
    if (!safe) {
      popStatus();
      showCursor();
      setQuestionTarget(name);
      ask(kNoBackupQuestion, kNoBackupText, name, kNameWidth);
      return 0;
    }
  }
  FileTime written;
  int result = FileBuffer::save(name, mode, written);
  popStatus();
  showCursor();
  if (result == kSaveOk) {
    time = written;
    modified = 0;
    undoHistory.markSaved();
    FileIdentity identity;
    if (hasPartialFile && fileIdentity(name, identity) && identity == partialFile) hasPartialFile = false;
    return 1;
  }
  int error = fileError();
  if (result == kSaveCannotCreate && error == kErrorAccessDenied) {
    setQuestionTarget(name);
    ask(kOverrideAccessQuestion, kOverrideAccessText, name, kNameWidth);
    return 0;
  }
  if (result == kSaveWriteFailed) {
    // The file now holds part of the text; its backup holds what it had.
    // Remember it, so that the next save does not copy it over that backup,
    // and take its stamp when it is the window's file, so that the next
    // save does not take the partial write for a foreign change.
    FileStatus status;
    if (fileIdentity(name, partialFile) && pathStatus(name, status)) {
      hasPartialFile = true;
      partialTime = status.time;
      if (sameFile(name, fileName)) time = status.time;
    }
  }
  postEvent(evError, static_cast<uint16_t>(error), kCannotSave);
  return 0;
}

int FileWindow::overrideAccess() {
  const char* target = questionTarget[0] != 0 ? questionTarget : fileName;
  if (!changePermission(target, mode | kModeWritable)) {
    postEvent(evError, static_cast<uint16_t>(fileError()), kCannotChangeAccess);
    return 0;
  }
  mode |= kModeWritable;
  return writeAndTake(target, true);
}

int FileWindow::makeBackup(const char* name) {
  char backup[kPathSize];
  bool named = std::strlen(name) < sizeof backup;
  if (named) {
    std::strcpy(backup, name);
    int replaced = replaceExtension(backup, kBackupExtension, sizeof backup);
    named = replaced > 0 || (replaced == 0 && appendExtension(backup, kBackupExtension, sizeof backup));
  }
  if (!named) return fileExists(name) ? 0 : 1;
  if (compareFileNames(backup, name) == 0) return 1;
  if (hasPartialFile) {
    // The backup already holds what this partial file had before.
    FileIdentity identity;
    FileStatus status;
    if (fileIdentity(name, identity) && identity == partialFile && pathStatus(name, status) &&
        status.time == partialTime) {
      return 1;
    }
  }
  if (copyFile(name, backup)) return 1;
  return fileExists(name) ? 0 : 1;
}

void FileWindow::setQuestionTarget(const char* name) {
  if (name != questionTarget) std::memmove(questionTarget, name, std::strlen(name) + 1);
}

int FileWindow::ask(uint16_t id, const char* format, const char* name, int width) {
  char shortName[kNameWidth + 1];
  shortenPath(shortName, name, width);
  std::snprintf(questionText, sizeof questionText, format, shortName);
  return askQuestion(questionText, id, self);
}

bool FileWindow::emergencyNameTaken(const FileWindow* writer, const FileIdentity& candidate) {
  for (const FileWindow* w = fileWindows; w != nullptr; w = w->nextFileWindow) {
    if (w != writer && w->hasEmergencyCopy && w->emergencyCopy == candidate) return true;
  }
  // No emergency copy goes over the file of an open window, this one's own
  // included: that file holds the last text saved.
  for (const EditWindow* e = editWindowList; e != nullptr; e = e->nextEditWindow) {
    FileIdentity own;
    if (fileIdentity(e->fileName, own) && own == candidate) return true;
  }
  return false;
}

void FileWindow::emergencySave() {
  if (!modified) return;
  char base[kPathSize];
  std::size_t length = std::strlen(fileName);
  std::memcpy(base, fileName, length + 1);
  int replaced = replaceExtension(base, kEmergencyExtension, sizeof base);
  if (replaced < 0) return;
  if (replaced == 0 && !appendExtension(base, kEmergencyExtension, sizeof base)) return;
  // base ends in ".#"; a name another window's copy took becomes
  // "<name>.<n>.#" instead.
  char candidate[kPathSize];
  std::memcpy(candidate, base, std::strlen(base) + 1);
  std::size_t stem = std::strlen(base) - 1;  // up to and with the last dot
  for (int suffix = 1;; ++suffix) {
    FileIdentity identity;
    if (!fileIdentity(candidate, identity) || !emergencyNameTaken(this, identity)) break;
    if (suffix > kMaxEmergencyNumber || stem + 12 >= sizeof candidate) return;
    std::memcpy(candidate, base, stem - 1);  // without the dot: appendNumber puts it back
    candidate[stem - 1] = 0;
    appendNumber(candidate, suffix);
    std::strcat(candidate, ".#");
  }
  FileTime written;
  FileBuffer::save(candidate, kEmergencyMode, written);
  hasEmergencyCopy = fileIdentity(candidate, emergencyCopy) != 0;
}
