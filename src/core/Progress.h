#pragma once

#include <cstdint>

// Long work (reading a file) reports how far it has come. Once it has run
// for kProgressDelayMs the share done is shown (through the hook the
// application sets) and, about every kProgressStepMs, the screen is flushed
// and an Esc waiting in the keyboard buffer is taken; other keys stay there.
constexpr int kProgressDelayMs = 100;
constexpr int kProgressStepMs = 100;

// Shows percent (0 to 99) beside the hint of the work; -1 when work that
// showed its share has ended, to take the share away.
using ProgressShow = void (*)(int percent);
void setProgressShow(ProgressShow show);
// Shows how many lines are read beside the hint, for work whose size is not
// known beforehand (standard input).
using ProgressCountShow = void (*)(int64_t lines);
void setProgressCountShow(ProgressCountShow show);

// While one lives, long work shows nothing and reads no keys: the copies
// written on the way out (after a signal) must not touch the terminal.
class QuietProgress {
 public:
  QuietProgress();
  ~QuietProgress();
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;
};

class ProgressRun {
 public:
  // size: how much work there is (at least 1 is assumed). Counted work has
  // no size: step is given the lines done, and shows them.
  explicit ProgressRun(uint64_t size, bool counted = false);
  // Takes the share away if it was shown.
  ~ProgressRun();
  ProgressRun(const ProgressRun&) = delete;
  ProgressRun& operator=(const ProgressRun&) = delete;
  // done of the total so far; false once Esc has stopped the work.
  bool step(uint64_t done);

 private:
  uint64_t total;
  bool counted;
  int64_t startMs = 0;
  int64_t nextMs = 0;
  bool hasConsole = false;
  bool shown = false;
};
