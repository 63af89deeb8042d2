/*
 * Opens the terminal and runs the whole program on it, from building the global objects and the
 * application to tearing them down. Command-line arguments become queued open events before the
 * application is initialised and run.
 */
#include "core/ProgramMain.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/EditorApplication.h"
#include "core/EventQueue.h"
#include "core/GlobalObjects.h"
#include "core/Interrupts.h"
#include "platform/TerminalConsole.h"

namespace {

// The queue holds 19 events; later arguments are dropped without a message.
constexpr int kMaxArguments = kQueueSlots - 1;
constexpr uint16_t kOpenDialogReply = 100;
constexpr int kNoTerminalStatus = 2;

// One wildcard is enough: "*.c" is posted as evOpenPattern, "a.c" as evOpenFile.
bool isPattern(const char* argument) { return std::strpbrk(argument, "*?") != nullptr; }

// argv outlives the run, so the events carry the arguments themselves.
void postArguments(int argc, char** argv) {
  for (int i = 1; i < argc && i <= kMaxArguments; ++i) {
    if (isPattern(argv[i])) {
      postEvent(evOpenPattern, kOpenDialogReply, argv[i]);
    } else {
      postEvent(evOpenFile, 0, argv[i]);
    }
  }
}

}  // namespace

int runProgram(Console& console, int argc, char** argv, void (*afterBanner)()) {
  setActiveConsole(&console);
  {
    // Declared before the application so that it is destroyed after it; the inner block ends both
    // while the console is still the active one.
    GlobalObjects globals;
    EditorApplication application;
    if (afterBanner) afterBanner();
    postArguments(argc, argv);
    application.init();
    application.run();
  }
  setActiveConsole(nullptr);
  return 0;
}

int programMain(int argc, char** argv) {
  std::string why;
  std::unique_ptr<TerminalConsole> console = TerminalConsole::open(why);
  if (!console) {
    std::fprintf(stderr, "tiva: %s\n", why.c_str());
    return kNoTerminalStatus;
  }
  int status = runProgram(*console, argc, argv, installSignalHandlers);
  // Runs only after runProgram has destroyed everything that used the console.
  console->giveBack();
  return status;
}
