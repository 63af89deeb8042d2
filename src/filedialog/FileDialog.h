#pragma once

#include <cstdint>

#include "editing/InputLine.h"
#include "files/Paths.h"
#include "view/DirList.h"
#include "windows/Reply.h"
#include "windows/Window.h"

inline constexpr char kNoMatchingFiles[] = "No matching files found in directory";
inline constexpr char kFileDialogHint[] = "|Esc| Close |^T| Path |^F| Files\t|F1| Help";

// Values of focus.
constexpr uint16_t kFocusPath = 0;
constexpr uint16_t kFocusList = 1;

class FileDialog;

// The file dialog's directory list: every listing goes through the dialog's
// listPath (so the directory line and the focus follow it) and a chosen file
// through the dialog's choose. The bar and the activation are the list's own;
// the dialog activates and deactivates it with the focus.
class FileList : public DirList {
 public:
  explicit FileList(FileDialog& owner) : dialog(owner) {}
  ~FileList() override = default;

  bool setPath(const char* pathOrPattern) override;
  bool fileChosen(const char* name) override;
  // The hints go to the status line.
  bool showHint(const char* hint) override;
  void hideHint() override;

  // The list's own listing, without the dialog's reaction to it.
  bool listOnly(const char* pathOrPattern) { return DirList::setPath(pathOrPattern); }

  FileDialog& dialog;
};

// The window in which the user picks a file: a path field (row 5), the
// directory list (rows 7 to 18) and the listed directory (row 19), at fixed
// bounds (27, 3)-(53, 20). There is one for the whole run; it is opened and
// closed as often as needed and never deleted in between, so a close request
// only takes it off the screen.
//
// A choice posts a close request for the dialog and keeps the full path;
// once the dialog has closed, the path goes to the asker through the reply
// bound when the dialog was opened, lasting while the reply runs. Closing
// without a choice answers nothing.
class FileDialog : public Window {
 public:
  FileDialog();
  // Takes the dialog off the screen and out of the ring if it is still shown.
  ~FileDialog() override;

  void handleEvent() override;
  void shiftBy(int dx, int dy) override {
    Window::shiftBy(dx, dy);
    list.shiftBy(dx, dy);
    pathField.shiftBy(dx, dy);
  }
  void activate() override;
  void deactivate() override;
  bool closeRequest() override;

  virtual void setFocus(int which);
  virtual void toggleFocus();
  // Keeps the pointer; "*.*" for null.
  virtual void setPattern(const char* newPattern);
  // Chooses the list's directory joined with name; false (nothing posted but
  // an error) when the result would not fit.
  virtual bool choose(const char* name);
  virtual void drawPath();
  // The list's listing, then the focus to the path field on failure or the
  // directory line on success.
  virtual bool listPath(const char* pathOrPattern);
  // Shows the dialog with the path field focused. When it is shown already
  // it only comes to the front; the new arguments are then ignored. False
  // (not shown) when memory runs out.
  virtual bool open(const char* newTitle, const char* newPattern, Reply<const char*> pathReply);
  using Window::open;

  FileList list;
  InputLine pathField;
  uint16_t focus = kFocusPath;
  const char* pattern = "";  // not copied
  Reply<const char*> reply;

 private:
  bool hintPushed = false;
  // A choice was made: the close that follows gives chosenPath to the asker.
  bool chosen = false;
  char chosenPath[kPathSize] = {};
};

// The program's one file dialog: built (not open) with the other objects
// that live for the whole run, third after the menu bar and the clipboard
// window. The first dialog built sets this pointer and clears it when it is
// destroyed; null before and after: windowRing.fileDialog.

// open on the program's file dialog; false when there is none yet.
bool openFileDialog(const char* title, const char* pattern, Reply<const char*> reply);
