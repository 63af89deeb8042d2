// The costs of lines at the line limit: a character typed at the end of a
// line of nearly kMaxLineLength bytes (through handleKey, with the redraw of
// an 80 x 23 view full of such lines), a redraw of that view scrolled to the
// start and to the end of its lines, and a wildcard search over one line of
// a given length (the times must grow linearly with it).

#include <benchmark/benchmark.h>

#include <string>

#include "editing/Editor.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "search/SearchEngine.h"
#include "text/Line.h"

namespace {

constexpr int kRows = 23;

// Words and a tab now and then, to the given length.
std::string longLine(int length) {
  std::string text;
  for (int i = 0; static_cast<int>(text.size()) < length; ++i) text += i % 9 == 0 ? "\tword " : "words ";
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The text the typing starts from: room for a few characters at the end.
const std::string& typingLine() {
  static const std::string text = longLine(kMaxLineLength - 64);
  return text;
}

struct Setup {
  Setup() {
    setActiveConsole(&console);
    screen = new Screen;
    for (int i = 0; i < kRows + 2; ++i) editor.appendString(typingLine().c_str());
    editor.setBounds(0, 1, 79, kRows);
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

void atLineEnd(Editor& editor) {
  editor.replaceString(editor.current, typingLine().c_str());
  editor.lineEnd();
  editor.update();
  editor.redraw();
}

void BM_TypeAtTheEndOfALongLine(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.goToLine(editor.first, 0);
  editor.insertMode = 1;
  atLineEnd(editor);
  int typed = 0;
  for (auto _ : state) {
    editor.handleKey(printableKey('x'));
    if (++typed == 32) {
      typed = 0;
      state.PauseTiming();
      atLineEnd(editor);
      state.ResumeTiming();
    }
  }
}

// A view full of long lines, drawn from their first column (argument 0) and
// scrolled to their end (argument 1).
void BM_RedrawLongLines(benchmark::State& state) {
  Editor& editor = theEditor();
  editor.goToLine(editor.first, 0);
  if (state.range(0) == 1) editor.lineEnd();
  editor.update();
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

BENCHMARK(BM_TypeAtTheEndOfALongLine);
BENCHMARK(BM_RedrawLongLines)->Arg(0)->Arg(1);
BENCHMARK(BM_WildcardSearchOverALine)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
