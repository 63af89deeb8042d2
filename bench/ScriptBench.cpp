// Drawing texts of three scripts, from the text to the terminal's bytes: a
// view of the whole desktop drawn and rendered in full. Argument 0 is ASCII, 1 CJK (one wide code point a
// cell pair), 2 Devanagari (clusters of several code points, held by reference). The bytes each sends are
// counted beside the time.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/MemoryConsole.h"
#include "platform/Renderer.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "view/TextView.h"

namespace {

const char* const kLines[] = {
    "The quick brown fox jumps over the lazy dog, and then some more words",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99\xE3\x80"
    "\x82"
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99\xE3\x80"
    "\x82"
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xA7\xE3\x81\x99",
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
    "\xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE, "
    "\xE0\xA4\xAF\xE0\xA4\xB9 \xE0\xA4\x8F\xE0\xA4\x95 "
    "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80 "
    "\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA5\x88 "
    "\xE0\xA4\x94\xE0\xA4\xB0 \xE0\xA4\x95\xE0\xA5\x81\xE0\xA4\x9B "
    "\xE0\xA4\xB6\xE0\xA4\xAC\xE0\xA5\x8D\xE0\xA4\xA6",
};

struct Setup {
  explicit Setup(int script) {
    setActiveConsole(&console);
    screen = new Screen;
    view.charSet = CharSet::kUtf8;
    for (int i = 0; i < 200; ++i) view.appendString(kLines[script]);
    view.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    view.top = view.current = view.first;
  }
  MemoryConsole console;
  Screen* screen;
  TextView view;
  Renderer renderer{true};
  std::string out;
  HardwareCursor cursor{5, desktopTop(), CursorShape::underline};
};

Setup& setupOf(int script) {
  static Setup* setups[3] = {};
  if (!setups[script]) setups[script] = new Setup(script);
  setActiveConsole(&setups[script]->console);
  return *setups[script];
}

void BM_Redraw(benchmark::State& state) {
  Setup& s = setupOf(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    s.view.draw();
    s.renderer.invalidate();
    s.out.clear();
    s.renderer.render(s.console.screenMemory(), s.cursor, s.out, s.console.screenPlane());
    bytes = s.out.size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
