// The cost of one key in a block view holding a million lines, with the
// cursor near the start of the text (argument 0) and near its end (argument
// 1). Every key goes through handleKey and ends with the redraw of a view of the
// whole desktop when it scrolls or changes the block. The two figures of each
// benchmark must agree within noise: nothing here may count lines from the
// first one by walking the list. (The editor's keys are measured in
// EditorBench.)

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "view/BlockView.h"

namespace {

constexpr int kLines = 1000000;

struct Setup {
  Setup() {
    setActiveConsole(&console);
    screen = new Screen;
    char text[80];
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(text, sizeof text, "line %d\tof the text, with some words in it", i);
      view.appendString(text);
    }
    view.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    view.reset();
  }
  MemoryConsole console;
  Screen* screen;
  BlockView view;
};

BlockView& theView() {
  static Setup* setup = new Setup;
  return setup->view;
}

int32_t targetLine(benchmark::State& state) { return state.range(0) == 0 ? 40 : theView().lineCount() - 40; }

// The cursor on a line 40 lines from the start or the end, at a column, the
// view drawn once and no block.
BlockView& placed(benchmark::State& state, int column = 10) {
  BlockView& view = theView();
  view.hideBlock();
  view.goToLine(view.lineWithNumber(targetLine(state)), column);
  view.update();
  return view;
}

// Down on the bottom row: every key scrolls one line and redraws.
void toBottomRow(benchmark::State& state, BlockView& view) {
  view.goToLine(view.lineWithNumber(targetLine(state)), 10);
  while (view.cursorY < view.y2) view.lineDown();
  view.update();
}

void BM_ScrollDown(benchmark::State& state) {
  BlockView& view = placed(state);
  toBottomRow(state, view);
  int keys = 0;
  for (auto _ : state) {
    view.handleKey(kDown);
    if (++keys == 20) {
      keys = 0;
      state.PauseTiming();
      toBottomRow(state, view);
      state.ResumeTiming();
    }
  }
}

// End and Home on a line with a tab, the view scrolled neither way.
void BM_EndHome(benchmark::State& state) {
  BlockView& view = placed(state);
  bool end = true;
  for (auto _ : state) {
    view.handleKey(end ? kEnd : kHome);
    end = !end;
  }
}

// Ctrl-T B and Ctrl-T T: from one end of the text to the other, four keys.
void BM_TextEndStart(benchmark::State& state) {
  BlockView& view = placed(state);
  for (auto _ : state) {
    view.handleKey(kCtrlT);
    view.handleKey(printableKey('b'));
    view.handleKey(kCtrlT);
    view.handleKey(printableKey('t'));
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

// A block that begins on the first line; Ctrl-B E at the cursor moves its end
// and redraws the view with the block coloured, which needs the order of the
// two ends and of the top line.
void BM_MarkEndFarFromBegin(benchmark::State& state) {
  BlockView& view = placed(state);
  view.setBegin(view.first, 3);
  bool down = true;
  for (auto _ : state) {
    view.handleKey(kCtrlB);
    view.handleKey(printableKey('e'));
    view.handleKey(down ? kDown : kUp);
    down = !down;
  }
  state.SetItemsProcessed(state.iterations() * 3);
}

// A full redraw with the whole text marked as one block.
void BM_DrawInsideAHugeBlock(benchmark::State& state) {
  BlockView& view = placed(state);
  view.setBegin(view.first, 0);
  view.setEnd(view.last, 5);
  for (auto _ : state) benchmark::DoNotOptimize(view.redraw());
}

// findNext of a word that stands in every line: the cursor goes to the next
// match, the line is centred and the match highlighted.
void BM_FindNext(benchmark::State& state) {
  BlockView& view = placed(state, 0);
  view.setSearchText("words");
  view.setSearchFlags(kSearchFromCursor);
  int found = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view.findNext());
    if (++found == 30) {
      found = 0;
      state.PauseTiming();
      view.goToLine(view.lineWithNumber(targetLine(state)), 0);
      state.ResumeTiming();
    }
  }
}

}  // namespace

BENCHMARK(BM_ScrollDown)->Arg(0)->Arg(1);
BENCHMARK(BM_EndHome)->Arg(0)->Arg(1);
BENCHMARK(BM_TextEndStart)->Arg(0)->Arg(1);
BENCHMARK(BM_MarkEndFarFromBegin)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawInsideAHugeBlock)->Arg(0)->Arg(1);
BENCHMARK(BM_FindNext)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
