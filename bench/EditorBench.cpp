// The cost of one key in an editor holding a million lines, with the cursor
// near the start of the text (argument 0) and near its end (argument 1). Each
// key goes through handleKey and so ends with the redraw of a view of the
// whole desktop, as in the program. The two figures of each key must be the same
// within noise: no key may walk the text from its first line.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "editing/Editor.h"
#include "editwin/EditWindow.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "text/Line.h"

namespace {

constexpr int kLines = 1000000;

struct Setup {
  Setup() {
    setActiveConsole(&console);
    screen = new Screen;
    char text[80];
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(text, sizeof text, "line %d of the text, with some words in it", i);
      editor.appendString(text);
    }
    editor.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    editor.reset();
    setClipboard(&board);
    board.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    board.reset();
  }
  MemoryConsole console;
  Screen* screen;
  Editor editor;
  Editor board;
};

Setup& setup() {
  static Setup* theSetup = new Setup;
  return *theSetup;
}

// Puts the cursor on a line 40 lines from the start or from the end of the
// text, at the given column, and draws the view once.
Editor& placed(benchmark::State& state, int column = 10) {
  Editor& editor = setup().editor;
  int32_t target = state.range(0) == 0 ? 40 : editor.lineCount() - 40;
  editor.hideBlock();
  editor.goToLine(editor.lineWithNumber(target), column);
  editor.insertMode = 1;
  editor.update();
  editor.redraw();
  return editor;
}

// Puts the cursor line back to a fixed text once in a while, outside the
// timing, so that typing and deleting keep working on a line of normal size.
void restoreLine(benchmark::State& state, Editor& editor, int column) {
  state.PauseTiming();
  editor.replaceString(editor.current, "line of the text, with some words in it, restored");
  editor.goToLine(editor.current, column);
  state.ResumeTiming();
}

void BM_TypeCharacter(benchmark::State& state) {
  Editor& editor = placed(state);
  int typed = 0;
  for (auto _ : state) {
    editor.handleKey(printableKey('x'));
    if (++typed == 150) {
      typed = 0;
      restoreLine(state, editor, 10);
    }
  }
}

// The same with the text's history kept, as every edit window keeps it: a
// run of typed characters is one change, whose record holds the line's old
// text once.
void BM_TypeCharacterRecorded(benchmark::State& state) {
  Editor& editor = placed(state);
  editor.keepHistory();
  int typed = 0;
  for (auto _ : state) {
    editor.handleKey(printableKey('x'));
    if (++typed == 150) {
      typed = 0;
      restoreLine(state, editor, 10);
    }
  }
  editor.history = nullptr;
  editor.undoHistory.clear();
}

// The same in a UTF-8 text of accents, dashes and wide characters, typing é:
// it must cost about what an ASCII key does.
struct Utf8Setup {
  Utf8Setup() {
    setup();
    for (int i = 0; i < kLines; ++i) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "l\xC3\xADnea %d del texto \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9", i);
      editor.appendString(text);
    }
    editor.charSet = CharSet::kUtf8;
    editor.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
    editor.reset();
  }
  Editor editor;
};

void BM_TypeUtf8Character(benchmark::State& state) {
  static Utf8Setup* utf8 = new Utf8Setup;
  Editor& editor = utf8->editor;
  int32_t target = state.range(0) == 0 ? 40 : editor.lineCount() - 40;
  editor.goToLine(editor.lineWithNumber(target), 10);
  editor.insertMode = 1;
  editor.update();
  editor.redraw();
  int typed = 0;
  for (auto _ : state) {
    editor.keyCodePoint = 0xE9;
    editor.handleKey(0x0082);
    if (++typed == 150) {
      typed = 0;
      state.PauseTiming();
      editor.replaceString(editor.current,
                           "l\xC3\xADnea del texto \xE2\x80\x94 \xE6\x97\xA5 caf\xC3\xA9, restored");
      editor.goToLine(editor.current, 10);
      state.ResumeTiming();
    }
  }
  editor.keyCodePoint = 0;
}

// A typed character in an edit window, which keeps the history and draws
// its frame's position display, with its column of line numbers hidden and
// shown: the column must cost no more than noise.
struct WindowSetup {
  WindowSetup() {
    setup();
    char text[80];
    for (int i = 0; i < kLines; ++i) {
      std::snprintf(text, sizeof text, "line %d of the text, with some words in it", i);
      window.appendString(text);
    }
    window.openWithName("bench.txt");
  }
  EditWindow window;
};

void typeInWindow(benchmark::State& state, bool numbers) {
  static WindowSetup* theWindow = new WindowSetup;
  EditWindow& window = theWindow->window;
  if (window.lineNumbers != numbers) window.toggleLineNumbers();
  int32_t target = state.range(0) == 0 ? 40 : window.lineCount() - 40;
  window.goToLine(window.lineWithNumber(target), 10);
  window.insertMode = 1;
  window.update();
  window.redraw();
  int typed = 0;
  for (auto _ : state) {
    window.handleKey(printableKey('x'));
    if (++typed == 150) {
      typed = 0;
      restoreLine(state, window, 10);
    }
  }
  window.undoHistory.clear();
}

void BM_TypeCharacterInWindow(benchmark::State& state) { typeInWindow(state, false); }

void BM_TypeCharacterNumbered(benchmark::State& state) { typeInWindow(state, true); }

void BM_Enter(benchmark::State& state) {
  Editor& editor = placed(state);
  for (auto _ : state) {
    editor.handleKey(kEnter);
    // The next Enter splits the new line again, like a user opening lines.
  }
}

void BM_Del(benchmark::State& state) {
  Editor& editor = placed(state, 0);
  int deleted = 0;
  for (auto _ : state) {
    editor.handleKey(kDel);
    if (++deleted == 30) {
      deleted = 0;
      restoreLine(state, editor, 0);
    }
  }
}

void BM_CtrlK(benchmark::State& state) {
  Editor& editor = placed(state);
  for (auto _ : state) {
    editor.handleKey(kCtrlK);
    state.PauseTiming();
    editor.handleKey(kCtrlU);
    state.ResumeTiming();
  }
}

void BM_ArrowsDownUp(benchmark::State& state) {
  Editor& editor = placed(state);
  bool down = true;
  for (auto _ : state) {
    editor.handleKey(down ? kDown : kUp);
    down = !down;
  }
}

void BM_ArrowsRightLeft(benchmark::State& state) {
  Editor& editor = placed(state);
  bool right = true;
  for (auto _ : state) {
    editor.handleKey(right ? kRight : kLeft);
    right = !right;
  }
}

void BM_PgDnPgUp(benchmark::State& state) {
  Editor& editor = placed(state);
  bool down = true;
  for (auto _ : state) {
    editor.handleKey(down ? kPgDn : kPgUp);
    down = !down;
  }
}

// Ctrl-B B here, Down, Ctrl-B E there, Up: four key presses and a redraw with
// the block highlighted after each.
void BM_MarkBlock(benchmark::State& state) {
  Editor& editor = placed(state);
  for (auto _ : state) {
    editor.handleKey(kCtrlB);
    editor.handleKey(printableKey('b'));
    editor.handleKey(kDown);
    editor.handleKey(kDown);
    editor.handleKey(kCtrlB);
    editor.handleKey(printableKey('e'));
    editor.handleKey(kUp);
    editor.handleKey(kUp);
  }
  state.SetItemsProcessed(state.iterations() * 8);
  state.counters["keys"] = 8;
}

// Ctrl-T B: to the last line, from 40 lines after the start or 40 lines
// before the end; the way back is outside the timing.
void BM_CtrlTB(benchmark::State& state) {
  Editor& editor = placed(state);
  Line* from = editor.current;
  for (auto _ : state) {
    editor.handleKey(kCtrlT);
    editor.handleKey(printableKey('b'));
    state.PauseTiming();
    editor.goToLine(from, 10);
    editor.redraw();
    state.ResumeTiming();
  }
}

// Gives count lines from the cursor line on the same text, so that a block
// at the start and one at the end of the text hold the same characters
// whatever the keys measured before did to the lines there (Enter leaves
// empty lines behind). The cursor stays on the first of them.
void sameText(Editor& editor, int count) {
  Line* start = nullptr;
  Line* line = editor.current;
  for (int i = 0; i < count && line; ++i) {
    line = editor.replaceString(line, "line 500000 of the text, with some words in it");
    if (i == 0) start = line;
    line = line ? static_cast<Line*>(line->next) : nullptr;
  }
  if (start) editor.goToLine(start, 0);
}

// A block of three whole lines copied to the cursor again and again: Ctrl-B C.
void BM_BlockCopy(benchmark::State& state) {
  Editor& editor = placed(state, 0);
  sameText(editor, 4);
  editor.markBegin();
  for (int i = 0; i < 3; ++i) editor.lineDown();
  editor.markEnd();
  editor.lineDown();
  Line* begin = editor.blockBegin;
  Line* end = editor.blockEnd;
  for (auto _ : state) {
    editor.handleKey(kCtrlB);
    editor.handleKey(printableKey('c'));
    state.PauseTiming();
    // The same block each time; the copy, which went in front of the cursor
    // line and became the block, is deleted, so the text keeps its size.
    editor.deleteBlock();
    editor.setBegin(begin, 0);
    editor.setEnd(end, 0);
    state.ResumeTiming();
  }
}

// Ctrl-B C of a block of 1,000 whole lines. The copy becomes the block; it
// is deleted again outside the timing, so the text keeps its size.
void BM_BlockCopy1000(benchmark::State& state) {
  Editor& editor = placed(state, 0);
  if (state.range(0) == 1) {
    for (int i = 0; i < 1000; ++i) editor.lineUp();
  }
  sameText(editor, 1001);
  editor.markBegin();
  for (int i = 0; i < 1000; ++i) editor.lineDown();
  editor.markEnd();
  editor.lineDown();
  Line* begin = editor.blockBegin;
  Line* end = editor.blockEnd;
  for (auto _ : state) {
    editor.handleKey(kCtrlB);
    editor.handleKey(printableKey('c'));
    state.PauseTiming();
    editor.deleteBlock();
    editor.setBegin(begin, 0);
    editor.setEnd(end, 0);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_TypeCharacter)->Arg(0)->Arg(1);
BENCHMARK(BM_TypeCharacterRecorded)->Arg(0)->Arg(1);
BENCHMARK(BM_TypeUtf8Character)->Arg(0)->Arg(1);
BENCHMARK(BM_TypeCharacterInWindow)->Arg(0)->Arg(1);
BENCHMARK(BM_TypeCharacterNumbered)->Arg(0)->Arg(1);
BENCHMARK(BM_Enter)->Arg(0)->Arg(1);
BENCHMARK(BM_Del)->Arg(0)->Arg(1);
BENCHMARK(BM_CtrlK)->Arg(0)->Arg(1);
BENCHMARK(BM_ArrowsDownUp)->Arg(0)->Arg(1);
BENCHMARK(BM_ArrowsRightLeft)->Arg(0)->Arg(1);
BENCHMARK(BM_PgDnPgUp)->Arg(0)->Arg(1);
BENCHMARK(BM_MarkBlock)->Arg(0)->Arg(1);
BENCHMARK(BM_CtrlTB)->Arg(0)->Arg(1);
BENCHMARK(BM_BlockCopy)->Arg(0)->Arg(1);
BENCHMARK(BM_BlockCopy1000)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
