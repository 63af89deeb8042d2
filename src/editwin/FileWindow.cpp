#include "editwin/FileWindow.h"

#include <cstdio>
#include <cstring>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "core/Progress.h"
#include "dialogs/MessageBox.h"
#include "dialogs/YesNoCancelBox.h"
#include "editing/Editor.h"
#include "filedialog/FileDialog.h"
#include "files/Paths.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "platform/Unicode.h"
#include "syntax/SyntaxSet.h"
#include "view/SyntaxColouring.h"
#include "windows/StatusLine.h"

namespace {

inline constexpr char kSaveChangesText[] = "Would you like to save \"%s\" ?";
inline constexpr char kReplaceFileText[] = "\"%s\" already exists. Replace?";
inline constexpr char kOverrideAccessText[] = "Access denied for \"%s\". Override?";
inline constexpr char kForeignChangeText[] =
    "\"%s\" was recently modified by a foreign process.\n"
    "Saving it may cause inconsistencies. Save anyway?";
inline constexpr char kDeletedText[] =
    "\"%s\" was deleted by a foreign process.\n"
    "Save it again?";
inline constexpr char kNoBackupText[] = "No backup of \"%s\" could be made. Save anyway?";
inline constexpr char kBreakLinksText[] = "\"%s\" has other links; saving breaks them. Save anyway?";
inline constexpr char kNowALinkText[] =
    "\"%s\" is now a link to \"%s\".\n"
    "It is not the file that was read. Save anyway?";
inline constexpr char kNowADifferentText[] =
    "\"%s\" is now a different file.\n"
    "It is not the file that was read. Save anyway?";

constexpr int kNameWidth = 30;
constexpr int kForeignNameWidth = 14;
// A file of at least this size is shown before it is read to its end: a
// smaller one is read in a few milliseconds, sooner than a screen shown
// twice would be.
constexpr uint64_t kShowEarlyFrom = uint64_t{4} << 20;
// Numbered emergency names are tried up to this number.
constexpr int kMaxEmergencyNumber = 999;

// The room for a question's text with its names. A box shows its text
// when it opens and never again, so the text is made on the stack.
constexpr int kQuestionTextSize = 400;

inline constexpr char kSavedAsText[] = " was saved as ";
inline constexpr char kNotSavedText[] = " could not be saved\n";
inline constexpr char kCutShortText[] = " was cut short while saved in place: its text is in ";
inline constexpr char kOldFileText[] = ", the old file in ";
inline constexpr char kNoOldFileText[] = "; no copy of the old file was kept\n";

// The emergency pass's report, kept outside the stack and never allocated,
// and the directory of its last resort (with its '/').
EmergencyReport savedReport;
char reportText[8192];
char emergencyDirectory[kPathSize];

// Appends to the report; what does not fit is left out. Signal-safe.
void appendReport(const char* text) {
  std::size_t length = std::strlen(text);
  if (savedReport.length + length >= sizeof reportText) return;
  std::memcpy(reportText + savedReport.length, text, length + 1);
  savedReport.length += length;
}

// Appends a file name as the terminal may show it: UTF-8 as it is, and
// each byte that fits no UTF-8 form, or that forms a control character
// (C0, DEL, C1, a direction override, a line or paragraph separator), as
// \xNN, so that no name can send the terminal a sequence of its own.
// Signal-safe.
void appendReportName(const char* name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t length = std::strlen(name);
  for (std::size_t at = 0; at < length;) {
    uint32_t codePoint = 0;
    int bytes = decodeUtf8(name + at, length - at, codePoint);
    bool control = bytes <= 0 || codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) ||
                   (codePoint >= 0x202A && codePoint <= 0x202E) ||
                   (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0x2028 || codePoint == 0x2029;
    if (bytes <= 0) bytes = 1;
    char form[4 * 4 + 1];
    std::size_t made = 0;
    if (control) {
      for (int i = 0; i < bytes; ++i) {
        uint8_t byte = static_cast<uint8_t>(name[at + static_cast<std::size_t>(i)]);
        form[made++] = '\\';
        form[made++] = 'x';
        form[made++] = kHex[byte >> 4];
        form[made++] = kHex[byte & 15];
      }
    } else {
      std::memcpy(form, name + at, static_cast<std::size_t>(bytes));
      made = static_cast<std::size_t>(bytes);
    }
    form[made] = 0;
    appendReport(form);
    at += static_cast<std::size_t>(bytes);
  }
}

bool copyName(char* field, const char* name) {
  std::size_t length = std::strlen(name);
  if (length >= kWindowFileNameSize) return false;
  if (field != name) std::memcpy(field, name, length + 1);
  return true;
}

// A name too long for the window's fields is refused, never cut short.
void reportNameTooLong() { postOrDrop(evError, errorNumber(FileError::kPathNotFound), kCannotSave); }

// What a path names when it is not a regular file: kIsADirectory,
// kNotARegularFile, or null for a regular file or nothing at all.
const char* notAFile(const char* path, const char* directory, const char* other) {
  FileStatus status;
  if (!pathStatus(path, status) || (status.mode & kModeRegular)) return nullptr;
  return (status.mode & kModeDirectory) ? directory : other;
}

// The message of a failed save, by the reason of the failure.
const char* saveFailureText(FileError error, const char* path) {
  switch (error) {
    case FileError::kFileNotFound:
    case FileError::kPathNotFound:
      return kCannotSave;
    case FileError::kDiskFull:
      return kDiskFull;
    case FileError::kNotAFile: {
      const char* what = notAFile(path, kSaveIsADirectory, kSaveNotAFile);
      return what != nullptr ? what : kSaveNotAFile;
    }
    case FileError::kAccessDenied:
      return kSaveAccessDenied;
    default:
      return kWriteError;
  }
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

// The window's text as the save service writes it.
class BufferWriter : public TextWriter {
 public:
  explicit BufferWriter(FileBuffer& buffer) : text(buffer) {}
  int64_t textBytes() override { return text.textBytes(); }
  FileResult writeText(int handle) override { return text.writeText(handle); }

 private:
  FileBuffer& text;
};

}  // namespace

FileWindow::FileWindow() = default;

FileWindow::~FileWindow() = default;

Line* FileWindow::insertLine(Line* before, Line* after, const char* text, uint32_t size) {
  Line* line = EditWindow::insertLine(before, after, text, size);
  // A text being loaded is its file: a copy written on the way out while it
  // is read would be a part of the file, saved as if it held changes.
  if (line != nullptr && !loading) modified = 1;
  if (!loading) headerChanged();
  return line;
}

Line* FileWindow::replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                              uint32_t inserted) {
  Line* fresh = EditWindow::replaceSpan(line, offset, removed, bytes, inserted);
  if (fresh != nullptr) modified = 1;
  headerChanged();
  return fresh;
}

int FileWindow::deleteLine(Line* line) {
  modified = 1;
  int result = EditWindow::deleteLine(line);
  headerChanged();
  return result;
}

void FileWindow::chooseSyntax(const char* path) {
  SyntaxSet* rules = syntaxRules();
  if (rules == nullptr) return;
  Syntax* syntax = rules->choose(path, first != nullptr ? first->text : nullptr,
                                 first != nullptr ? static_cast<int>(lineLength(first)) : 0);
  headerSeen = first;
  if (syntax != syntaxColouring.syntax()) invalidate();
  syntaxColouring.setSyntax(syntax);
  // Its rules are compiled now, so that one that does not compile is named
  // as the file opens.
  if (syntax != nullptr) rules->prepare(*syntax, charSet == CharSet::kUtf8);
}

void FileWindow::tellRuleFailure() {
  SyntaxSet* rules = syntaxRules();
  const char* failure = rules != nullptr ? rules->takeFailure() : nullptr;
  if (failure == nullptr) return;
  // The set's text may move as failures are added: the message keeps a
  // copy.
  static char message[kWindowFileNameSize];
  std::snprintf(message, sizeof message, "%s", failure);
  showStatusMessage(message);
}

void FileWindow::headerChanged() {
  if (first == headerSeen || syntaxColouring.syntax() != nullptr || loadingName != nullptr) return;
  headerSeen = first;
  chooseSyntax(nullptr);
  tellRuleFailure();
}

bool FileWindow::openWithName(const char* name) {
  bool result = EditWindow::openWithName(name);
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
  if (dispatch.currentEvent.code == evWindow) {
    EditWindow::handleEvent();
    return;
  }
  Event event = dispatch.currentEvent;
  EditWindow::handleEvent();
  bool mine = isOwnIdentity(event.param);
  if (event.code == evSave && mine) saveFile();
}

bool FileWindow::loadFile(const char* name) {
  if (std::strlen(name) >= kWindowFileNameSize) {
    postOrDrop(evError, errorNumber(FileError::kPathNotFound), kCannotReadFile);
    return false;
  }
  // The tab width is the window's before its first picture, which a big
  // file gets while it is read.
  takeSettings(name, true);
  pushStatus(kReadingHint);
  loadingName = name;
  // By its name, so that a big file is coloured as soon as it shows.
  chooseSyntax(name);
  ReadResult result = FileBuffer::load(name, mode, time);
  loadingName = nullptr;
  popStatus();
  // Then by its first line, when its name told nothing.
  if (syntaxColouring.syntax() == nullptr && result == ReadResult::kOk) chooseSyntax(name);
  bool shown = shownEarly;
  shownEarly = false;
  // A window shown while its file was read goes again with the read.
  if (shown && result != ReadResult::kOk) close();
  // A window that changes nothing has no use for the warning.
  if (result == ReadResult::kOk && !(mode & kModeWritable) && !viewOnly)
    postOrDrop(evError, 0, kReadOnlyWarning);
  switch (result) {
    case ReadResult::kStopped:
      // Stopped by the user: no window, and the lines read go at once. The
      // screen shows the stop first: millions of lines take a while to free.
      if (Console* console = activeConsole()) console->flush();
      clear();
      return false;
    case ReadResult::kNoMemory:
      postOrDrop(evError, 0, kOutOfMemory);
      return false;
    case ReadResult::kTooBig:
      postOrDrop(evError, 0, kFileTooBigMessage);
      return false;
    case ReadResult::kFailed:
      postOrDrop(evError, 0, kCannotReadFile);
      return false;
    case ReadResult::kAccessDenied: {
      const char* what = notAFile(name, kIsADirectory, kNotARegularFile);
      postOrDrop(evError, 0, what != nullptr ? what : kNotAllowedToRead);
      return false;
    }
    case ReadResult::kCannotOpen:
      origin = kOriginNewName;
      break;
    default:
      origin = kOriginFile;
      break;
  }
  // What an earlier run ended at once left in the directory goes; the
  // name is taken as it is now, to be compared at the next save.
  removeStaleTemporaries(name);
  recordName(name, nameRead);
  nameRead.timed = origin == kOriginFile;
  if (result == ReadResult::kCannotOpen) {
    nameRead.exists = false;
  } else {
    nameRead.time = time;
  }
  settleText();
  baseHash = FileBuffer::lastReadHash();
  if (!shown) {
    if (!openWithName(name)) return false;
    startJournal(origin == kOriginFile, journal::Origin::kFile);
    goToOpeningPlace();
    tellRuleFailure();
    showBrokenMessage();
    offerRecovery();
    return true;
  }
  // The whole text is there now, and its character set may have been
  // decided otherwise than by its first lines.
  modified = 0;
  undoHistory.clear();
  undoHistory.markSaved();
  startJournal(origin == kOriginFile, journal::Origin::kFile);
  redraw();
  goToOpeningPlace();
  tellRuleFailure();
  showBrokenMessage();
  offerRecovery();
  return true;
}

void FileWindow::startJournal(bool onDisk, journal::Origin from) {
  journal::Header base;
  base.origin = from;
  if (from == journal::Origin::kFile) std::snprintf(base.path, sizeof base.path, "%s", fileName);
  // A text that no file holds carries its base in the journal.
  base.baseIncluded = !onDisk;
  if (onDisk) {
    base.device = nameRead.file.device;
    base.inode = nameRead.file.number;
    base.size = time.size;
    base.seconds = time.seconds;
    base.nanoseconds = time.nanoseconds;
    base.hash = baseHash;
  }
  beginJournal(base);
}

void FileWindow::takeSettings(const char* name, bool withTabWidth) {
  settingsTaken = true;
  settingsText[0] = 0;
  int line = 0;
  EditorConfigRead read = readEditorConfig(name, settings, line);
  if (read == EditorConfigRead::kBroken) {
    if (line > 0) {
      std::snprintf(brokenText, sizeof brokenText, kBrokenEditorConfigAt, line);
      brokenMessage = brokenText;
    } else {
      brokenMessage = kBrokenEditorConfig;
    }
  }
  if (read != EditorConfigRead::kRead) return;
  char digits[16];
  if (settings.indentStyle != EditorConfig::IndentStyle::kUnset) {
    bool tabs = settings.indentStyle == EditorConfig::IndentStyle::kTabs;
    indentStyle = tabs ? IndentStyle::kTabs : IndentStyle::kSpaces;
    describeSetting("indent_style", tabs ? "tab" : "space");
  }
  if (settings.indentSize > 0) {
    indentSize = settings.indentSize;
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(indentSize));
    describeSetting("indent_size", digits);
  }
  if (withTabWidth && settings.tabWidth > 0 && settings.tabWidth <= kMaxTabWidth) {
    setTabWidth(settings.tabWidth);
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(tabWidth));
    describeSetting("tab_width", digits);
  }
  if (settings.insertFinalNewline) describeSetting("insert_final_newline", "true");
  if (settings.trimTrailingWhitespace) describeSetting("trim_trailing_whitespace", "true");
}

void FileWindow::settleText() {
  bool empty = first == nullptr || (first == last && lineLength(first) == 0);
  if (empty && settings.endOfLine != EditorConfig::EndOfLine::kUnset) {
    bool crlf = settings.endOfLine == EditorConfig::EndOfLine::kCrLf;
    textLineEnd = crlf ? LineEnd::kCrLf : LineEnd::kLf;
    describeSetting("end_of_line", crlf ? "crlf" : "lf");
  }
  if (settings.charsetUtf8 && charSet == CharSet::kUnset) {
    charSet = CharSet::kUtf8;
    describeSetting("charset", "utf-8");
  }
}

void FileWindow::describeSetting(const char* name, const char* value) {
  if (settingsText[0] == 0) std::snprintf(settingsText, sizeof settingsText, "%s", kEditorConfigHeading);
  std::size_t length = std::strlen(settingsText);
  std::snprintf(settingsText + length, sizeof settingsText - length, "\n  %s = %s", name, value);
}

void FileWindow::showBrokenMessage() {
  if (brokenMessage == nullptr) return;
  showStatusMessage(brokenMessage);
  brokenMessage = nullptr;
}

void FileWindow::tidyForSave(const char* name) {
  if (viewOnly) return;
  EditorConfig rules;
  int line = 0;
  EditorConfigRead read = readEditorConfig(name, rules, line);
  if (read == EditorConfigRead::kBroken) {
    if (line > 0) {
      std::snprintf(brokenText, sizeof brokenText, kBrokenEditorConfigAt, line);
      brokenMessage = brokenText;
    } else {
      brokenMessage = kBrokenEditorConfig;
    }
  }
  if (read != EditorConfigRead::kRead || !(rules.trimTrailingWhitespace || rules.insertFinalNewline)) return;
  beginChange();
  if (rules.trimTrailingWhitespace) trimTrailingBlanks();
  if (rules.insertFinalNewline) endWithLineEnd();
  endChange();
}

void FileWindow::goToOpeningPlace() {
  if (openingPlace.line == 0) return;
  goToPlace(openingPlace);
  openingPlace = TextPlace{};
}

void FileWindow::partLoaded(uint64_t done, uint64_t size) {
  EditWindow::partLoaded(done, size);
  // A line is read whole once the next one has begun.
  if (shownEarly && openingPlace.line != 0 && openingPlace.line < lineCount()) {
    goToOpeningPlace();
    if (Console* console = activeConsole()) console->flush();
  }
  if (shownEarly || loadingName == nullptr || size < kShowEarlyFrom || done >= size) return;
  if (lineCount() < desktopBottom() - desktopTop() + 1) return;
  // The window's hint goes on the stack above the reading one: the reading
  // hint moves to the top, to be popped when the read ends.
  popStatus();
  if (!createWindow(loadingName)) {
    // Shown when read, as a smaller file is, or refused then.
    pushStatus(kReadingHint);
    loadingName = nullptr;
    return;
  }
  origin = kOriginFile;
  open();
  pushStatus(kReadingHint);
  shownEarly = true;
  if (openingPlace.line != 0 && openingPlace.line < lineCount()) goToOpeningPlace();
  if (Console* console = activeConsole()) console->flush();
}

bool FileWindow::newFile() {
  origin = kOriginUntitled;
  if (!openWithName(kUntitledName)) return 0;
  startJournal(false, journal::Origin::kUntitled);
  return 1;
}

bool FileWindow::loadInput() {
  OpenedFile opened = openStandardInput();
  if (!opened) {
    postOrDrop(evError, 0, kNoStandardInput);
    return false;
  }
  int handle = opened.handle;
  pushStatus(kReadingHint);
  ReadResult result = FileBuffer::loadStream(handle);
  // The writer learns at its next write that nobody reads any more.
  closeFile(handle);
  popStatus();
  if (first == nullptr) {
    postOrDrop(evError, 0, kNotEnoughMemoryMessage);
    return false;
  }
  origin = kOriginUntitled;
  if (!openWithName(kUntitledName)) {
    clear();
    return false;
  }
  chooseSyntax(nullptr);
  tellRuleFailure();
  // Nothing of it is on disk, so closing asks; a view has nothing to lose.
  modified = viewOnly ? 0 : 1;
  startJournal(false, journal::Origin::kStandardInput);
  if (result == ReadResult::kNoMemory) {
    postOrDrop(evError, 0, kNotEnoughMemoryMessage);
  } else if (result == ReadResult::kFailed) {
    postOrDrop(evError, 0, kCannotReadInput);
  } else if (result == ReadResult::kStopped) {
    // The place after the last line end read is no line that came.
    int64_t lines = lineCount();
    if (lines > 0 && lineLength(last) == 0) --lines;
    static char stopped[64];
    std::snprintf(stopped, sizeof stopped, kInputStoppedText, static_cast<long long>(lines));
    showStatusMessage(stopped);
  }
  return true;
}

bool FileWindow::saveFile() {
  if (origin == kOriginUntitled) {
    openSaveAsDialog(kSaveNewFileTitle);
    return false;
  }
  allowed = SaveAllowance{};
  return write(fileName);
}

bool FileWindow::closeRequest() {
  if (!modified) {
    postOrDrop(evWindow, wvCloseNow, self);
    return true;
  }
  // Yes closes once the text is saved; No closes without saving; Cancel
  // keeps the window, and says so to an Exit under way.
  Reply<Answer> reply{self, [this](Answer answer) {
                        bool close = answer == Answer::kNo || (answer == Answer::kYes && saveFile());
                        postOrDrop(evWindow, close ? wvCloseNow : wvCloseRefused, self);
                      }};
  if (!ask(kSaveChangesText, fileName, kNameWidth, reply)) {
    postOrDrop(evError, 0, kOutOfMemory);
    postOrDrop(evWindow, wvCloseRefused, self);
    return false;
  }
  return true;
}

void FileWindow::openSaveAsDialog(const char* dialogTitle) {
  openFileDialog(dialogTitle, kAllNames, {self, [this](const char* name) { saveAs(name); }});
}

bool FileWindow::saveAs(const char* name) {
  if (!copyName(pendingName, name)) {
    reportNameTooLong();
    return false;
  }
  if (fileExists(pendingName)) {
    ask(kReplaceFileText, pendingName, kNameWidth, {self, [this](Answer answer) {
                                                      if (answer == Answer::kYes) renameAndWrite(pendingName);
                                                    }});
    return false;
  }
  return renameAndWrite(pendingName);
}

bool FileWindow::renameAndWrite(const char* name) {
  allowed = SaveAllowance{};
  return writeAndTake(name);
}

bool FileWindow::writeTo(const char* name) {
  allowed.nameChanged = true;
  return write(name);
}

bool FileWindow::writeAndTake(const char* name) {
  if (std::strlen(name) >= kWindowFileNameSize) {
    reportNameTooLong();
    return false;
  }
  if (!write(name)) return false;
  if (name != fileName) {
    std::memmove(fileName, name, std::strlen(name) + 1);
    // A new name may be of another kind of file; colour on or off stays.
    chooseSyntax(fileName);
    tellRuleFailure();
  }
  // A text that had no name takes its settings now; its tab width stays
  // what the window has drawn with.
  if (!settingsTaken) {
    takeSettings(fileName, false);
    settleText();
    brokenMessage = nullptr;
  }
  nameRead = outcome.written;
  nameRead.timed = origin == kOriginFile;
  // The file written under the new name is the journal's base now.
  startJournal(true, journal::Origin::kFile);
  drawFrame();
  showCursor();
  return true;
}

bool FileWindow::write(const char* name) {
  // A directory or a FIFO is never written, and has no backup to ask about.
  if (const char* what = notAFile(name, kSaveIsADirectory, kSaveNotAFile)) {
    postOrDrop(evError, errorNumber(FileError::kNotAFile), what);
    return false;
  }
  // Only the window's own name has a file read under it to compare with.
  bool own = name == fileName || std::strcmp(name, fileName) == 0;
  const NameRecord* read = own && origin != kOriginUntitled ? &nameRead : nullptr;
  if (hasPartialFile) {
    // The backup already holds what this partial file had before.
    FileIdentity identity;
    FileStatus status;
    allowed.backupHolds = fileIdentity(name, identity) && identity == partialFile &&
                          pathStatus(name, status) && status.time == partialTime;
  }
  tidyForSave(name);
  pushStatus(kSavingHint);
  BufferWriter writer(*this);
  saveSafely(name, writer, mode, allowed, read, own ? nullptr : fileName, outcome);
  popStatus();
  showBrokenMessage();
  showCursor();
  FileError error = outcome.error;
  switch (outcome.result) {
    case SaveResult::kSaved: {
      time = outcome.written.time;
      if (own) nameRead = outcome.written;
      // A file the window made itself is not watched for changes of others.
      nameRead.timed = origin == kOriginFile;
      modified = 0;
      undoHistory.markSaved();
      baseHash = FileBuffer::lastWrittenHash();
      // The file as written is the journal's base from now on; a copy
      // written elsewhere leaves the journal as it is.
      if (own) startJournal(true, journal::Origin::kFile);
      FileIdentity identity;
      if (hasPartialFile && fileIdentity(name, identity) && identity == partialFile) hasPartialFile = false;
      if (outcome.backupNameTooLong) postOrDrop(evError, 0, kNoBackupNameTooLong);
      return true;
    }
    case SaveResult::kDeleted:
      ask(kDeletedText, name, kForeignNameWidth, {self, [this](Answer answer) {
                                                    if (answer == Answer::kYes) writeTo(fileName);
                                                  }});
      return false;
    case SaveResult::kForeignChange:
      ask(kForeignChangeText, name, kForeignNameWidth, {self, [this](Answer answer) {
                                                          if (answer == Answer::kYes) writeTo(fileName);
                                                          if (answer == Answer::kNo)
                                                            showMessage(kForeignChangeAdvice);
                                                        }});
      return false;
    case SaveResult::kNowALink:
    case SaveResult::kNowADifferentFile:
      askNameChanged(name);
      return false;
    case SaveResult::kNoBackup:
      setQuestionTarget(name);
      ask(kNoBackupText, name, kNameWidth, {self, [this](Answer answer) {
                                              if (answer != Answer::kYes) return;
                                              allowed.withoutBackup = true;
                                              writeAndTake(questionTarget);
                                            }});
      return false;
    case SaveResult::kHasLinks:
      setQuestionTarget(name);
      ask(kBreakLinksText, name, kNameWidth, {self, [this](Answer answer) {
                                                if (answer != Answer::kYes) return;
                                                allowed.breakLinks = true;
                                                writeAndTake(questionTarget);
                                              }});
      return false;
    case SaveResult::kAccessDenied:
      setQuestionTarget(name);
      ask(kOverrideAccessText, name, kNameWidth, {self, [this](Answer answer) {
                                                    if (answer == Answer::kYes) overrideAccess();
                                                  }});
      return false;
    case SaveResult::kCannotChangeAccess:
      postOrDrop(evError, errorNumber(error), kCannotChangeAccess);
      return false;
    case SaveResult::kPartial: {
      // The file now holds part of the text; its backup holds what it had.
      // Remember it, so that the next save does not copy it over that
      // backup, and take its stamp when it is the window's file, so that the
      // next save does not take the partial write for a foreign change.
      FileStatus status;
      if (fileIdentity(name, partialFile) && pathStatus(name, status)) {
        hasPartialFile = true;
        partialTime = status.time;
        if (own) {
          time = status.time;
          recordName(name, nameRead);
        }
      }
      break;
    }
    case SaveResult::kNotAFile:
    case SaveResult::kFailed:
      break;
  }
  postOrDrop(evError, errorNumber(error), saveFailureText(error, name));
  return false;
}

void FileWindow::askNameChanged(const char* name) {
  char shortName[shortPathSize(kForeignNameWidth)];
  shortenPath(shortName, name, kForeignNameWidth, sizeof shortName);
  char question[kQuestionTextSize];
  if (outcome.result == SaveResult::kNowALink) {
    char shortTarget[shortPathSize(kForeignNameWidth)];
    shortenPath(shortTarget, outcome.linkTarget, kForeignNameWidth, sizeof shortTarget);
    std::snprintf(question, sizeof question, kNowALinkText, shortName, shortTarget);
  } else {
    std::snprintf(question, sizeof question, kNowADifferentText, shortName);
  }
  // What the name leads to now is not what the user had: saving over it is
  // to be chosen, never the answer of an Enter typed ahead.
  askQuestion(question,
              {self,
               [this](Answer answer) {
                 if (answer == Answer::kYes) writeTo(fileName);
               }},
              {.defaultAnswer = Answer::kNo});
}

bool FileWindow::overrideAccess() {
  const char* target = questionTarget[0] != 0 ? questionTarget : fileName;
  allowed.overrideAccess = true;
  return writeAndTake(target);
}

void FileWindow::setQuestionTarget(const char* name) {
  if (name != questionTarget) std::memmove(questionTarget, name, std::strlen(name) + 1);
}

bool FileWindow::ask(const char* format, const char* name, int width, Reply<Answer> reply) {
  char shortName[shortPathSize(kNameWidth)];
  shortenPath(shortName, name, width, sizeof shortName);
  char question[kQuestionTextSize];
  std::snprintf(question, sizeof question, format, shortName);
  return askQuestion(question, reply);
}

bool FileWindow::saveNewCopy(const char* directory, const char* stem, char* copy) {
  std::size_t directoryLength = std::strlen(directory);
  std::size_t stemLength = std::strlen(stem);
  for (int tries = 0; tries <= kMaxEmergencyNumber; ++tries) {
    // ".#", then ".1.#", ".2.#" ...
    char suffix[16] = "";
    if (tries > 0) appendNumber(suffix, tries);
    std::strcat(suffix, ".");
    std::strcat(suffix, kEmergencyExtension);
    std::size_t suffixLength = std::strlen(suffix);
    // A name with no room left for the extension is cut short: a copy
    // under a shortened name is better than none. No character of more
    // than one byte is cut in two.
    std::size_t keep = stemLength;
    if (keep + suffixLength > kNameSize - 1) keep = kNameSize - 1 - suffixLength;
    if (directoryLength + keep + suffixLength >= kPathSize) return false;
    while (keep > 0 && keep < stemLength && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    if (keep == 0) return false;
    std::memcpy(copy, directory, directoryLength);
    std::memcpy(copy + directoryLength, stem, keep);
    std::memcpy(copy + directoryLength + keep, suffix, suffixLength + 1);
    FileTime written;
    QuietProgress quiet;
    SaveStatus saved = FileBuffer::save(copy, kEmergencyMode, written);
    if (saved.result == SaveResult::kSaved) return true;
    // Only a taken name is worth another try here; a directory that may not
    // be written, or a full disk, fails for every name in it.
    if (saved.result != SaveResult::kFailed || saved.error != FileError::kFileExists) return false;
  }
  return false;
}

void FileWindow::emergencySave() {
  if (!modified) return;
  // The directory (with its '/') and the name without its extension; small
  // buffers, as this runs on the stack of a signal handler.
  const char* slash = std::strrchr(fileName, '/');
  std::size_t directoryLength = slash == nullptr ? 0 : static_cast<std::size_t>(slash - fileName) + 1;
  char directory[kWindowFileNameSize];
  std::memcpy(directory, fileName, directoryLength);
  directory[directoryLength] = 0;
  // The whole name takes the extension, so that x.c and x.h never compete
  // for one copy.
  char stem[kWindowFileNameSize];
  std::strcpy(stem, fileName + directoryLength);
  char copy[kPathSize];
  bool saved = saveNewCopy(directory, stem, copy);
  if (!saved && emergencyDirectory[0] != 0) saved = saveNewCopy(emergencyDirectory, stem, copy);
  if (!saved) {
    ++savedReport.lost;
    appendReportName(fileName);
    appendReport(kNotSavedText);
    return;
  }
  // The plain name beside the file is what the user looks for first; every
  // other place is named.
  char plain[kWindowFileNameSize + 2];
  std::strcpy(plain, directory);
  if (std::strlen(plain) + std::strlen(stem) + 2 < sizeof plain) {
    std::strcat(plain, stem);
    std::strcat(plain, ".");
    std::strcat(plain, kEmergencyExtension);
    if (std::strcmp(copy, plain) == 0) {
      ++savedReport.saved;
      reportCutShort(copy);
      return;
    }
  }
  ++savedReport.moved;
  appendReportName(fileName);
  appendReport(kSavedAsText);
  appendReportName(copy);
  appendReport("\n");
  reportCutShort(copy);
}

void FileWindow::reportCutShort(const char* copy) {
  // A signal that came while this file was written in place left it
  // partial: the user is told where each text is.
  const char* inPlace = savingInPlace();
  FileIdentity saving;
  FileIdentity own;
  if (inPlace == nullptr || !fileIdentity(inPlace, saving) || !fileIdentity(fileName, own) ||
      !(saving == own))
    return;
  appendReportName(fileName);
  appendReport(kCutShortText);
  appendReportName(copy);
  const char* backup = backupOfSaveInPlace();
  if (backup == nullptr || backup[0] == 0) {
    appendReport(kNoOldFileText);
    return;
  }
  appendReport(kOldFileText);
  appendReportName(backup);
  appendReport("\n");
}

const EmergencyReport& emergencyReport() {
  savedReport.text = reportText;
  return savedReport;
}

void clearEmergencyReport() {
  savedReport = EmergencyReport{};
  reportText[0] = 0;
}

void setEmergencyDirectory(const char* directory) {
  emergencyDirectory[0] = 0;
  if (directory == nullptr || directory[0] == 0) return;
  std::size_t length = std::strlen(directory);
  if (length + 2 >= sizeof emergencyDirectory) return;
  std::memcpy(emergencyDirectory, directory, length + 1);
  if (directory[length - 1] != '/') std::strcpy(emergencyDirectory + length, "/");
}
