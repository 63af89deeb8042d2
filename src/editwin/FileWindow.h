#pragma once

#include <cstddef>
#include <cstdint>

#include "editwin/EditWindow.h"
#include "editwin/Recovery.h"
#include "files/EditorConfig.h"
#include "files/FileIdentity.h"
#include "files/FileServices.h"
#include "files/SafeSave.h"

// Where the text of a file window came from.
constexpr uint16_t kOriginFile = 0;      // read from an existing file
constexpr uint16_t kOriginUntitled = 1;  // a new text, named "noname.txt"
constexpr uint16_t kOriginNewName = 2;   // a named file that could not be opened

inline constexpr char kUntitledName[] = "noname.txt";
inline constexpr char kEmergencyExtension[] = "#";
// The permission word of an emergency copy: read and write for the owner
// only, made new.
constexpr uint16_t kEmergencyMode = 0x1C0 | kCreateNew;

// What the last emergency pass did: how many texts went beside their files
// under the plain emergency name, how many elsewhere (a numbered or shortened
// name, the home directory), and how many could not be written anywhere;
// text holds a line for each of the last two kinds ("<file> was saved as
// <copy>", "<file> could not be saved"), each name in UTF-8 where it is
// valid and a byte that is not, or that is a control character, as \xNN.
struct EmergencyReport {
  int saved = 0;
  int moved = 0;
  int lost = 0;
  const char* text = "";
  std::size_t length = 0;
};
const EmergencyReport& emergencyReport();
// Starts the report afresh (for a second pass, which only tests make).
void clearEmergencyReport();
// The directory where an emergency copy goes when it cannot be written
// beside its file (the home directory); none when empty or null.
void setEmergencyDirectory(const char* directory);

inline constexpr char kSavingHint[] = "~SAVING FILE...~";
inline constexpr char kSaveNewFileTitle[] = " Save New File As ";
inline constexpr char kSaveAsTitle[] = " Save as... ";

inline constexpr char kCannotReadInput[] = "Could not read all of standard input";
inline constexpr char kNoStandardInput[] = "There is no standard input to read";
inline constexpr char kInputStoppedText[] = "Input stopped after %lld lines";
inline constexpr char kReadOnlyWarning[] = "WARNING: This file is read-only";
inline constexpr char kCannotReadFile[] = "Fatal: I could not read existing file";
inline constexpr char kNotAllowedToRead[] = "Sorry; you are not allowed to read that file";
inline constexpr char kIsADirectory[] = "Sorry; that is a directory, not a file";
inline constexpr char kNotARegularFile[] = "Sorry; that is not a regular file";
inline constexpr char kCannotSave[] = "Could not save -- path not found";
inline constexpr char kDiskFull[] = "Could not save -- disk full";
inline constexpr char kSaveIsADirectory[] = "Could not save -- that is a directory";
inline constexpr char kSaveNotAFile[] = "Could not save -- not a regular file";
inline constexpr char kSaveAccessDenied[] = "Could not save -- access denied";
inline constexpr char kWriteError[] = "Could not save -- write error";
inline constexpr char kCannotChangeAccess[] = "Access privilege could not be changed";
inline constexpr char kNoBackupNameTooLong[] = "No backup: name too long";
// A .editorconfig that is not in the format; its settings are not taken.
inline constexpr char kBrokenEditorConfig[] = "Ignored a broken .editorconfig";
inline constexpr char kBrokenEditorConfigAt[] = "Ignored a broken .editorconfig (line %d)";
inline constexpr char kEditorConfigHeading[] = "From .editorconfig:";
inline constexpr char kForeignChangeAdvice[] =
    "The recommended action in this case is to save\n"
    "your file under a different name, so that there\n"
    "is no conflict with foreign modifications. Later\n"
    "you can rename different versions of the file.\n";

// An edit window bound to a disk file. It loads the file, remembers whether
// the text was changed, saves it with a backup copy, notices a change made
// on disk by another program (or another file under its name), names new
// files through the file dialog, asks before replacing a file, offers to
// write a read-only file, asks whether to save when it is closed with
// changes, and writes its text under an emergency name when the program is
// ended by a signal. Every question is a Yes/No/Cancel box whose answer
// comes back to the question's own handler in the window.
//
// How a save keeps the file whole is the file services' (saveSafely): the
// window asks the questions its result calls for and, on Yes, saves again
// with that much more allowed. No failure loses text: the window keeps it,
// still modified, so closing asks again. A file that a failed write in place
// left partial is never copied over the backup that holds what it had.
class FileWindow : public EditWindow {
 public:
  FileWindow();
  ~FileWindow() override;

  // Every change of a line marks the text modified (a line that could not be
  // made changed nothing); replacing and loading go through insertLine.
  Line* insertLine(Line* before, Line* after, const char* text, uint32_t size) override;
  Line* replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                    uint32_t inserted) override;
  int deleteLine(Line* line) override;
  bool openWithName(const char* name) override;
  // Back at the text as last written, the window is unchanged.
  void historyMoved() override;
  int modifiedMark() const override { return modified; }
  void restoreModifiedMark(int mark) override { modified = static_cast<uint16_t>(mark); }
  void handleEvent() override;
  // Signal-handler safe: stats, opens, writes and closes, nothing else.
  void emergencySave() override;

  // True when the window was opened (also for a name that could not be read: the
  // window then starts empty, ready to create the file).
  virtual bool loadFile(const char* name);
  virtual bool newFile();
  // A window without a name holding standard input read to its end, or as
  // far as it came before Esc, a failed read or the memory running out (each
  // said). Its text counts as changed, and saving asks for a name. False when no
  // window could be had.
  virtual bool loadInput();
  // True when the text was written; false when it was not, or a question or the name
  // dialog now decides.
  virtual bool saveFile();
  // Asks whether to save a modified text; an unmodified window closes.
  bool closeRequest() override;
  // Save As: asks for a name in the file dialog under dialogTitle; the name
  // chosen goes to saveAs.
  virtual void openSaveAsDialog(const char* dialogTitle = kSaveAsTitle);
  // Asks before it replaces another file, then writes the text under name
  // and takes it as the window's.
  virtual bool saveAs(const char* name);
  virtual bool writeTo(const char* name);
  virtual bool renameAndWrite(const char* name);
  // Writes the file of the last access question all the same.
  virtual bool overrideAccess();
  const char* settingsHelp() const override { return settingsText[0] != 0 ? settingsText : nullptr; }
  // Where loadFile puts the cursor (none when its line is 0): a file shown
  // while it is read goes there as soon as that line is read.
  TextPlace openingPlace;
  // The journal begins afresh from the text as it is: its file as read or
  // just written (onDisk), or a text no file holds (origin tells which).
  void startJournal(bool onDisk, journal::Origin origin);
  // After a load: a journal a dead run left of this file is offered back,
  // or an emergency copy newer than the file.
  void offerRecovery();
  // Whether the text was read from the very file the journal's base is.
  bool holdsBase(const journal::Header& base) const;
  // Asks whether to recover the journal found at position among those of
  // the file (then the next, newest first) and does what the answer says.
  void askRecovery(int position);
  // Recovers the journal chosen: here when the window holds its base, else
  // in a window of its own.
  void recoverChosen(const JournalInfo& info);
  // Makes the journal's text in this window: over the text as it is when
  // asIs (it is the journal's base), else from basePath's file or the base
  // the journal holds. The journal is removed once its steps are in this
  // window's own journal. False when it could not be read.
  bool recoverFrom(const JournalInfo& info, bool asIs, const char* basePath);
  // The hash of the file's bytes as last read or written.
  uint64_t baseHash = 0;
  uint16_t origin = kOriginFile;
  uint16_t modified = 0;
  char pendingName[kWindowFileNameSize] = {};  // the name of a Save As in progress
  uint16_t mode = kModeRegular | kModeReadable | kModeWritable;
  FileTime time;  // of the file when it was last read or written

 protected:
  // A big file is shown as soon as its first lines fill the tallest window
  // the screen has room for, and read on under it: keys wait until it is
  // read, Esc takes the window away again.
  void partLoaded(uint64_t done, uint64_t size) override;

 private:
  // The syntax the text is coloured by: the first whose file names take
  // path (none when null), else the first whose header takes the first
  // line.
  void chooseSyntax(const char* path);
  // A failure of the rules not yet told is told on the status line, once
  // the window is there to keep it (a message of the file's settings, told
  // after it, goes over it).
  void tellRuleFailure();
  // A text without a syntax is tried by its header again when its first
  // line changed (headerSeen: the first line it was last tried with).
  void headerChanged();
  const Line* headerSeen = nullptr;
  // The name loadFile is reading, while it reads; and whether the window is
  // already on the screen with the lines read so far.
  const char* loadingName = nullptr;
  bool shownEarly = false;
  // The cursor to openingPlace, which is then used up.
  void goToOpeningPlace();
  // The .editorconfig settings of name taken as the window's: the indent
  // of Tab and the block commands, and with the tab width too when
  // withTabWidth (only before the text is first drawn). A broken file is
  // said on the status line once the window shows (brokenMessage).
  void takeSettings(const char* name, bool withTabWidth);
  // What the settings ask of the text itself, once it is read or named: the
  // line end of a text that is still empty, and UTF-8 for a text of plain
  // ASCII. Listed for the help with the rest.
  void settleText();
  void describeSetting(const char* name, const char* value);
  // Just before a write to name that its settings ask for: blanks at the
  // lines' ends taken off and a final line end added, one change of the
  // history. A view changes nothing.
  void tidyForSave(const char* name);
  void showBrokenMessage();
  EditorConfig settings;
  bool settingsTaken = false;
  // The settings the window follows, "name = value" a line, after
  // kEditorConfigHeading; empty for none.
  char settingsText[320] = {};
  // The status-line message of a broken .editorconfig still to be shown, or
  // null.
  const char* brokenMessage = nullptr;
  char brokenText[64] = {};
  // The save behind every write, with what the user has allowed so far.
  bool write(const char* name);
  // Writes to name and, when it is not the window's file, takes it as the
  // window's name.
  bool writeAndTake(const char* name);
  // Asks the question of format with the name shortened to width; the
  // answer goes to reply. False when no box could be had.
  bool ask(const char* format, const char* name, int width, Reply<Answer> reply);
  // Asks whether to save over a name that no longer leads to the file read;
  // No is the default answer.
  void askNameChanged(const char* name);
  bool isOwnIdentity(uintptr_t param) const;
  // The name of the file a question of a save is about.
  void setQuestionTarget(const char* name);
  // Writes the text as a new file in directory (with its '/', or empty for
  // the current one) under stem and the emergency extension, numbered where
  // the name is taken; the name written into copy. True when written.
  bool saveNewCopy(const char* directory, const char* stem, char* copy);
  // Adds to the emergency report, where a signal cut a save in place of
  // this window's file short, where its text and the old file are.
  // Signal-safe.
  void reportCutShort(const char* copy);

  char questionTarget[kWindowFileNameSize] = {};
  // What the answers of the save in progress allowed; each save the user
  // starts begins with nothing allowed.
  SaveAllowance allowed;
  // The window's name as its file was read or last written, compared with
  // what the name is at a save.
  NameRecord nameRead;
  // The result of the last save (outside the stack: it holds a path).
  SaveOutcome outcome;
  // The file a failed write left partial, and its stamp then: it must not
  // be copied over its backup while it is still that partial file.
  FileIdentity partialFile;
  FileTime partialTime;
  bool hasPartialFile = false;
};
