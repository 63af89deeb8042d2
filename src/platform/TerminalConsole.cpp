#include "platform/TerminalConsole.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/ClipboardSequence.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"

namespace {

// The changes takeOver makes, in the order it makes them; they are undone in
// reverse. Each is marked active before it is made, so an interruption at any
// point undoes at worst one change too many, which is harmless, and never
// leaves one in place.
enum RestoreAction {
  kRawMode,
  kAlternateScreen,
  kCursorAndRendition,  // nothing to make: the renderer changes them as it draws
  kNoAutoWrap,
  kBracketedPaste,
  kMouseReports,
  kModifyOtherKeys,
  kKittyKeyboard,
  kActionCount
};

const char* const kApply[kActionCount] = {
    nullptr,
    "\x1b[?1049h",
    nullptr,
    "\x1b[?7l",
    "\x1b[?2004h",
    "\x1b[?1000h\x1b[?1002h\x1b[?1006h",
    "\x1b[>4;2m",
    // Push "disambiguate escape codes", then ask which flags are in force so
    // the decoder learns whether the terminal understood.
    "\x1b[>1u\x1b[?u",
};

const char* const kUndo[kActionCount] = {
    nullptr,    "\x1b[?1049l", "\x1b[0m\x1b[0 q\x1b[?25h",
    "\x1b[?7h", "\x1b[?2004l", "\x1b[?1006l\x1b[?1002l\x1b[?1000l",
    "\x1b[>4m", "\x1b[<u",
};
const char kUndoCursorPlain[] = "\x1b[0m\x1b[?25h";  // where cursor shapes are not understood

// Everything a signal handler needs, set up before terminalFd is set and
// never freed: the descriptor, the settings as found, the undo bytes and which
// changes are in force.
volatile sig_atomic_t terminalFd = -1;
struct termios foundSettings;
const char* undoBytes[kActionCount];
volatile sig_atomic_t active[kActionCount];

volatile sig_atomic_t sizeChanged = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t commandRunning = 0;

void writeFully(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// Async-signal-safe: flags, write, tcsetattr, strlen.
void undoAll(int when) {
  int fd = terminalFd;
  if (fd < 0) return;
  for (int action = kActionCount - 1; action >= 0; --action) {
    if (!active[action]) continue;
    active[action] = 0;
    if (action == kRawMode) {
      tcsetattr(fd, when, &foundSettings);
    } else if (undoBytes[action] != nullptr) {
      writeFully(fd, undoBytes[action], std::strlen(undoBytes[action]));
    }
  }
}

void onSizeChange(int) { sizeChanged = 1; }
void onContinue(int) { continued = 1; }

// A stop from outside: give the terminal back first, so the shell that takes
// it meanwhile gets it in good order; SIGCONT takes it over again. While a
// command runs the terminal is the command's, and is left alone.
void onStop(int) {
  int savedErrno = errno;
  if (!commandRunning) undoAll(TCSADRAIN);
  kill(getpid(), SIGSTOP);
  errno = savedErrno;
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = onSizeChange;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = onStop;
  sigaction(SIGTSTP, &action, nullptr);
  std::atexit(restoreTerminalFromSignal);
}

uint64_t monotonicMilliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

uint64_t monotonicMicroseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

// How long after a wait that found no input the next looks at the terminal
// are skipped: longer than the work of one idle pass (the keyboard and the
// mouse poller each look once), far shorter than a key's latency.
constexpr uint64_t kQuietMicroseconds = 500;

// Idle waits that one sleep stands for. Each wake-up of a process costs the
// system far more than the idle pass it serves; input ends a sleep at once.
constexpr int kPassesPerSleep = 5;

// Room kept in the output buffer: most renders fit in it.
constexpr size_t kOutputReserve = 16384;

bool endsWith(const std::string& text, const char* suffix) {
  size_t length = std::strlen(suffix);
  return text.size() > length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

void restoreTerminalFromSignal() {
  int savedErrno = errno;
  undoAll(TCSAFLUSH);
  errno = savedErrno;
}

TerminalTraits terminalTraitsOf(const char* term, const char* noColour) {
  std::string name = term != nullptr ? term : "";
  bool dumb = name.empty() || name == "dumb";
  bool vtLike = name.size() >= 3 && name[0] == 'v' && name[1] == 't' &&
                std::isdigit(static_cast<unsigned char>(name[2]));
  bool monoEntry = endsWith(name, "-mono") || endsWith(name, "-m");
  bool linuxConsole = name == "linux" || name.rfind("linux-", 0) == 0;
  TerminalTraits traits;
  traits.monochrome = (noColour != nullptr && *noColour != '\0') || dumb || vtLike || monoEntry;
  traits.xtermCompatible = !dumb && !vtLike && !linuxConsole;
  return traits;
}

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& why) {
  if (terminalFd >= 0) {
    why = "the terminal is already in use";
    return nullptr;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  if (!isatty(fd) || tcgetattr(fd, &foundSettings) != 0) {
    why = std::string("/dev/tty is not a usable terminal: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  TerminalTraits traits = terminalTraitsOf(std::getenv("TERM"), std::getenv("NO_COLOR"));
  for (int action = 0; action < kActionCount; ++action) {
    undoBytes[action] = kUndo[action];
    active[action] = 0;
  }
  if (!traits.xtermCompatible) undoBytes[kCursorAndRendition] = kUndoCursorPlain;
  uint8_t erase = foundSettings.c_cc[VERASE];
  if (erase == _POSIX_VDISABLE) erase = 0x7F;
  terminalFd = fd;
  return std::unique_ptr<TerminalConsole>(new TerminalConsole(fd, traits, erase));
}

TerminalConsole::TerminalConsole(int terminalDescriptor, const TerminalTraits& traits, uint8_t eraseCharacter)
    : fd(terminalDescriptor), terminal(traits), decoder(eraseCharacter), renderer(!traits.monochrome) {
  if (terminal.monochrome) {
    mode = kMonochromeTextMode;
    cursorStart = 11;
    cursorEnd = 12;
  } else {
    mode = kColourTextMode;
    cursorStart = 6;
    cursorEnd = 7;
  }
  renderer.setCursorShapes(terminal.xtermCompatible);
  output.reserve(kOutputReserve);
  updateSize();
}

TerminalConsole::~TerminalConsole() {
  giveBack();
  terminalFd = -1;
  ::close(fd);
}

void TerminalConsole::writeAll(const std::string& bytes) {
  if (hungUp) return;
  const char* data = bytes.data();
  size_t length = bytes.size();
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EIO) hungUp = true;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void TerminalConsole::updateSize() {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    renderer.setTerminalSize(size.ws_col, size.ws_row);
    wantedColumns = size.ws_col;
    wantedRows = size.ws_row;
  }
}

void TerminalConsole::resizeScreen(int columns, int rows) {
  Console::resizeScreen(columns, rows);
  renderer.setScreenSize(screenWidth(), screenHeight());
}

void TerminalConsole::applyModes() {
  struct termios raw = foundSettings;
  // Every key arrives as it is typed, signals and flow control included.
  // Output goes out as the renderer made it: with output processing on, each
  // LF of its CR LF moves would go out as a second CR (a byte per row).
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns at once with what is there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active[kRawMode] = 1;
  tcsetattr(fd, TCSADRAIN, &raw);

  std::string modes;
  auto apply = [&](RestoreAction action) {
    active[action] = 1;
    if (kApply[action] != nullptr) modes += kApply[action];
  };
  if (!onUserScreen) apply(kAlternateScreen);
  apply(kCursorAndRendition);
  apply(kNoAutoWrap);
  apply(kBracketedPaste);
  if (terminal.xtermCompatible) {
    apply(kMouseReports);
    apply(kModifyOtherKeys);
    apply(kKittyKeyboard);
  }
  writeAll(modes);
  if (!probesSent && terminal.xtermCompatible && !onUserScreen) sendWidthProbes();
  updateSize();
  renderer.invalidate();
}

// The row of the probes, from 1.
constexpr int kProbeRow = 2;

void TerminalConsole::sendWidthProbes() {
  probesSent = true;
  probesAnswered = 0;
  std::string bytes = "\x1b[?25l";
  for (int kind = 0; kind < kSequenceKinds; ++kind) {
    bytes += "\x1b[2;1H";
    bytes += probeSequence(static_cast<SequenceKind>(kind));
    bytes += "\x1b[6n";
  }
  // Nothing of them stays in view; the first render clears the screen too.
  bytes += "\x1b[2;1H\x1b[2K";
  writeAll(bytes);
  decoder.expectCursorReports(kSequenceKinds, monotonicMilliseconds());
}

void TerminalConsole::takeProbeAnswers() {
  int row = 0, column = 0;
  while (decoder.popCursorReport(row, column)) {
    if (probesAnswered >= kSequenceKinds) continue;
    auto kind = static_cast<SequenceKind>(probesAnswered++);
    if (row == kProbeRow && column >= 1) setProbedCells(kind, column - 1);
  }
}

void TerminalConsole::takeOver() {
  if (takenOver) return;
  installHandlers();
  takenOver = true;
  onUserScreen = false;
  applyModes();
}

void TerminalConsole::giveBack() {
  undoAll(TCSAFLUSH);
  takenOver = false;
  onUserScreen = false;
}

void TerminalConsole::handleSignals() {
  if (continued) {
    continued = 0;
    if (takenOver && !commandRunning) {
      // After a stop the shell may have set the terminal its own way, and a
      // stop by SIGSTOP gave nothing back: start again from the settings as
      // found.
      undoAll(TCSADRAIN);
      applyModes();
    }
  }
  if (sizeChanged) {
    sizeChanged = 0;
    updateSize();
    renderer.invalidate();
  }
}

void TerminalConsole::readInput() {
  if (hungUp) return;
  if (quietUntil != 0) {
    if (monotonicMicroseconds() < quietUntil) {
      decoder.expire(monotonicMilliseconds());
      return;
    }
    quietUntil = 0;
  }
  uint8_t buffer[4096];
  // Bounded, so that a flood of input still lets the program draw.
  for (int reads = 0; reads < 16; ++reads) {
    struct pollfd ready {
      fd, POLLIN, 0
    };
    if (poll(&ready, 1, 0) <= 0) break;
    if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp = true;
      break;
    }
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN) hungUp = true;
    if (count <= 0) break;
    decoder.feed(buffer, static_cast<size_t>(count), monotonicMilliseconds());
  }
  if (hungUp) {
    // The terminal is gone (a closed window, a dropped line). The kernel
    // normally says so with SIGHUP; make sure the program hears it once.
    raise(SIGHUP);
  }
  decoder.expire(monotonicMilliseconds());
  if (decoder.kittyReported()) decoder.setEscapeNeedsTimeout(false);
  takeProbeAnswers();
}

void TerminalConsole::flush() {
  handleSignals();
  if (!takenOver || onUserScreen || hungUp) return;
  output.clear();
  if (!clipboardBytes.empty()) {
    output += clipboardBytes;
    std::string().swap(clipboardBytes);
  }
  HardwareCursor cursor{cursorX, cursorY, cursorShapeOf(cursorStart, cursorEnd)};
  renderer.render(cells.data(), cursor, output, plane.data());
  if (!output.empty()) writeAll(output);
}

void TerminalConsole::setClipboard(const std::string& text) {
  if (!hasClipboard() || clipboardSequenceLength(text.size()) > kClipboardSequenceLimit) return;
  // Built aside and with room made for it in the output first, so that
  // running out of memory here (std::bad_alloc) leaves no half sequence to
  // send and the flush never grows the output for it. Only the text set last
  // before a flush is worth sending.
  std::string bytes;
  appendClipboardSequence(text, bytes);
  output.reserve(bytes.size() + kOutputReserve);
  clipboardBytes.swap(bytes);
}

uint16_t TerminalConsole::readKey() {
  handleSignals();
  readInput();
  uint16_t key = decoder.popKey();
  lastCodePoint = key == kNoKey ? 0 : decoder.poppedCodePoint();
  return key;
}

bool TerminalConsole::inputPending() {
  handleSignals();
  readInput();
  return decoder.hasKey() || decoder.hasMouse();
}

bool TerminalConsole::takeEscape() {
  handleSignals();
  readInput();
  return decoder.takeKey(kEsc);
}

bool TerminalConsole::mouseReset() {
  mouse = MouseState{};
  while (decoder.hasMouse()) decoder.popMouse();
  return terminal.xtermCompatible;
}

MouseState TerminalConsole::mouseState() {
  handleSignals();
  readInput();
  if (decoder.hasMouse()) mouse = decoder.popMouse();
  // A turn of the wheel is reported once.
  MouseState state = mouse;
  mouse.wheel = 0;
  return state;
}

void TerminalConsole::mouseSetPosition(int x, int y) {
  // The terminal's pointer cannot be moved; the driver's idea of it can.
  mouse.x = static_cast<uint16_t>(x);
  mouse.y = static_cast<uint16_t>(y);
}

void TerminalConsole::idleWait(int milliseconds) {
  handleSignals();
  if (decoder.hasKey() || decoder.hasMouse()) return;
  if (idleCredit > 0) {
    --idleCredit;
    return;
  }
  int timeout = milliseconds * kPassesPerSleep;
  int expiry = decoder.millisecondsUntilExpiry(monotonicMilliseconds());
  if (expiry >= 0 && expiry < timeout) timeout = expiry;
  if (hungUp) {
    delay(timeout);
    return;
  }
  struct pollfd ready {
    fd, POLLIN, 0
  };
  uint64_t start = monotonicMicroseconds();
  int found = poll(&ready, 1, timeout);
  if (found > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
  if (found == 0) {
    uint64_t end = monotonicMicroseconds();
    quietUntil = end + kQuietMicroseconds;
    // The waits that the time slept covers, beyond this one.
    if (milliseconds > 0) {
      uint64_t covered = (end - start) / (static_cast<uint64_t>(milliseconds) * 1000);
      idleCredit = covered > 1 ? static_cast<int>(std::min<uint64_t>(covered, kPassesPerSleep) - 1) : 0;
    }
  }
}

void TerminalConsole::delay(int milliseconds) {
  if (milliseconds <= 0) return;
  struct timespec remaining {
    milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000
  };
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

time_t TerminalConsole::now() { return time(nullptr); }

int64_t TerminalConsole::milliseconds() { return static_cast<int64_t>(monotonicMilliseconds()); }

void TerminalConsole::toUserScreen() {
  if (!takenOver || onUserScreen) return;
  onUserScreen = true;
  // The normal screen with the user's own cursor; keys stay raw so that one
  // can be waited for.
  std::string bytes = undoBytes[kCursorAndRendition];
  bytes += kUndo[kAlternateScreen];
  active[kAlternateScreen] = 0;
  writeAll(bytes);
}

void TerminalConsole::toAppScreen() {
  if (!takenOver || !onUserScreen) return;
  onUserScreen = false;
  active[kAlternateScreen] = 1;
  writeAll(kApply[kAlternateScreen]);
  renderer.invalidate();
}

int TerminalConsole::runCommand(const char* command) {
  if (command == nullptr) return 1;  // a shell is there, as system reports
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr || *shell == '\0') shell = "/bin/sh";

  bool wasTakenOver = takenOver;
  bool wasOnUserScreen = onUserScreen;
  // A Ctrl-C or Ctrl-\ is meant for the command for as long as the terminal
  // is cooked: the editor ignores them before the terminal leaves raw mode
  // and takes them again only once it is back.
  struct sigaction ignore {
  }, oldInterrupt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigset_t childSignal, oldMask;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, &oldMask);

  // The command gets the terminal as the user had it: cooked, the normal
  // screen, no mouse or keyboard modes.
  undoAll(TCSADRAIN);
  commandRunning = 1;

  int status = -1;
  pid_t child = fork();
  if (child == 0) {
    // Every signal at its default, whatever the editor ignores or catches.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &standard, nullptr);
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    execl(shell, shell, "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
  }

  commandRunning = 0;
  continued = 0;  // the modes are made again below in any case

  if (wasTakenOver) {
    onUserScreen = true;  // the command's output stays in view until toAppScreen
    applyModes();
    if (!wasOnUserScreen) {
      onUserScreen = false;
      active[kAlternateScreen] = 1;
      writeAll(kApply[kAlternateScreen]);
    }
  }
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  return status;
}
