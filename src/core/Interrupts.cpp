#include "core/Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "editwin/EditWindow.h"
#include "platform/Console.h"
#include "platform/Geometry.h"
#include "platform/TerminalConsole.h"

#ifndef TIVA_CONTACT
#error "TIVA_CONTACT is set by the build"
#endif

namespace {

constexpr int kInterruptStatus = 1;
constexpr int kFaultStatus = 3;
constexpr uint8_t kNormalAttribute = 7;

constexpr char kFaultText[] =
    " \n \n"
    "Congratulations. You have discovered a bug in tiva.\n"
    "All your files have been saved with '.#' extensions.\n"
    "Please send a message to " TIVA_CONTACT
    "\n"
    "indicating how, when, and - if possible - why the error\n"
    "occurred. Thank you.\n";
constexpr char kAbortText[] = "Abnormal program termination\n";

// Set by the first handler that runs. A fault inside the emergency save (the
// edit-window list itself damaged) reaches onFault again; it then skips the
// save and still gives the terminal back and says why the program ends.
volatile sig_atomic_t savingStarted = 0;

void saveOnce() {
  if (savingStarted) return;
  savingStarted = 1;
  saveAllForEmergency();
}

void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void install(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // No second interrupt may cut into a handler that is already ending the
  // program. The faults stay open: one raised inside a handler is blocked
  // otherwise, and the kernel would then kill the program on the spot,
  // with the terminal still raw.
  sigfillset(&action.sa_mask);
  for (int fault : {SIGILL, SIGFPE, SIGSEGV, SIGBUS}) sigdelset(&action.sa_mask, fault);
  if (handler == onFault) action.sa_flags = SA_NODEFER;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void onInterrupt(int) {
  saveOnce();
  restoreTerminalFromSignal();
  _exit(kInterruptStatus);
}

void onFault(int) {
  saveOnce();
  restoreTerminalFromSignal();
  // The editor's picture is cleared from the screen memory; the terminal
  // already shows the user's own screen again, where the message goes.
  if (Console* console = activeConsole()) {
    console->scrollUp(0, 0, rightColumn(), bottomRow(), 0, kNormalAttribute);
  }
  writeAll(STDOUT_FILENO, kFaultText, sizeof kFaultText - 1);
  writeAll(STDERR_FILENO, kAbortText, sizeof kAbortText - 1);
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
