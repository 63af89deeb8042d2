// The costs of long lines: a file of one 10 MB line opened and saved, End
// on it, a character typed, a Del and a Backspace at its start, middle and
// end (through handleKey, with the redraw of an 80 x 23 view), a redraw of
// the view scrolled to its end and to columns all along it, a character
// typed into a 100 MB line, and a wildcard search over one line of a given
// length (the times must grow linearly with it).
//
// The keys and the draws are timed one by one as well: their counters
// median_us and p99_us (and worst_column_us for the draws, the median of the
// slowest column) are what bench/run judges.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editing/Editor.h"
#include "files/FileServices.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "search/SearchEngine.h"
#include "text/FileBuffer.h"
#include "text/Line.h"

namespace {

constexpr int kRows = 23;
constexpr int kTenMegabytes = 10 << 20;
constexpr int kHundredMegabytes = 100 << 20;
// Keys timed one by one: enough for a 99th percentile of a few samples.
constexpr int kKeys = 400;

// Words and a tab now and then, to the given length.
std::string longLine(int length) {
  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < length; ++i) text += i % 9 == 0 ? "\tword " : "words ";
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A file holding one line of the given length, written once a run.
std::string writeLineFile(int length) {
  char name[] = "/tmp/tiva-longline-XXXXXX";
  int fd = mkstemp(name);
  std::string text = longLine(length) + "\n";
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  close(fd);
  return std::string(name);
}

const std::string& tenMegabyteFile() {
  static const std::string path = writeLineFile(kTenMegabytes);
  return path;
}

// An editor on the in-memory console holding the file.
struct Setup {
  explicit Setup(const std::string& path) {
    setActiveConsole(&console);
    if (screen == nullptr) screen = new Screen;
    editor.setBounds(0, 1, 79, kRows);
    uint16_t mode = 0;
    FileTime time;
    if (editor.load(path.c_str(), mode, time) != ReadResult::kOk) std::abort();
    editor.reset();
    editor.keepHistory();  // as the program keeps it
  }
  MemoryConsole console;
  static inline Screen* screen = nullptr;
  Editor editor;
};

Editor& theEditor() {
  static Setup* setup = new Setup(tenMegabyteFile());
  setActiveConsole(&setup->console);
  return setup->editor;
}

// The 100 MB line, made on first need and gone with the process; its file
// is removed once read.
Editor& hundredMegabyteEditor() {
  static Setup* setup = [] {
    std::string path = writeLineFile(kHundredMegabytes);
    auto* made = new Setup(path);
    unlink(path.c_str());
    return made;
  }();
  setActiveConsole(&setup->console);
  return setup->editor;
}

// The times of single operations, in microseconds.
class Samples {
 public:
  Samples() { times.reserve(kKeys); }
  void start() { begun = std::chrono::steady_clock::now(); }
  void stop() {
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count());
  }
  // The median and the 99th percentile as the benchmark's counters.
  void report(benchmark::State& state) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
  }
  std::vector<double> times;

 private:
  std::chrono::steady_clock::time_point begun;
};

// Where a key goes: 0 the line's start, 1 its middle, 2 its end.
void placeAt(Editor& editor, int64_t where) {
  editor.goToLine(editor.first, 0);
  int32_t length = static_cast<int32_t>(lineLength(editor.first));
  if (where == 1) editor.goToIndex(length / 2);
  if (where == 2) editor.lineEnd();
  editor.update();
}

void BM_OpenTenMegabyteLine(benchmark::State& state) {
  uint16_t mode = 0;
  FileTime time;
  for (auto _ : state) {
    FileBuffer buffer;
    benchmark::DoNotOptimize(buffer.load(tenMegabyteFile().c_str(), mode, time));
  }
}

void BM_SaveTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  std::string out = tenMegabyteFile() + ".out";
  FileTime time;
  for (auto _ : state) benchmark::DoNotOptimize(editor.save(out.c_str(), 0x8180, time));
  unlink(out.c_str());
}

void BM_EndOfTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  for (auto _ : state) {
    state.PauseTiming();
    editor.goToLine(editor.first, 0);
    editor.update();
    state.ResumeTiming();
    editor.handleKey(kEnd);
  }
}

// A typed character (argument: where), taken out again untimed.
void typeInto(benchmark::State& state, Editor& editor) {
  editor.insertMode = 1;
  placeAt(editor, state.range(0));
  Samples samples;
  for (auto _ : state) {
    samples.start();
    editor.handleKey(printableKey('x'));
    samples.stop();
    state.PauseTiming();
    editor.handleKey(kBackspace);
    state.ResumeTiming();
  }
  samples.report(state);
}

void BM_TypeIntoTenMegabyteLine(benchmark::State& state) { typeInto(state, theEditor()); }
void BM_TypeIntoHundredMegabyteLine(benchmark::State& state) { typeInto(state, hundredMegabyteEditor()); }

// A Del (argument: where) of a character typed untimed before it.
void BM_DelInTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.insertMode = 1;
  placeAt(editor, state.range(0));
  Samples samples;
  for (auto _ : state) {
    state.PauseTiming();
    editor.handleKey(printableKey('x'));
    editor.handleKey(kLeft);
    state.ResumeTiming();
    samples.start();
    editor.handleKey(kDel);
    samples.stop();
  }
  samples.report(state);
}

// A Backspace (argument: where) of a character typed untimed before it.
void BM_BackspaceInTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.insertMode = 1;
  placeAt(editor, state.range(0));
  Samples samples;
  for (auto _ : state) {
    state.PauseTiming();
    editor.handleKey(printableKey('x'));
    state.ResumeTiming();
    samples.start();
    editor.handleKey(kBackspace);
    samples.stop();
  }
  samples.report(state);
}

void BM_RedrawAtTheEndOfTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  placeAt(editor, 2);
  for (auto _ : state) editor.draw();
}

// The view scrolled to columns spread over the whole line, one draw each in
// turn: the median and 99th percentile of all, and the median of the
// slowest column.
void BM_DrawTenMegabyteLineAtAnyColumn(benchmark::State& state) {
  constexpr int kColumns = 64;
  Editor& editor = theEditor();
  placeAt(editor, 2);
  int64_t end = editor.column;
  editor.draw();  // the checkpoints reach the end
  Samples samples;
  std::vector<std::vector<double>> byColumn(kColumns);
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int which = turn++ % kColumns;
    editor.leftColumn = end * which / (kColumns - 1);
    state.ResumeTiming();
    samples.start();
    editor.draw();
    samples.stop();
    byColumn[static_cast<std::size_t>(which)].push_back(samples.times.back());
  }
  double worst = 0;
  for (std::vector<double>& times : byColumn) {
    if (times.empty()) continue;
    std::sort(times.begin(), times.end());
    worst = std::max(worst, times[times.size() / 2]);
  }
  samples.report(state);
  state.counters["worst_column_us"] = worst;
  placeAt(editor, 2);
}

void BM_WildcardSearchOverALine(benchmark::State& state) {
  const std::string text = longLine(static_cast<int>(state.range(0)));
  int start = 0;
  int end = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(findInLine(text.c_str(), "w*q*z", 0, 1, 0, start, end));
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_OpenTenMegabyteLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTenMegabyteLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndOfTenMegabyteLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoTenMegabyteLine)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kKeys)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelInTenMegabyteLine)->Arg(0)->Arg(1)->Arg(2)->Iterations(kKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackspaceInTenMegabyteLine)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(kKeys)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAtTheEndOfTenMegabyteLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTenMegabyteLineAtAnyColumn)->Iterations(kKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoHundredMegabyteLine)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardSearchOverALine)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(1 << 20)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
