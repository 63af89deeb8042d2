#include "core/Progress.h"

#include "platform/Console.h"

namespace {

ProgressShow theShow = nullptr;
ProgressCountShow theCountShow = nullptr;
// Quiet while positive; only ever changed by the thread that does the work.
volatile int quietDepth = 0;

}  // namespace

void setProgressShow(ProgressShow show) { theShow = show; }
void setProgressCountShow(ProgressCountShow show) { theCountShow = show; }

QuietProgress::QuietProgress() { quietDepth = quietDepth + 1; }
QuietProgress::~QuietProgress() { quietDepth = quietDepth - 1; }

ProgressRun::ProgressRun(uint64_t size, bool isCounted) : total(size > 0 ? size : 1), counted(isCounted) {
  Console* console = activeConsole();
  hasConsole = console != nullptr;
  if (hasConsole) startMs = console->milliseconds();
  nextMs = startMs + kProgressDelayMs;
}

ProgressRun::~ProgressRun() {
  if (shown && theShow != nullptr) theShow(-1);
}

bool ProgressRun::step(uint64_t done) {
  if (!hasConsole || quietDepth > 0) return true;
  Console* console = activeConsole();
  if (console == nullptr) return true;
  int64_t now = console->milliseconds();
  if (now < nextMs) return true;
  nextMs = now + kProgressStepMs;
  if (counted) {
    if (theCountShow != nullptr) theCountShow(static_cast<int64_t>(done));
  } else {
    // The share of the size at the start: a file that grows meanwhile stays
    // below 100% until the work is done.
    uint64_t percent = done >= total ? 99 : done * 100 / total;
    if (percent > 99) percent = 99;
    if (theShow != nullptr) theShow(static_cast<int>(percent));
  }
  shown = true;
  console->flush();
  return !console->takeEscape();
}
