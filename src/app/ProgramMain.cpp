/*
 * Carries the program from its raw command line to an exit status. programMain first separates
 * options from file arguments, and a request for a text is answered before any terminal is opened.
 * Otherwise the cleaned list takes the place of argc and argv, a terminal console is opened, and
 * runProgram builds the objects, queues the arguments as events and runs the loop.
 */
#include "app/ProgramMain.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/EditorApplication.h"
#include "app/GlobalObjects.h"
#include "app/Interrupts.h"
#include "core/EventQueue.h"
#include "platform/TerminalConsole.h"

#ifndef TIVA_VERSION
#error "TIVA_VERSION is set by the build"
#endif

namespace {

// The queue holds 19 events; later arguments are dropped without a message.
constexpr int kMaxArguments = kQueueSlots - 1;
constexpr uint16_t kOpenDialogReply = 100;
constexpr int kNoTerminalStatus = 2;

constexpr char kUsage[] =
    "Usage: tiva [--] [FILE | PATTERN]...\n"
    "A full-screen, multi-window text editor for the terminal.\n"
    "\n"
    "Each FILE opens in a window of its own (a name that does not exist yet\n"
    "gives an empty window, saved under that name); each PATTERN with * or ?\n"
    "opens the file dialog with it. Without arguments the menu comes up.\n"
    "At most 19 files and patterns are taken.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --         every later argument is a file name, even one that begins\n"
    "             with a dash\n"
    "\n"
    "Alt-X ends the editor, F10 opens the menu. See tiva(1) for every key.\n";

bool isPattern(const char* argument) { return std::strpbrk(argument, "*?") != nullptr; }

// argv outlives the run, so the events carry the arguments themselves.
void postArguments(int argc, char** argv) {
  // i starts past the program name, so the last argument taken is argv[19].
  for (int i = 1; i < argc && i <= kMaxArguments; ++i) {
    if (isPattern(argv[i])) {
      postOrDrop(evOpenPattern, kOpenDialogReply, argv[i]);
    } else {
      postOrDrop(evOpenFile, 0, argv[i]);
    }
  }
}

}  // namespace

int runProgram(Console& console, int argc, char** argv, void (*afterBanner)()) {
  setActiveConsole(&console);
  {
    // The inner block destroys application and then globals while the console is still the active
    // one, so their destructors can still reach it.
    GlobalObjects globals;
    EditorApplication application;
    if (afterBanner) afterBanner();
    // The events only wait in the queue here; the loop takes them out later, in argument order.
    postArguments(argc, argv);
    application.init();
    application.run();
  }
  setActiveConsole(nullptr);
  return 0;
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

CommandLine readCommandLine(int argc, char** argv) {
  CommandLine line;
  // With argc 0 there is no name to take; the fixed one keeps slot 0 filled, so that the arguments
  // still start at index 1.
  line.arguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("tiva"));
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word == "--help") {
      if (line.action == CommandLine::edit) line.action = CommandLine::help;
    } else if (!optionsEnded && word == "--version") {
      if (line.action == CommandLine::edit) line.action = CommandLine::version;
    } else {
      line.arguments.push_back(argv[i]);
    }
  }
  line.arguments.push_back(nullptr);
  return line;
}

int programMain(int argc, char** argv) {
  CommandLine line = readCommandLine(argc, argv);
  if (line.action == CommandLine::help) {
    return answer(kUsage);
  }
  if (line.action == CommandLine::version) {
    return answer("tiva " TIVA_VERSION "\n");
  }
  // The closing null pointer is not counted: for "tiva a.txt" the vector holds three entries and
  // argc becomes 2.
  argc = static_cast<int>(line.arguments.size()) - 1;
  // argv now points into line's vector, so line must stay alive and unchanged until runProgram
  // returns.
  argv = line.arguments.data();
  std::string why;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::open(why);
  if (!console) {
    std::fprintf(stderr, "tiva: %s\n", why.c_str());
    return kNoTerminalStatus;
  }
  int status = runProgram(*console, argc, argv, installSignalHandlers);
  console->giveBack();
  return status;
}
