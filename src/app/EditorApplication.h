#pragma once

#include <cstdint>

#include "app/Application.h"
#include "core/Event.h"
#include "menus/CommandSet.h"
#include "menus/MenuItem.h"

// The status line's base text for the whole run.
inline constexpr char kBaseStatusText[] = "|Alt-X| Exit |F10| Menu\t|F1| Help\t|F3| Open";

// The editor's application: the banner, the menus, the base status text, the
// commands picked from the menus or typed as shortcuts, the file names of the
// command line, and the quit protocol, which closes the windows one after the
// other and ends the program only when the last one is gone.
class EditorApplication : public Application {
 public:
  // Prints the banner to standard output while the terminal still shows the
  // user's own screen, so that it stays there after the program ends.
  EditorApplication();
  // Takes the menus built by run off the bar before they go.
  ~EditorApplication() override;

  void handleEvent() override;
  // Builds the menus, sets the base status text and runs the loop until
  // evQuit.
  void run() override;
  void init() override;
  // Every journal's step is written before the next key is read.
  void beforeIdlePass() override;

  // The command table; unknown numbers do nothing.
  virtual void doCommand(int command);
  // F10 enters the menu; other keys are left alone.
  virtual void handleKey(uint16_t key);
  // F1: opens the help of the place it was pressed in.
  virtual void helpRequest();
  // Exit: the first close request of the quit protocol, or evQuit when no
  // window is open. Nothing more while quitting is already under way.
  virtual void quitRequest();

  // 1 from an Exit with windows open until the last window has closed (the
  // program ends) or a window has refused to close (back to 0).
  uint16_t quitting = 0;
  // While quitting: the window last sent a close request. Only its own
  // closing moves the quit on; other windows that close meanwhile (a
  // question or message box answered on the way) do not.
  const void* closing = nullptr;
  // Every command enabled, for the whole run; the menu bar keeps a pointer.
  CommandSet commandSet = {};
  // The menus built by run, from their first title; empty before.
  MenuTitles menus;
};

// The two banner lines, each with its line end.
const char* bannerText();
// The About box's text.
const char* aboutText();

// A file window for a new, untitled file. Without memory: "Out of Memory!".
void newFileWindow();
// Brings the window of that file to the top, or opens a file window for it.
// A blank name does nothing; a name that cannot be loaded is reported by the
// window, which then goes away. A window opened viewOnly refuses every change.
// With a place the window goes there (the window of a file already open
// too).
void openFileByName(const char* name, bool viewOnly = false, const TextPlace* place = nullptr);
// A file window holding standard input (FileWindow::loadInput), at place
// when one is given.
void openInputWindow(bool viewOnly, const TextPlace* place = nullptr);
