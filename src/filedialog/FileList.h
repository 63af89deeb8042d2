#pragma once

#include "view/DirList.h"

class FileDialog;

// The file dialog's directory list: every listing goes through the dialog's
// listPath (so the directory line and the focus follow it) and a chosen file
// through the dialog's choose. The bar and the activation are the list's own;
// the dialog activates and deactivates it with the focus.
class FileList : public DirList {
 public:
  explicit FileList(FileDialog& owner) : dialog(owner) {}
  ~FileList() override = default;

  int setPath(const char* pathOrPattern) override;
  int fileChosen(const char* name) override;
  // The hints go to the status line.
  int showHint(const char* hint) override;
  void hideHint() override;

  // The list's own listing, without the dialog's reaction to it.
  int listOnly(const char* pathOrPattern) { return DirList::setPath(pathOrPattern); }

  FileDialog& dialog;
};
