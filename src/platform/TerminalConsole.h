#pragma once

#include <memory>
#include <string>

#include "platform/Console.h"
#include "platform/KeyDecoder.h"
#include "platform/Renderer.h"

// What the environment says about the terminal, decided from TERM and
// NO_COLOR alone so that it can be tested without one.
struct TerminalTraits {
  // No colour: NO_COLOR set and not empty, TERM unset or empty, "dumb", a
  // vt52/vt100/vt220-like entry, or a "-mono" or "-m" entry.
  bool monochrome = false;
  // Speaks xterm's private modes: mouse reports, cursor shapes, the extended
  // keyboard modes, the clipboard string (OSC 52; tmux passes it on as its
  // set-clipboard option allows). Not the Linux console, not "dumb", not a
  // vt-like entry.
  bool xtermCompatible = false;
};
TerminalTraits terminalTraitsOf(const char* term, const char* noColour);

// The console on the controlling terminal (/dev/tty, so the program works
// with standard input or output redirected). Only one exists at a time.
//
// At the first takeOver the console also measures how the terminal draws the
// kinds of emoji sequence that terminals draw differently: on the alternate
// screen, on its second row (a report from the first would read as a key),
// it draws each probe sequence and asks where the cursor went, then erases
// the row. The first screen is not held back for the answers: when they
// come, the widths they change make the screen laid out and drawn again. A
// terminal that does not answer keeps tmux's widths.
//
// takeOver switches the terminal to raw input, the alternate screen, no
// auto-wrap, mouse reports, bracketed paste and the extended keyboard modes,
// and installs the handlers for SIGWINCH (repaint after a size change),
// SIGCONT (take the terminal over again after a stop) and SIGTSTP (give the
// terminal back before stopping). Every step is recorded in a list of
// restore actions the moment it is made; giveBack, exit, and
// restoreTerminalFromSignal undo them in reverse order.
class TerminalConsole : public Console {
 public:
  // Opens the controlling terminal and reads its settings without changing
  // anything. Null when there is none; then why holds a one-line reason and
  // the caller reports it on standard error and ends with status 2.
  static std::unique_ptr<TerminalConsole> open(std::string& why);
  ~TerminalConsole() override;

  void flush() override;
  uint16_t readKey() override;
  std::string takePaste() override { return decoder.popPaste(); }
  uint32_t keyFlags() override { return decoder.keyFlags(); }
  bool inputPending() override;
  bool takeEscape() override;
  bool mouseReset() override;
  MouseState mouseState() override;
  void mouseSetPosition(int x, int y) override;
  void idleWait(int milliseconds) override;
  void delay(int milliseconds) override;
  time_t now() override;
  int64_t milliseconds() override;
  void toUserScreen() override;
  void toAppScreen() override;
  int runCommand(const char* command) override;
  bool hasClipboard() override { return terminal.xtermCompatible; }
  void setClipboard(const std::string& text) override;
  void takeOver() override;
  void giveBack() override;
  void resizeScreen(int columns, int rows) override;

  const TerminalTraits& traits() const { return terminal; }
  // The width probes the terminal has answered so far (for tests).
  int probeAnswers() const { return probesAnswered; }

 private:
  TerminalConsole(int fd, const TerminalTraits& traits, uint8_t eraseCharacter);

  void applyModes();
  void sendWidthProbes();
  void takeProbeAnswers();
  void handleSignals();
  void readInput();
  void updateSize();
  void writeAll(const std::string& bytes);

  int fd;
  TerminalTraits terminal;
  KeyDecoder decoder;
  Renderer renderer;
  std::string output;
  // The clipboard sequence that goes out with the next flush, or empty.
  std::string clipboardBytes;
  MouseState mouse;
  bool takenOver = false;
  bool onUserScreen = false;
  bool hungUp = false;
  // The width probes: whether they were sent, and the answers taken so far
  // (one per SequenceKind, in order).
  bool probesSent = false;
  int probesAnswered = 0;
  // Until this moment (monotonic, in microseconds) the terminal is taken to
  // have no input: an idle wait has just timed out, and asking the kernel
  // again within the same pass of the loop would only cost system calls.
  uint64_t quietUntil = 0;
  // Idle waits still owed as passes that return at once: one wait sleeps for
  // several, so an idle editor wakes a few times less often while the loop
  // keeps its rate of idle passes (the clock counts them).
  int idleCredit = 0;
};

// Gives the terminal back as it was found: undoes, in reverse order, every
// change the console made and has not undone yet. Async-signal-safe (only
// write and tcsetattr on precomputed data), callable at any time, also before
// takeOver or after giveBack, when it does nothing.
void restoreTerminalFromSignal();
