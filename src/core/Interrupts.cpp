#include "core/Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include "platform/TerminalConsole.h"

namespace {

constexpr int kInterruptStatus = 1;
constexpr int kFaultStatus = 3;

void install(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // No second signal may cut into a handler that is already ending the
  // program.
  sigfillset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void onInterrupt(int) {
  // The emergency save of every changed file window comes first, here.
  restoreTerminalFromSignal();
  _exit(kInterruptStatus);
}

void onFault(int) {
  // The emergency save and the fault message come here, before the
  // terminal is given back.
  restoreTerminalFromSignal();
  _exit(kFaultStatus);
}

void installSignalHandlers() {
  install(SIGILL, onFault);
  install(SIGFPE, onFault);
  install(SIGINT, onInterrupt);
  install(SIGTERM, onInterrupt);
  install(SIGSEGV, onFault);
  install(SIGHUP, onInterrupt);
  install(SIGBUS, onFault);
  install(SIGPIPE, SIG_IGN);
  install(SIGXFSZ, SIG_IGN);
}
