#pragma once

#include <cstdint>

#include "core/Event.h"
#include "dialogs/SearchDialogBase.h"
#include "dialogs/YesNoCancelBox.h"
#include "editing/Editor.h"
#include "files/Paths.h"
#include "journal/Journal.h"
#include "windows/ZoomWindow.h"

constexpr int kMaxWindowNumber = 99;
constexpr int kWindowFileNameSize = 256;  // up to 255 characters and the terminator
constexpr int kWindowTitleSize = 75;

// The status hints of an edit window.
// Shown while a file is read (loaded or included).
inline constexpr char kReadingHint[] = "~READING FILE...~";
// On a screen wider than 80 columns, the keys a newcomer looks for follow it.
inline constexpr char kEditHint[] =
    "|F10| Menu |Alt-F3| Close |Home| BegOfLn |End| EndOfLn |^K| DelLn |^B| Block |^T| More |^Z| Undo"
    "\t|F1| Help\t|F2| Save\t|F3| Open\t|Alt-X| Exit";
inline constexpr char kBlockHint[] =
    "|B| Begin |E| End |H| Hide |V| Move |C| Copy |D| Delete |U/I| (Un)indent |T| Extract |G| Paste";
inline constexpr char kViewHint[] =
    "|F| Find |R| Find/Repl |D| Pos |I| Include |T| Top |B| Bottom |K| T. Insert |G| T. Scroll"
    "\t|A| Indent\t|N| Numbers\t|H| Colour";
// Lines an idle pass of the program searches for the states of the lines
// a window shows, after Esc stopped the search.
constexpr int32_t kIdleSyntaxLines = 50000;

// Said on the status line when a view-only window is asked for a change.
inline constexpr char kViewOnlyMessage[] = "View only: this text cannot be changed";
// The frame's marks of a view-only window, left of the typeover mark's
// place, and of auto-indent, left of that one's.
inline constexpr char kViewOnlyMark[] = "[View]";
inline constexpr char kAutoIndentMark[] = "[Indent]";
// The fewest digits the column of line numbers has, and the most a line
// number can need.
constexpr int kMinNumberDigits = 4;
constexpr int kMaxNumberDigits = 10;
inline constexpr char kCannotReadInclude[] = "Sorry, I could not read that file";
// A file bigger than the memory the program can still get, refused unread.
inline constexpr char kFileTooBigMessage[] = "File too big for the memory left";
inline constexpr char kContinueSearchText[] = "Match found. Continue search?";
inline constexpr char kReplaceText[] = "Match found. Replace?";
inline constexpr char kIncludeTitle[] = " Include File ";
inline constexpr char kGoToLinePrompt[] = "Go to line:";
inline constexpr char kNotALineNumber[] = "Not a line number";
inline constexpr char kNotFound[] = "Not found";
// Said once when a window's journal cannot be written.
inline constexpr char kNotJournaledMessage[] = "Changes are not being journaled";

// An editor shown in a zoomable window: one object that is both an Editor
// and a ZoomWindow.
//
// The ZoomWindow part is the event handler: it alone sits in the handler
// chain and in the window ring, and its `self` (a Window*) is the window's
// identity in the parameter of window events and the asker of its dialogs'
// replies. The Editor part is the text, its view and its cursor; it is no
// event handler.
//
// Both bases declare `activate` and `deactivate` (the text view's and the
// event handler's) with the same signature, so the one override here is
// reached from either side: the ring deactivating the window and the text
// view's own calls land in the same operation, which then runs the two base
// versions explicitly. The same holds for `showCursor` and the prefix hooks,
// which only the Editor side has. Names both bases have as fields (x1, y1,
// x2, y2: the window's rectangle with its frame and the text's interior
// rectangle) or as differently typed operations (setBounds, putChar) must be
// qualified: View::x1 is the frame, TextView::x1 the text.
//
// Destruction runs in reverse: the window leaves the edit-window list, the
// window part goes (out of the handler chain, save area freed), then the
// Editor. A window is deleted through either base pointer; the window part's
// closeNow deletes it from inside its own handleEvent.
//
// After an evWindow event the object may be gone: handleEvent returns at
// once after the window part has handled it, and a subclass's handleEvent
// must not touch the object after an evWindow event either (check the code
// before calling EditWindow::handleEvent).
class EditWindow : public Editor, public ZoomWindow {
 public:
  // Linked into the edit-window list with the lowest free number; not open.
  EditWindow();
  ~EditWindow() override;

  void activate() override;
  void deactivate() override;
  void prefixKey(uint16_t key) override;
  void beginPrefix() override;
  void endPrefix() override;
  void showCursor() override;
  void beginBlockPrefix() override;
  void endBlockPrefix() override;
  void toggleInsert() override;
  // Cut and Extract also put the block on the terminal's clipboard; a block
  // too big for it is said so on the status line.
  bool cutBlock() override;
  bool extractBlock() override;

  // A view-only window refuses every change of its text, each with
  // kViewOnlyMessage; moving, searching, marking and extracting a block, and
  // writing the text elsewhere stay.
  bool typeChar(uint8_t c, int insert) override;
  bool typeUtf8(const char* bytes, int count, int insert) override;
  bool backspace() override;
  bool deleteChar() override;
  void breakLine() override;
  bool joinNextLine() override;
  bool splitLine(int position) override;
  bool deleteCurrentLine() override;
  bool undeleteLine() override;
  bool moveBlockHere() override;
  bool copyBlockHere() override;
  bool deleteBlock() override;
  bool shiftBlock(int direction) override;
  bool pasteBlock() override;
  bool replaceMatch() override;
  long replaceAll() override;
  bool insertText(const char* text, size_t size) override;
  bool insertLines(LineBuffer& source) override;
  bool undoChange() override;
  bool redoChange() override;

  // Takes the staggered place of the window's number (a save area), resets
  // the text and takes the name; false when the save area cannot be had.
  [[nodiscard]] virtual bool createWindow(const char* name);
  // createWindow, then open; "Out of Memory!" is posted when it fails.
  virtual bool openWithName(const char* name);
  // Keeps the window at least 26 columns by 5 rows and the cursor inside it.
  bool moveResize(int newX1, int newY1, int newX2, int newY2) override;
  // The window and its text together; the cursor follows.
  void shiftBy(int dx, int dy) override;
  bool scrollsByWheel() const override { return true; }
  // A left press in the text places the cursor and starts a drag; the drag
  // marks the block from the press to where the pointer is, scrolling a
  // line each kDragScrollMilliseconds while held above or below the text.
  virtual void mouseDown();
  // The drag reaches (x, y): the cursor goes there and the block runs from
  // where the drag began to it.
  virtual void dragTo(int x, int y);
  // Three lines a notch, the cursor line with the text.
  virtual void mouseWheel();
  bool redrawAt(const WindowBounds& bounds) override;
  void handleEvent() override;
  // Only while the window is active or current.
  void drawFrame() override;
  // A match was found: asks whether to go on; Yes finds the next one.
  virtual void askContinueSearch();
  // A match was found for a replacement: asks about it when the options say
  // so (continueReplace takes the answer), else replaces it and every
  // further one.
  virtual void askReplace();
  virtual void continueReplace(Answer answer);
  // Ctrl-T F and Ctrl-T R: the dialog's request goes to search.
  virtual void openSearchDialog();
  virtual void openReplaceDialog();
  // Takes the request's options and texts, then looks for the first match:
  // a replacement when the request has one, else a plain search.
  virtual void search(const SearchRequest& request);
  // Ctrl-T I: the file chosen goes to includeFile.
  virtual void openIncludeDialog();
  // Ctrl-T L: asks for a line number; goToLineNumber takes the answer, goes
  // to that line (the last one for a number past the end) and centres it, or
  // says on the status line that the text is no line number.
  virtual void openGoToLineDialog();
  virtual void goToLineNumber(const char* text);
  // The cursor to a line and a column of the command line (the last line
  // for one past it, the line's end for a column past it), the line in the
  // middle of the window.
  void goToPlace(const TextPlace& place);
  virtual void drawPosition();
  virtual void togglePosition();
  // Ctrl-T H: the window's syntax colour on or off.
  virtual void toggleColour();
  // Inserts the file's text after the cursor line, as one change.
  virtual void includeFile(const char* name);
  void takeIncludedLines(Line* before, Line* following);
  virtual void drawTypeover();
  virtual void drawViewOnly();
  virtual void drawAutoIndent();
  // Ctrl-T A: auto-indent on or off in this window.
  virtual void toggleAutoIndent();
  // Ctrl-T N: the column of line numbers on or off in this window. The
  // column stands inside the frame's left side, the text's rectangle
  // beside it, so every column of the text is what it is without it.
  virtual void toggleLineNumbers();
  // The cells the column takes, the blank after its digits included; 0
  // while it is hidden.
  int numberColumnWidth() const { return lineNumbers ? numberDigits + 1 : 0; }
  // The text, then the line numbers of its rows.
  bool draw() override;
  // A line more may need a digit more.
  Line* insertLine(Line* before, Line* after, const char* text, uint32_t size) override;
  void partLoaded(uint64_t done, uint64_t size) override;
  // The lines F1 shows first about this text's own settings, or null.
  virtual const char* settingsHelp() const { return nullptr; }
  // Nothing: the text view paints the interior.
  void clearInterior() override;
  void open() override;
  // Nothing here; a window bound to a file writes its text. Called from
  // signal handlers: an override must not allocate, lock or use stdio.
  virtual void emergencySave();

  // Links at the head of the edit-window list with the lowest free number;
  // unlinks (a window not in the list is left alone).
  void linkWindow();
  void keepCursorInside(int width, int height);
  // The drag in progress: where it began (line number and display column),
  // and whether and when it last scrolled (console milliseconds).
  bool dragging = false;
  bool dragScrolled = false;
  int32_t dragLine = 0;
  int64_t dragColumn = 0;
  int64_t lastDragScroll = 0;
  // The frame, title and number as drawFrame draws them, whether or not the
  // window is current.
  void drawFrameNow();
  void unlinkWindow();
  bool isLinked() const;

  // The journal of the text's changes; it begins when the text gets a base
  // (beginJournal) and goes with the window. Help and view-only windows
  // have none.
  Journal journal;
  // The text as it is is the journal's new base, described by base (whose
  // origin, path and identity the caller sets).
  void beginJournal(const journal::Header& base);

  EditWindow* nextEditWindow = nullptr;                  // towards older windows
  EditWindow* previousEditWindow = nullptr;              // towards the head
  uint16_t number = 0;                                   // 1 to 99 while linked
  char fileName[kWindowFileNameSize] = {};               // full path, or the clipboard's title
  char titleText[shortPathSize(kWindowTitleSize)] = {};  // fileName shortened; title points here
  int positionWidth = 0;                                 // cells the last position text covered
  bool viewOnly = false;                                 // the text may not be changed here
  bool lineNumbers = false;                              // the column of line numbers shows
  // Digits of the column: what the last line's number needs, at least
  // kMinNumberDigits. It only grows while the window is open, so the text
  // does not shift back and forth as lines come and go.
  int numberDigits = kMinNumberDigits;

 private:
  void copyToTerminal();
  void reportNothingFound();
  // The text's rectangle inside the frame, right of the column of line
  // numbers while it shows.
  void placeText(int left, int topRow, int right, int bottomRow);
  // Widens the column when the text's line count needs another digit; true
  // when the text's rectangle narrowed (the view wants drawing).
  bool fitNumbers();
  void drawLineNumbers();
  // True, after saying so, when the window is view-only.
  bool refusesChange();

  // A status message waiting for the block prefix's hint to go, or null.
  const char* blockMessage = nullptr;
};

// The edit windows are listed from windowRing.editWindowList (the most
// recently linked first); windowRing.positionDisplay says whether they show
// the cursor position.

// Brings the edit window whose file is `name` to the top of the ring and
// returns the result of its select; false when none has it open. Both names are
// made full paths against the current directory and tidied ("." and empty
// components dropped, ".." taken back) before they are compared exactly, so
// "notes.txt" and "./notes.txt" are one file, "a.txt" and "A.TXT" two.
bool selectWindowByName(const char* name);

// Calls emergencySave of every window in the list, head first. Safe in a
// signal handler: it walks the list and calls nothing else.
void saveAllForEmergency();
