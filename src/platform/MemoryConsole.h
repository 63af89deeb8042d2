#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Console.h"

// A console with no terminal, for tests: keys and mouse states are pushed
// in, the screen memory is read back as text and attributes, the clock is
// set by hand, and the commands run and the user-screen switches are
// recorded. The whole application can run on it.
class MemoryConsole : public Console {
 public:
  // A terminal of columns x rows; the screen is laid out for it at once.
  explicit MemoryConsole(bool colour = true, int columns = kLayoutColumns, int rows = kLayoutRows);

  void flush() override { ++flushes; }
  uint16_t readKey() override;
  std::string takePaste() override;
  uint32_t keyFlags() override { return lastFlags; }
  bool inputPending() override { return !keys.empty() || !mouseQueue.empty(); }
  bool takeEscape() override;
  bool mouseReset() override;
  void mouseShow() override { ++mouseVisible; }
  void mouseHide() override { --mouseVisible; }
  MouseState mouseState() override;
  void mouseSetPosition(int x, int y) override;
  void idleWait(int milliseconds) override;
  void delay(int milliseconds) override { delays.push_back(milliseconds); }
  time_t now() override { return clock; }
  // The clock moves on by millisecondStep at every reading (by none unless
  // a test sets it: then work looks slow).
  int64_t milliseconds() override { return millisecondClock += millisecondStep; }
  void toUserScreen() override;
  void toAppScreen() override;
  int runCommand(const char* command) override;
  bool hasClipboard() override { return takesClipboard; }
  void setClipboard(const std::string& text) override {
    clipboardText = text;
    ++clipboardSets;
  }

  // Test controls.
  // The terminal changes size; the program sees it at its next look.
  void resizeTerminal(int columns, int rows) {
    wantedColumns = columns;
    wantedRows = rows;
  }
  void pushKey(uint16_t key, uint32_t flags = 0) { keys.push_back({key, flags, 0}); }
  void pushKeys(std::initializer_list<uint16_t> list) {
    for (uint16_t key : list) pushKey(key);
  }
  // A key typed as a UTF-8 text: printable ASCII as key words, any other
  // character as the word of its PC byte (0 where the set lacks it) with the
  // character beside it.
  void pushUnicodeText(const std::string& text);
  void pushText(const std::string& text);  // printable ASCII as key words
  // A bracketed paste, its text as the decoder gives it (lines ended by LF).
  void pushPaste(const std::string& text);
  // A mouse state change: buttons and a position in cells.
  void pushMouse(uint16_t buttons, int column, int row);
  // A turn of the wheel by notches (up negative) over a cell.
  void pushWheel(int notches, int column, int row);
  // The text of one row (screenWidth() characters, CP437 bytes as they are).
  std::string rowText(int row) const;
  // The attribute of one cell.
  uint8_t attributeAt(int column, int row) const;
  uint8_t characterAt(int column, int row) const;
  // One row as the terminal shows it, in UTF-8: the plane's characters (a
  // wide one once for its two cells), the PC glyphs of the other cells.
  std::string rowShown(int row) const;
  // One cell as the terminal shows it, in UTF-8: a whole cluster in its
  // first cell, empty for its other cells, which the first one covers.
  std::string cellShown(int column, int row) const;

  // Called by idleWait when no key and no mouse change is left; a test uses it
  // to stop the loop once its script is used up.
  std::function<void()> whenIdle;
  // Called by takeEscape before it looks at the keys: long work in progress.
  std::function<void()> whenPolled;

  bool hasMouse = true;
  int mouseVisible = 0;
  time_t clock = 0;
  int64_t millisecondClock = 0;
  int64_t millisecondStep = 0;
  int flushes = 0;
  int idleWaits = 0;
  bool onUserScreen = false;
  int userScreenShows = 0;
  std::vector<std::string> commandsRun;
  // Called by runCommand, as if while the command runs.
  std::function<void()> duringCommand;
  std::vector<int> delays;
  int commandStatus = 0;
  // Whether the console has a clipboard; the text put there last (whatever
  // its length, so a test sees one that should not have been sent) and how
  // many times one was.
  bool takesClipboard = true;
  std::string clipboardText;
  int clipboardSets = 0;

 private:
  struct Stroke {
    uint16_t word;
    uint32_t flags;
    uint32_t codePoint;  // 0: none of its own
  };
  std::deque<Stroke> keys;
  uint32_t lastFlags = 0;
  std::deque<std::string> pastes;
  std::deque<MouseState> mouseQueue;
  MouseState mouse;
};
