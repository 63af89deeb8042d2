/*
 * Drives the console code on real pseudo-terminals and checks two things: the bytes it writes and
 * the terminal settings it leaves. Most tests pass a lambda to runInPty, which runs it in a forked
 * child; the lambda answers with an exit code, 0 for success and a different number for each
 * failed check, while the parent searches the collected output for escape sequences. Because the
 * child is a separate process, its environment changes, signal handlers and globals never reach
 * the test program. The tcsetattr defined here wraps the C library's, so that one test can raise
 * signals around mode changes.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/KeyWords.h"
#include "platform/TerminalConsole.h"

namespace {

// While set, every change of the terminal's settings is a moment a Ctrl-C
// can come: where the terminal turns it into a signal (ISIG), just before
// the change and just after it, SIGINT and SIGQUIT are raised.
bool ctrlCAtEveryModeChange = false;

// Reads the settings in force at the moment of the call, so the same helper raises nothing while
// the terminal is raw (ISIG off) and raises both signals while it is cooked.
void ctrlCWhereTheTerminalSignals(int fd) {
  struct termios now {};
  if (tcgetattr(fd, &now) == 0 && (now.c_lflag & ISIG)) {
    raise(SIGINT);
    raise(SIGQUIT);
  }
}

}  // namespace

// Takes the place of the C library's for the console code linked into this
// program, which is how the moments around a mode change are reached.
extern "C" int tcsetattr(int fd, int when, const struct termios* settings) {
  using Function = int (*)(int, int, const struct termios*);
  // RTLD_NEXT finds the next definition after this one, the C library's; calling tcsetattr by name
  // here would recurse without end. The lookup is done once.
  static Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (ctrlCAtEveryModeChange) ctrlCWhereTheTerminalSignals(fd);
  int result = next(fd, when, settings);
  // Going raw to cooked, this second check is the one that raises; going cooked to raw, the first
  // one does.
  if (ctrlCAtEveryModeChange) ctrlCWhereTheTerminalSignals(fd);
  return result;
}

namespace {

TEST(TerminalConsoleTest, TraitsFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* noColour;
    bool monochrome;
    bool xtermCompatible;
  } cases[] = {
      {"xterm-256color", nullptr, false, true},
      {"tmux-256color", nullptr, false, true},
      {"screen", "", false, true},  // an empty NO_COLOR does not count
      {"xterm-256color", "1", true, true},
      {"linux", nullptr, false, false},
      {"linux-m", nullptr, true, false},
      {"xterm-mono", nullptr, true, true},
      {"vt100", nullptr, true, false},
      {"vt220", nullptr, true, false},
      {"dumb", nullptr, true, false},
      {"", nullptr, true, false},
      {nullptr, nullptr, true, false},
  };
  for (const auto& c : cases) {
    TerminalTraits traits = terminalTraitsOf(c.term, c.noColour);
    // Streaming a null char pointer is not allowed, hence the substitute text for the case with
    // TERM unset.
    EXPECT_EQ(traits.monochrome, c.monochrome) << (c.term ? c.term : "(unset)");
    EXPECT_EQ(traits.xtermCompatible, c.xtermCompatible) << (c.term ? c.term : "(unset)");
  }
}

// The status of -1 stands until waitpid fills it in; exitCode turns it into -1, so a failed
// forkpty cannot pass for a child that succeeded.
struct PtyRun {
  int status = -1;
  std::string output;
};

// Runs body in a child whose controlling terminal is a new pseudo-terminal,
// collects everything written to it, and types input once the output shows
// startMarker. The child's exit status is the result of body.
PtyRun runInPty(const std::function<int()>& body, const std::string& input = "",
                const char* startMarker = "\x1b[?1049h", const char* term = "xterm-256color") {
  PtyRun run;
  int master = -1;
  struct winsize size {};
  size.ws_col = kLayoutColumns;
  size.ws_row = kLayoutRows;
  // forkpty makes the new terminal the child's descriptors 0, 1 and 2, which is why the bodies can
  // use tcgetattr(0) and write(1) directly.
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return run;
  }
  if (child == 0) {
    setenv("TERM", term, 1);
    unsetenv("NO_COLOR");
    // _exit skips the exit handlers and static destructors copied from the test program, and
    // flushes none of its stdio buffers a second time.
    _exit(body());
  }
  bool typed = input.empty();
  // Only idle polls count, and arriving output does not reset the count: 500 empty polls of 10 ms,
  // about five seconds of silence in total, end the run.
  for (int waited = 0; waited < 5000;) {
    struct pollfd ready {
      master, POLLIN, 0
    };
    int got = poll(&ready, 1, 10);
    if (got == 0) {
      waited += 10;
      continue;
    }
    char buffer[4096];
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;  // the child closed the terminal
    run.output.append(buffer, count);
    // The search covers all output so far, not just this buffer, so a marker split between two
    // reads is still found.
    if (!typed && run.output.find(startMarker) != std::string::npos) {
      typed = true;
      if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "could not type the input";
    }
  }
  // Ends a child that is still running after the wait, so that waitpid cannot block. Such a child
  // died by a signal, and exitCode reports -1 for it. One that has already exited keeps its own
  // status.
  kill(child, SIGKILL);
  waitpid(child, &run.status, 0);
  close(master);
  return run;
}

int exitCode(const PtyRun& run) { return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1; }

// Compares field by field, since a memcmp of the whole struct would also compare padding. Line
// speeds are left out.
bool sameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalConsoleTest, TakeOverAndGiveBackRestoreTheTerminalExactly) {
  PtyRun run = runInPty([] {
    struct termios before {};
    tcgetattr(0, &before);
    std::string why;
    auto console = TerminalConsole::open(why);
    if (!console) return 10;
    console->takeOver();
    struct termios during {};
    tcgetattr(0, &during);
    if (during.c_lflag & (ECHO | ICANON | ISIG)) return 11;
    if (during.c_iflag & (IXON | ICRNL)) return 12;
    if (during.c_oflag & OPOST) return 14;  // a CR LF would go out as CR CR LF
    console->giveBack();
    console->giveBack();  // a second time does nothing
    struct termios after {};
    tcgetattr(0, &after);
    return sameSettings(before, after) ? 0 : 13;
  });
  ASSERT_EQ(exitCode(run), 0) << run.output;
  // Each mode made in order and undone in reverse.
  const char* order[] = {"\x1b[?1049h", "\x1b[?7l",  "\x1b[?2004h", "\x1b[?1000h", "\x1b[>4;2m",
                         "\x1b[>1u",    "\x1b[<u",   "\x1b[>4m",    "\x1b[?1000l", "\x1b[?2004l",
                         "\x1b[?7h",    "\x1b[?25h", "\x1b[?1049l"};
  // Each search starts where the last sequence was found, so a sequence that appears only earlier
  // in the output counts as missing.
  size_t at = 0;
  for (const char* sequence : order) {
    size_t found = run.output.find(sequence, at);
    // The + 1 skips the escape byte, which would otherwise act on the terminal showing the
    // message.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: \\e" << sequence + 1;
    at = found;
  }
  EXPECT_EQ(run.output.find("\x1b[?1049l", at + 1), std::string::npos) << "restored twice";
}

TEST(TerminalConsoleTest, LinuxConsoleGetsNoMouseOrKeyboardModes) {
  PtyRun run = runInPty(
      [] {
        std::string why;
        auto console = TerminalConsole::open(why);
        if (!console) return 10;
        console->takeOver();
        int mouse = console->mouseReset();
        console->giveBack();
        return mouse == 0 ? 0 : 11;
      },
      "", "", "linux");
  ASSERT_EQ(exitCode(run), 0) << run.output;
  EXPECT_EQ(run.output.find("\x1b[?1000h"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[>1u"), std::string::npos);
  // A space and q end the sequence that sets the cursor's shape, so that must not be sent here
  // either.
  EXPECT_EQ(run.output.find(" q"), std::string::npos);
}

TEST(TerminalConsoleTest, ExitAndSignalRestoreWithoutGiveBack) {
  PtyRun exited = runInPty([] {
    std::string why;
    // Static, because std::exit does not unwind the stack: a local console would never be
    // destroyed, while a static one is destroyed during exit.
    static auto console = TerminalConsole::open(why);
    if (!console) return 10;
    console->takeOver();
    std::exit(0);
  });
  EXPECT_EQ(exitCode(exited), 0);
  EXPECT_NE(exited.output.find("\x1b[?1049l"), std::string::npos);

  PtyRun signalled = runInPty([] {
    restoreTerminalFromSignal();  // before takeOver: nothing
    std::string why;
    auto console = TerminalConsole::open(why);
    if (!console) return 10;
    restoreTerminalFromSignal();
    // The bar splits the output: the first escape byte must come directly after it, which shows
    // that neither opening the console nor the two early restore calls sent a sequence.
    if (write(1, "|", 1) != 1) return 11;
    console->takeOver();
    restoreTerminalFromSignal();
    restoreTerminalFromSignal();
    struct termios after {};
    tcgetattr(0, &after);
    // Leaves without running any destructor, so the restored line mode and the single leave
    // sequence are the work of restoreTerminalFromSignal alone.
    _exit((after.c_lflag & ICANON) ? 0 : 12);
  });
  ASSERT_EQ(exitCode(signalled), 0) << signalled.output;
  size_t mark = signalled.output.find('|');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(signalled.output.find('\x1b'), mark + 1) << "output before takeOver";
  size_t left = signalled.output.find("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(signalled.output.find("\x1b[?1049l", left + 1), std::string::npos);
}

TEST(TerminalConsoleTest, NoTerminalIsReportedAndTouchesNothing) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A freshly forked child leads no process group, so setsid can succeed; in the new session
    // /dev/tty cannot be opened.
    setsid();  // no controlling terminal any more
    std::string why;
    auto console = TerminalConsole::open(why);
    _exit(console == nullptr && why.find("/dev/tty") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalConsoleTest, KeysAndMouseFromTheTerminal) {
  PtyRun run = runInPty(
      [] {
        std::string why;
        auto console = TerminalConsole::open(why);
        if (!console) return 10;
        console->takeOver();
        console->flush();
        uint16_t keys[3] = {};
        int got = 0;
        // The passes are bounded, so lost input ends in exit code 11 rather than a hang.
        for (int passes = 0; passes < 2000 && got < 3; ++passes) {
          uint16_t key = console->readKey();
          if (key != kNoKey)
            keys[got++] = key;
          else
            console->idleWait(2);
        }
        // Press and release arrive together, yet each call must hand out one state, in order. The
        // report counts cells from 1 and the state counts pixels from 0: column 11 gives 10 * 8 =
        // 80, row 6 gives 5 * 8 = 40.
        MouseState pressed = console->mouseState();
        MouseState released = console->mouseState();
        console->giveBack();
        if (got < 3 || keys[0] != printableKey('a') || keys[1] != kF2 || keys[2] != kEnter) return 11;
        if (pressed.buttons != 1 || pressed.x != 10 * 8 || pressed.y != 5 * 8) return 12;
        if (released.buttons != 0) return 13;
        return 0;
      },
      std::string("a\x1bOQ\r\x1b[<0;11;6M\x1b[<0;11;6m"));
  EXPECT_EQ(exitCode(run), 0);
}

TEST(TerminalConsoleTest, CommandRunsOnACookedTerminalAndRawModeComesBack) {
  PtyRun run = runInPty([] {
    std::string why;
    auto console = TerminalConsole::open(why);
    if (!console) return 10;
    console->takeOver();
    console->toUserScreen();
    setenv("SHELL", "/bin/sh", 1);
    // grep -x matches whole lines, so "-icanon" or "-echo", stty's form for a setting that is off,
    // does not count. The exit 3 shows that the shell's own status comes back.
    int status = console->runCommand("stty -a | tr ' ' '\\n' | grep -x -e icanon -e echo; exit 3");
    struct termios after {};
    tcgetattr(0, &after);
    console->toAppScreen();
    console->giveBack();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) return 11;
    return (after.c_lflag & ICANON) ? 12 : 0;
  });
  ASSERT_EQ(exitCode(run), 0) << run.output;
  EXPECT_NE(run.output.find("icanon"), std::string::npos);
  EXPECT_NE(run.output.find("echo"), std::string::npos);
}

// Changed in a signal handler, hence the type. The child counts in its own copy.
volatile sig_atomic_t interruptsTaken = 0;

// A Ctrl-C at any moment of a shell command, from the terminal going cooked
// to its coming back raw, reaches the command and never the editor.
TEST(TerminalConsoleTest, CtrlCAroundACommandNeverReachesTheEditor) {
  PtyRun run = runInPty([] {
    struct sigaction counting {};
    counting.sa_handler = [](int) { interruptsTaken = interruptsTaken + 1; };
    sigemptyset(&counting.sa_mask);
    sigaction(SIGINT, &counting, nullptr);
    sigaction(SIGQUIT, &counting, nullptr);
    std::string why;
    auto console = TerminalConsole::open(why);
    if (!console) return 10;
    console->takeOver();
    setenv("SHELL", "/bin/sh", 1);
    // Set only around runCommand, so the mode changes of takeOver and giveBack raise nothing.
    ctrlCAtEveryModeChange = true;
    // The shell signals itself. If it had inherited an ignored SIGINT, the kill would do nothing
    // and the status would be exit 3 instead of death by SIGINT.
    int status = console->runCommand("kill -INT $$; exit 3");
    ctrlCAtEveryModeChange = false;
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    console->giveBack();
    // The command itself ends by the Ctrl-C sent to it.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT) return 11;
    // Whatever runCommand does with SIGINT meanwhile, the caller's handler must be in place again
    // afterwards.
    if (after.sa_handler != counting.sa_handler) return 12;
    return interruptsTaken == 0 ? 0 : 13;
  });
  EXPECT_EQ(exitCode(run), 0) << run.output;
}

TEST(TerminalConsoleTest, TheClipboardStringGoesOutWithTheNextFlushWhereTheTerminalTakesIt) {
  const struct {
    const char* term;
    bool takesIt;
  } cases[] = {
      {"xterm-256color", true}, {"tmux-256color", true}, {"screen", true},
      {"xterm-kitty", true},    {"linux", false},        {"dumb", false},
  };
  // The payload is "one\ntwo" in base64: b25l is "one", CnR3 is the line feed and "tw", bw== is
  // the last "o".
  const std::string sequence = "\x1b]52;c;b25lCnR3bw==\x1b\\";
  for (const auto& c : cases) {
    bool takesIt = c.takesIt;
    PtyRun run = runInPty(
        [takesIt] {
          std::string why;
          auto console = TerminalConsole::open(why);
          if (!console) return 10;
          if (console->hasClipboard() != takesIt) return 11;
          console->takeOver();
          console->flush();
          console->setClipboard("first");
          console->setClipboard("one\ntwo");  // only the last one counts
          // The marks < and > are written straight to the terminal and bracket the flushes, so
          // their places in the output tell when the sequence was sent.
          if (write(1, "<", 1) != 1) return 12;
          console->flush();
          console->flush();
          // One byte over the longest sequence sent.
          console->setClipboard(std::string(74992, 'x'));
          // 74992 bytes make 24998 base64 groups, 99992 characters; with the 9 bytes around them
          // that is 100001. Nothing of it may appear.
          console->flush();
          if (write(1, ">", 1) != 1) return 13;
          console->giveBack();
          return 0;
        },
        "", "", c.term);
    ASSERT_EQ(exitCode(run), 0) << c.term << ": " << run.output;
    size_t before = run.output.find('<');
    size_t after = run.output.find('>', before);
    ASSERT_NE(after, std::string::npos) << c.term;
    size_t found = run.output.find("\x1b]52");
    if (!takesIt) {
      EXPECT_EQ(found, std::string::npos) << c.term;
      continue;
    }
    // The first clipboard sequence anywhere must be the expected one after the <. If both searches
    // find nothing they compare equal, and the next check fails instead.
    EXPECT_EQ(found, run.output.find(sequence, before)) << c.term << ": not the text, or not at the flush";
    EXPECT_LT(found, after) << c.term;
    EXPECT_EQ(run.output.find("\x1b]52", found + 1), std::string::npos) << c.term << ": sent twice";
  }
}

}  // namespace
