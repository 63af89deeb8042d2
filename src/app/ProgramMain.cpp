#include "app/ProgramMain.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditorApplication.h"
#include "app/GlobalObjects.h"
#include "app/Interrupts.h"
#include "core/EventQueue.h"
#include "editwin/Recovery.h"
#include "files/Paths.h"
#include "journal/JournalSync.h"
#include "platform/TerminalConsole.h"

#ifndef TIVA_VERSION
#error "TIVA_VERSION is set by the build"
#endif

namespace {

// The queue holds 19 events; later arguments are dropped without a message.
constexpr int kMaxArguments = kQueueSlots - 1;
constexpr int kNoTerminalStatus = 2;
constexpr char kNoMemoryToStartText[] = "tiva: not enough memory to start\n";
constexpr int kBadCommandLineStatus = 2;

constexpr char kUsage[] =
    "Usage: tiva [-R] [--] [[+LINE[:COLUMN]] FILE | FILE:LINE[:COLUMN] | PATTERN | -]...\n"
    "A full-screen, multi-window text editor for the terminal.\n"
    "\n"
    "Each FILE opens in a window of its own (a name that does not exist yet\n"
    "gives an empty window, saved under that name); each PATTERN with * or ?\n"
    "opens the file dialog with it. Without arguments the menu comes up.\n"
    "A lone - reads standard input into a window without a name (Esc stops\n"
    "the reading and keeps what came); keys then come from the terminal.\n"
    "+LINE before a FILE (or -) opens it at that line, +LINE:COLUMN or\n"
    "+LINE,COLUMN at that character of it too, and + alone at the last line.\n"
    "FILE:LINE and FILE:LINE:COLUMN (as compilers print them) do the same when\n"
    "no file of the whole name exists.\n"
    "At most 19 files and patterns are taken.\n"
    "\n"
    "  -R, --view  open the windows of the command line view-only: they\n"
    "              refuse every change, and Save As writes a copy\n"
    "  --recover   list the texts a run that was killed left unsaved, and\n"
    "              offer each of them back\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "  --          every later argument is a file name, even - or one that\n"
    "              begins with a dash\n"
    "\n"
    "Alt-X ends the editor, F10 opens the menu. See tiva(1) for every key.\n";

bool isPattern(const char* argument) { return std::strpbrk(argument, "*?") != nullptr; }

// argv outlives the run, so the events carry the arguments themselves.
void postArguments(const CommandLine& line) {
  int count = static_cast<int>(line.arguments.size()) - 1;
  uint16_t view = line.viewOnly ? kOpenViewOnly : 0;
  for (int i = 1; i < count && i <= kMaxArguments; ++i) {
    char* argument = line.arguments[static_cast<std::size_t>(i)];
    const OpenRequest& request = line.requests[static_cast<std::size_t>(i)];
    bool placed = request.place.line != 0;
    if (i == line.standardInput) {
      postOrDrop(evOpenInput, view, placed ? &request.place : nullptr);
    } else if (isPattern(argument)) {
      postOrDrop(evOpenPattern, view, argument);
    } else if (placed) {
      postOrDrop(evOpenFileAt, view, &request);
    } else {
      postOrDrop(evOpenFile, view, argument);
    }
  }
}

// The clipboard comes back from a run that was killed without a question;
// the other texts are offered back when their files are opened, or all at
// once with --recover, and a start without files says that there are some.
void startJournals(const CommandLine& line) {
  restoreClipboard();
  if (line.recover) {
    openRecoverable();
    return;
  }
  if (line.arguments.size() > 2) return;
  int count = countRecoverable();
  if (count == 0) return;
  static char message[96];
  std::snprintf(message, sizeof message, kRecoverableText, count);
  // The first idle pass of a start without windows enters the menu, which
  // puts its own hints on the status line.
  tellWhenIdle(message, 1);
}

// Once the program runs, memory running out is the program's own to handle;
// an exception that still gets out ends it on the spot, where the fault
// handler saves the texts, instead of unwinding them away first.
void runToTheEnd(EditorApplication& application) noexcept { application.run(); }

}  // namespace

int runProgram(Console& console, int argc, char** argv, void (*afterBanner)()) {
  // Read before anything is built: the run's allocations begin with the
  // global objects, in their order.
  CommandLine line = readCommandLine(argc, argv);
  setActiveConsole(&console);
  int status = 0;
  try {
    GlobalObjects globals;
    EditorApplication application;
    if (afterBanner) afterBanner();
    postArguments(line);
    application.init();
    startJournals(line);
    runToTheEnd(application);
  } catch (const std::bad_alloc&) {
    // What start-up built is gone again and the console given back (its
    // owner's destructor runs on the way out of init).
    status = kNoMemoryToStartStatus;
  }
  // Every window is gone, and its journal with it.
  syncStop();
  setActiveConsole(nullptr);
  return status;
}

namespace {

// A text asked for on the command line; a failed write is an error.
int answer(const char* text) {
  std::fputs(text, stdout);
  // Output to stdout may be buffered, so a full disk can show up only at the flush; ferror also
  // catches a failure of the fputs before it.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("tiva: cannot write to standard output\n", stderr);
  return 1;
}

}  // namespace

namespace {

// The decimal number at the start of text, as far as its digits go; false
// when text does not begin with one. Numbers past the largest line number
// read as the largest.
bool readNumber(std::string_view& text, int32_t& number) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  int64_t value = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    value = value * 10 + (text.front() - '0');
    if (value > INT32_MAX) value = INT32_MAX;
    text.remove_prefix(1);
  }
  number = static_cast<int32_t>(value);
  return true;
}

// "+", "+N", "+N:C" or "+N,C"; false for any other word.
bool readPlaceOption(std::string_view word, TextPlace& place) {
  if (word.empty() || word.front() != '+') return false;
  word.remove_prefix(1);
  if (word.empty()) {
    place = TextPlace{kLastLine, 0};
    return true;
  }
  TextPlace read;
  if (!readNumber(word, read.line)) return false;
  if (!word.empty() && (word.front() == ':' || word.front() == ',')) {
    word.remove_prefix(1);
    if (!readNumber(word, read.column)) return false;
  }
  if (!word.empty()) return false;
  // Line 0 is the first line, as column 0 is the first column.
  if (read.line == 0) read.line = 1;
  place = read;
  return true;
}

// The length of the name before a ":N" that ends text, with N read into
// number; 0 when text does not end so, or nothing is left before it.
std::size_t cutNumber(std::string_view text, int32_t& number) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return 0;
  std::string_view digits = text.substr(colon + 1);
  if (!readNumber(digits, number) || !digits.empty()) return 0;
  return colon;
}

// The place a FILE:N or FILE:N:C argument names, and the length of its
// FILE; 0 when it is a name. FILE:N:C is tried first, as compilers print
// it, then FILE:N.
std::size_t readPlaceInName(const char* argument, TextPlace& place) {
  std::string_view word = argument;
  if (word.size() > 1 && word.back() == ':') word.remove_suffix(1);
  if (fileExists(argument)) return 0;
  int32_t last = 0;
  std::size_t before = cutNumber(word, last);
  if (before == 0) return 0;
  std::string name;
  int32_t line = 0;
  std::size_t file = cutNumber(word.substr(0, before), line);
  if (file > 0) {
    name.assign(word.substr(0, file));
    if (fileExists(name.c_str())) {
      place = TextPlace{line == 0 ? 1 : line, last};
      return file;
    }
  }
  name.assign(word.substr(0, before));
  if (!fileExists(name.c_str())) return 0;
  place = TextPlace{last == 0 ? 1 : last, 0};
  return before;
}

}  // namespace

CommandLine readCommandLine(int argc, char** argv) {
  CommandLine line;
  line.arguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("tiva"));
  line.requests.emplace_back();
  bool optionsEnded = false;
  // The place of a "+N" waiting for its file.
  TextPlace next;
  auto take = [&](char* argument) {
    OpenRequest request;
    // A pattern opens no file to go to a place in.
    if (!isPattern(argument)) request.place = next;
    next = TextPlace{};
    line.arguments.push_back(argument);
    line.requests.push_back(request);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    TextPlace place;
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word == "--help") {
      if (line.action == CommandLine::edit) line.action = CommandLine::help;
    } else if (!optionsEnded && word == "--version") {
      if (line.action == CommandLine::edit) line.action = CommandLine::version;
    } else if (!optionsEnded && word == "--recover") {
      line.recover = true;
    } else if (!optionsEnded && (word == "-R" || word == "--view")) {
      line.viewOnly = true;
    } else if (!optionsEnded && readPlaceOption(word, place)) {
      next = place;
    } else if (!optionsEnded && word == "-") {
      if (line.standardInput != 0 && line.action == CommandLine::edit) {
        line.action = CommandLine::refused;
        line.problem = "standard input can be read only once";
      }
      if (line.standardInput == 0) line.standardInput = static_cast<int>(line.arguments.size());
      take(argv[i]);
    } else if (std::size_t length = isPattern(argv[i]) ? 0 : readPlaceInName(argv[i], place); length > 0) {
      line.cutNames.emplace_back(argv[i], length);
      take(line.cutNames.back().data());
      line.requests.back().place = place;
    } else {
      take(argv[i]);
    }
  }
  line.arguments.push_back(nullptr);
  line.requests.emplace_back();
  for (std::size_t i = 0; i < line.arguments.size(); ++i) line.requests[i].name = line.arguments[i];
  return line;
}

namespace {

// Until the terminal is open, memory running out ends the program at once:
// with so little memory even the exception that would report it may not be
// made. Nothing of the terminal has been touched yet.
void refuseToStart() {
  ssize_t written = write(STDERR_FILENO, kNoMemoryToStartText, sizeof kNoMemoryToStartText - 1);
  (void)written;
  _exit(kNoMemoryToStartStatus);
}

int startAndRun(int argc, char** argv) {
  std::set_new_handler(refuseToStart);
  CommandLine line = readCommandLine(argc, argv);
  if (line.action == CommandLine::help) {
    return answer(kUsage);
  }
  if (line.action == CommandLine::version) {
    return answer("tiva " TIVA_VERSION "\n");
  }
  if (line.action == CommandLine::refused) {
    std::fprintf(stderr, "tiva: %s\nTry 'tiva --help' for more information.\n", line.problem);
    return kBadCommandLineStatus;
  }
  // Keys come from the terminal; reading the terminal as a text as well
  // would take them from both sides.
  if (line.standardInput != 0 && isatty(STDIN_FILENO)) {
    std::fputs("tiva: standard input is a terminal\n", stderr);
    return kBadCommandLineStatus;
  }
  if (line.recover) {
    std::fputs("Unsaved texts of runs that ended without saving them:\n", stdout);
    listRecoverable(stdout);
    std::fflush(stdout);
  }
  std::string why;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::open(why);
  std::set_new_handler(nullptr);
  if (!console) {
    std::fprintf(stderr, "tiva: %s\n", why.c_str());
    return kNoTerminalStatus;
  }
  int status = runProgram(*console, argc, argv, installSignalHandlers);
  console->giveBack();
  if (status == kNoMemoryToStartStatus) std::fputs(kNoMemoryToStartText, stderr);
  return status;
}

}  // namespace

int programMain(int argc, char** argv) {
  try {
    return startAndRun(argc, argv);
  } catch (const std::bad_alloc&) {
    // Before the terminal is taken over: nothing to give back.
    std::fputs(kNoMemoryToStartText, stderr);
    return kNoMemoryToStartStatus;
  }
}
