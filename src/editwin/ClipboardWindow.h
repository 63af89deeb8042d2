#pragma once

#include "editwin/EditWindow.h"

inline constexpr char kClipboardTitle[] = " CLIPBOARD ";

// The program's one clipboard: an edit window that lives for the whole run,
// shown or hidden. Cut and extract of every editor insert at its cursor and
// mark what they inserted as its block; paste copies its block.
//
// While hidden it is neither in the window ring nor in the edit-window list,
// so it holds no window number, selectWindowByName does not find it and the
// emergency save does not reach it. Closing it only hides it: its text,
// block marks and cursor stay.
//
// Exactly one is built, among the program's global objects (after the menu
// bar, before the file dialog); its constructor registers it as the editors'
// clipboard and as clipboardWindow(), and its destructor withdraws both.
class ClipboardWindow : public EditWindow {
 public:
  ClipboardWindow();
  ~ClipboardWindow() override;

  // Shows the clipboard, or brings it to the top when it is shown already.
  bool openWithName(const char* name) override;
  // Hides the window: closes it, frees its save area, leaves the list and
  // posts evWindow 2 as any closed window does.
  bool closeRequest() override;

 protected:
  // The clipboard takes blocks of every set: it becomes a UTF-8 text rather
  // than refuse one its PC set lacks, and gives its block back in the set of
  // the text it came from where that set still holds it (a PC text's box
  // drawing stays PC text even in a UTF-8 clipboard).
  bool takesAnySet() const override { return true; }
  void tookBlock(CharSet from) override { blockOrigin = from; }
  BlockResult markOutgoing(LineBuffer& copy) override;

 private:
  // The set of the text the block came from; none for ASCII text.
  CharSet blockOrigin = CharSet::kUnset;
};

// The clipboard window; null until it is built and after it is destroyed.
ClipboardWindow* clipboardWindow();

// The Edit menu's Clipboard command: shows the clipboard titled " CLIPBOARD ".
// False when there is no clipboard window or it cannot be shown.
bool showClipboard();
