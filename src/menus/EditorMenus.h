#pragma once

#include "menus/MenuItem.h"

// The editor's command numbers, each also its bit in the command set.
enum EditorCommand : int {
  cmExit = 2,
  cmPreviousWindow = 3,
  cmNextWindow = 4,
  cmAbout = 5,
  cmCloseWindow = 7,
  cmNew = 8,
  cmDateTime = 9,
  cmShellCommand = 11,
  cmOpen = 12,
  cmSave = 13,
  cmSaveAs = 14,
  cmUserScreen = 16,
  cmCut = 17,
  cmExtract = 18,
  cmPaste = 19,
  cmClipboard = 21,
  cmZoom = 22,
  cmUndo = 23,
  cmRedo = 24,
};

// Builds the editor's four menus (system, File, Edit, Window), each list
// from its last element to its first, and returns the first title for
// MenuBar::setup. Without memory a list ends where the allocation failed;
// null when not even the first title could be made. The caller owns the
// list: it holds it in a MenuTitles.
[[nodiscard]] MenuTitle* buildEditorMenus();
