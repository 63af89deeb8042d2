// The costs of long lines: a file of one 10 MB line opened and saved, End
// on it, a character typed and a Del at its start, middle and end (through
// handleKey, with the redraw of an 80 x 23 view), a redraw of the view
// scrolled to the line's end, and a wildcard search over one line of a
// given length (the times must grow linearly with it).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// Words and a tab now and then, to the given length.
std::string longLine(int length) {
  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < length; ++i) text += i % 9 == 0 ? "\tword " : "words ";
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A file holding one 10 MB line, written once.
const std::string& tenMegabyteFile() {
  static const std::string path = [] {
    char name[] = "/tmp/tiva-longline-XXXXXX";
    int fd = mkstemp(name);
    std::string text = longLine(kTenMegabytes) + "\n";
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

struct Setup {
  Setup() {
    setActiveConsole(&console);
    screen = new Screen;
    editor.setBounds(0, 1, 79, kRows);
    uint16_t mode = 0;
    FileTime time;
    if (editor.load(tenMegabyteFile().c_str(), mode, time) != ReadResult::kOk) std::abort();
    editor.reset();
  }
  MemoryConsole console;
  Screen* screen;
  Editor editor;
};

Editor& theEditor() {
  static Setup* setup = new Setup;
  return setup->editor;
}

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
void BM_TypeIntoTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.insertMode = 1;
  placeAt(editor, state.range(0));
  for (auto _ : state) {
    editor.handleKey(printableKey('x'));
    state.PauseTiming();
    editor.handleKey(kBackspace);
    state.ResumeTiming();
  }
}

// A Del (argument: where; at the end it deletes the last character), put
// back untimed.
void BM_DelInTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.insertMode = 1;
  placeAt(editor, state.range(0));
  if (state.range(0) == 2) editor.handleKey(kLeft);
  for (auto _ : state) {
    editor.handleKey(kDel);
    state.PauseTiming();
    editor.handleKey(printableKey('w'));
    editor.handleKey(kLeft);
    state.ResumeTiming();
  }
}

void BM_RedrawAtTheEndOfTenMegabyteLine(benchmark::State& state) {
  Editor& editor = theEditor();
  placeAt(editor, 2);
  for (auto _ : state) editor.draw();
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
BENCHMARK(BM_TypeIntoTenMegabyteLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DelInTenMegabyteLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAtTheEndOfTenMegabyteLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WildcardSearchOverALine)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(1 << 20)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
