#pragma once

#include "editwin/EditWindow.h"
#include "windows/KeyHelp.h"

inline constexpr char kHelpTitle[] = " HELP ";
inline constexpr char kHelpHint[] =
    "|Esc| Close |PgUp/PgDn| Page |Ctrl-Home/End| Top/Bottom |F6| Next window";

// The keys of one place in the program, shown as a text that can be read
// and not changed: the movement keys move (with Shift they mark), Esc and
// Alt-F3 close it, and every other key is left to the program (F6, the
// menu); it types nothing and takes no Cut or Paste. Closing deletes it.
class HelpWindow : public EditWindow {
 public:
  HelpWindow() = default;
  ~HelpWindow() override = default;

  // Fills the text with the help of the place (the hint is the status line's
  // text there), after the lines of settings when given (a line each up to
  // a line end), and opens the window; false when memory ran out, reported.
  bool openHelp(HelpContext context, const char* hint, const char* settings = nullptr);
  void handleEvent() override;
  // The help's own hint in place of the editor's, one entry on the stack
  // as the edit window keeps.
  void activate() override;
};

// Opens a help window for the place; false (reported) when it cannot be had.
bool showHelp(HelpContext context, const char* hint, const char* settings = nullptr);
