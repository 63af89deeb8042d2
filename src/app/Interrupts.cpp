#include "app/Interrupts.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "files/FileServices.h"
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

constexpr char kFaultHead[] =
    " \n \n"
    "Congratulations. You have discovered a bug in tiva.\n";
constexpr char kAllSavedText[] = "All your files have been saved with '.#' extensions.\n";
constexpr char kNotAllSavedText[] = "Not all your files could be saved.\n";
constexpr char kFaultTail[] = "Please send a message to " TIVA_CONTACT
                              "\n"
                              "indicating how, when, and - if possible - why the error\n"
                              "occurred. Thank you.\n";
constexpr char kAbortText[] = "Abnormal program termination\n";

// The signals that end a program by default, and which way out each takes:
// those raised by the program's own faults (or by abort) go to onFault, the
// requests to end to onInterrupt.
constexpr int kFaults[] = {SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kRequests[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

// Set by the first handler that runs. A fault inside the emergency save (the
// edit-window list itself damaged) reaches onFault again; it then skips the
// save and still gives the terminal back and says why the program ends.
volatile sig_atomic_t endingStarted = 0;
volatile sig_atomic_t savingDone = 0;

void writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// The program's own process id, taken when the handlers are installed. The
// handlers compare with it instead of asking the kernel: a signal pending when
// that call returns would be delivered inside the handler, and a flood of
// faults sent from outside then nests handler in handler until the stack runs
// out and the kernel kills the program in the middle of its save.
pid_t ownProcess = 0;

// Sent by another process (kill, sigqueue), not raised by a fault of the
// program or by the program itself.
bool sentFromOutside(const siginfo_t* info) {
  return info != nullptr && info->si_code <= 0 && info->si_pid != ownProcess;
}

// 1 when the handler is the first; 0 when the program is ending already and
// the signal is to be let go, so that nothing from outside cuts the save or
// the giving back of the terminal short; -1 for a fault of the program
// during either, which skips the save.
int begin(const siginfo_t* info) {
  if (!endingStarted) {
    endingStarted = 1;
    return 1;
  }
  return sentFromOutside(info) ? 0 : -1;
}

void saveOnce() {
  // A save or a backup copy cut short leaves no file of its own behind; the
  // file it was to replace is untouched.
  removeUnfinishedFiles();
  saveAllForEmergency();
  savingDone = 1;
}

void install(int signalNumber, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  // No second request may cut into a handler that is already ending the
  // program. The faults stay open: one raised inside a handler is blocked
  // otherwise, and the kernel would then kill the program on the spot,
  // with the terminal still raw; one sent from outside returns at once.
  // Only the fault being handled is blocked while onFault decides what it
  // is (see openFaults).
  sigfillset(&action.sa_mask);
  for (int fault : kFaults) sigdelset(&action.sa_mask, fault);
  sigaction(signalNumber, &action, nullptr);
}

// onFault runs with its own fault blocked, so that a flood of faults sent
// from outside while the program ends cannot nest handler in handler (each
// nested frame touches new stack pages, and every page fault gives the next
// pending signal its chance, until the stack runs out and the kernel kills
// the program in the middle of its save). A handler that goes on to save or
// give the terminal back opens the faults again first, so that a real fault
// there still reaches onFault instead of killing the program on the spot.
void openFaults() {
  sigset_t faults;
  sigemptyset(&faults);
  for (int fault : kFaults) sigaddset(&faults, fault);
  sigprocmask(SIG_UNBLOCK, &faults, nullptr);
}

void ignore(int signalNumber) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigaction(signalNumber, &action, nullptr);
}

// The lines of the emergency report, after the terminal is given back.
void writeReport(int fd) {
  const EmergencyReport& report = emergencyReport();
  writeAll(fd, report.text, report.length);
}

}  // namespace

void onInterrupt(int, siginfo_t* info, void*) {
  int state = begin(info);
  if (state == 0) return;
  if (state > 0) saveOnce();
  restoreTerminalFromSignal();
  if (savingDone) writeReport(STDERR_FILENO);
  _exit(kInterruptStatus);
}

void onFault(int, siginfo_t* info, void*) {
  int state = begin(info);
  if (state == 0) return;
  openFaults();
  if (state > 0) saveOnce();
  restoreTerminalFromSignal();
  // The editor's picture is cleared from the screen memory; the terminal
  // already shows the user's own screen again, where the message goes.
  if (Console* console = activeConsole()) {
    console->scrollUp(0, 0, rightColumn(), bottomRow(), 0, kNormalAttribute);
  }
  writeText(STDOUT_FILENO, kFaultHead);
  // A fault during the save leaves unknown which texts were saved.
  bool allSaved = savingDone && emergencyReport().lost == 0;
  writeText(STDOUT_FILENO, allSaved ? kAllSavedText : kNotAllSavedText);
  if (savingDone) writeReport(STDOUT_FILENO);
  writeText(STDOUT_FILENO, kFaultTail);
  writeText(STDERR_FILENO, kAbortText);
  _exit(kFaultStatus);
}

void installSignalHandlers() {
  ownProcess = getpid();
  setEmergencyDirectory(std::getenv("HOME"));
  install(SIGILL, onFault);
  install(SIGFPE, onFault);
  install(SIGINT, onInterrupt);
  install(SIGTERM, onInterrupt);
  install(SIGSEGV, onFault);
  for (int fault : kFaults) install(fault, onFault);
  for (int request : kRequests) install(request, onInterrupt);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    install(signalNumber, onInterrupt);
  ignore(SIGPIPE);
  ignore(SIGXFSZ);
}
