// Texts of three scripts, from the text to the terminal's bytes: a view of
// the whole desktop drawn and rendered in full, and a character typed before
// the text of a line (and taken back by Backspace) with the view drawn and
// only what changed rendered, as the program flushes after every key.
// Argument 0 is ASCII, 1 CJK (one wide code point a cell pair), 2 Devanagari
// (clusters of several code points, held by reference). The bytes each sends
// are counted beside the time.

#include <benchmark/benchmark.h>

#include <string>

#include "editing/Editor.h"
#include "platform/KeyWords.h"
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
    editor.charSet = CharSet::kUtf8;
    editor.lineLimit = 1000;
    // Numbered, so that no two rows are alike, as in a real text: the
    // renderer looks for rows that moved, which rows all alike make costly.
    for (int i = 0; i < 200; ++i)
      editor.appendString((std::to_string(100 + i) + " " + kLines[script]).c_str());
    editor.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    editor.reset();
    editor.insertMode = 1;
  }
  MemoryConsole console;
  Screen* screen;
  TextView view;
  Editor editor;
  Renderer renderer{true};
  std::string out;
  HardwareCursor cursor{5, desktopTop(), CursorShape::underline};
};

Setup& setupOf(int script) {
  static Setup* setups[3] = {};
  if (!setups[script]) setups[script] = new Setup(script);
  // The screen draws into the memory of the console it was last pointed
  // at, which is the newest setup's until it is pointed again: without
  // this a setup's views would draw into another's console, and the
  // renderer, comparing its own, would see no change and send nothing.
  setActiveConsole(&setups[script]->console);
  screenResized();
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

// The renderer's copy of the terminal is brought to the screen first, so
// that each key's render sends what that key changed. Both keys of a round
// are rendered: rendered once after both, the line would be as it was and
// nothing would be sent.
void BM_TypedKey(benchmark::State& state) {
  Setup& s = setupOf(static_cast<int>(state.range(0)));
  Editor& editor = s.editor;
  editor.goToLine(editor.first->next, 0);
  editor.redraw();
  s.renderer.invalidate();
  s.out.clear();
  s.renderer.render(s.console.screenMemory(), s.cursor, s.out, s.console.screenPlane());
  size_t bytes = 0;
  int64_t keys = 0;
  for (auto _ : state) {
    for (uint16_t key : {printableKey('x'), kBackspace}) {
      editor.handleKey(key);
      s.out.clear();
      s.renderer.render(s.console.screenMemory(), s.cursor, s.out, s.console.screenPlane());
      bytes += s.out.size();
      ++keys;
    }
  }
  state.counters["bytes"] = keys > 0 ? static_cast<double>(bytes) / static_cast<double>(keys) : 0.0;
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_TypedKey)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();
