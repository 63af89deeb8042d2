// What syntax colour costs, each figure with the colour on (argument 1) and
// off (argument 0) in the same text: one screen's drawing at 80 x 25 and at
// 200 x 60 (of lines not shown before, and of the same lines again), a typed
// character (and the Backspace that takes it back) in the
// middle of a C text of a million lines, and Ctrl-T B in a C text of 100 MB
// whose states are not yet known (the second figure finds the comment states
// of the whole text on the way down). The rules are TIVA's own C rules.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "editing/Editor.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "syntax/SyntaxSet.h"
#include "view/SyntaxColouring.h"

namespace {

// The lines of a C text, over and over: code, strings, comments of one and
// of several lines, preprocessor lines.
const char* const kCode[] = {
    "#include <stdio.h>",
    "#define LIMIT(x) ((x) > 100 ? 100 : (x))",
    "",
    "/* Counts the words of a line: a word is a run of letters,",
    "   digits and underscores, as the word moves take it. */",
    "static int countWords(const char* text, size_t length) {",
    "  int words = 0;",
    "  bool inWord = false;",
    "  for (size_t i = 0; i < length; ++i) {",
    "    char c = text[i];  // one byte at a time",
    "    bool letter = (c >= 'a' && c <= 'z') || c == '_';",
    "    if (letter && !inWord) ++words;",
    "    inWord = letter;",
    "  }",
    "  printf(\"%d words in \\\"%s\\\"\\n\", words, text);",
    "  return words;",
    "}",
    "",
};
constexpr int kCodeLines = sizeof kCode / sizeof kCode[0];

struct Texts {
  Texts() : console(true, 200, 60) {
    setActiveConsole(&console);
    screen = new Screen;
    rules.loadDirectories({std::string(TIVA_SOURCE_DIR) + "/syntax"});
    c = rules.choose("bench.c", nullptr, 0);
    if (c == nullptr || !rules.prepare(*c, false)) std::fprintf(stderr, "no C rules\n");
    setSyntaxRules(&rules);
    fill(million, 1000000);
    // About 100 MB: the lines above average 33 bytes.
    fill(hundred, 3000000);
  }
  void fill(Editor& editor, int lines) {
    for (int i = 0; i < lines; ++i) editor.appendString(kCode[i % kCodeLines]);
    editor.setBounds(0, desktopTop(), 79, desktopBottom());
    editor.setColour(0x03);
    editor.reset();
    editor.syntaxColouring.setSyntax(c);
  }
  MemoryConsole console;
  Screen* screen;
  SyntaxSet rules;
  Syntax* c = nullptr;
  Editor million;
  Editor hundred;
};

Texts& texts() {
  static Texts* theTexts = new Texts;
  return *theTexts;
}

void colourOn(Editor& editor, benchmark::State& state) {
  editor.syntaxColouring.setEnabled(state.range(0) != 0);
}

// A screen of lines not shown before, as after PgDn, in the middle of the
// text: each draw is of a screen 1,000 lines on from the last, so that its
// lines are coloured anew from the state of their group's first line.
void drawScreen(benchmark::State& state, int columns, int rows) {
  Editor& editor = texts().million;
  colourOn(editor, state);
  editor.setBounds(0, 0, columns - 1, rows - 1);
  int32_t line = 500000;
  for (auto _ : state) {
    state.PauseTiming();
    editor.top = editor.lineWithNumber(line);
    line = line < 900000 ? line + 1000 : 500000;
    state.ResumeTiming();
    editor.draw();
  }
  editor.setBounds(0, desktopTop(), 79, desktopBottom());
}

// The same screen drawn again, as after a key that changes nothing there.
void BM_SameScreen80x25(benchmark::State& state) {
  Editor& editor = texts().million;
  colourOn(editor, state);
  editor.setBounds(0, 0, 79, 24);
  editor.top = editor.lineWithNumber(500000);
  editor.draw();
  for (auto _ : state) editor.draw();
  editor.setBounds(0, desktopTop(), 79, desktopBottom());
}

void BM_Screen80x25(benchmark::State& state) { drawScreen(state, 80, 25); }
void BM_Screen200x60(benchmark::State& state) { drawScreen(state, 200, 60); }

// A character typed and taken back with Backspace inside a line of code,
// each key with its redraw.
void BM_TypedKey(benchmark::State& state) {
  Editor& editor = texts().million;
  colourOn(editor, state);
  editor.goToLine(editor.lineWithNumber(500006), 6);
  editor.insertMode = 1;
  editor.redraw();
  for (auto _ : state) {
    editor.handleKey(printableKey('x'));
    editor.handleKey(kBackspace);
  }
}

// Ctrl-T B from the top, the states of the text not known yet.
void BM_CtrlTBIn100MB(benchmark::State& state) {
  Editor& editor = texts().hundred;
  colourOn(editor, state);
  for (auto _ : state) {
    state.PauseTiming();
    editor.syntaxColouring.setSyntax(nullptr);
    editor.syntaxColouring.setSyntax(texts().c);
    editor.textStart();
    editor.update();
    state.ResumeTiming();
    editor.handleKey(kCtrlT);
    editor.handleKey(printableKey('b'));
  }
}

BENCHMARK(BM_Screen80x25)->Arg(0)->Arg(1);
BENCHMARK(BM_SameScreen80x25)->Arg(0)->Arg(1);
BENCHMARK(BM_Screen200x60)->Arg(0)->Arg(1);
BENCHMARK(BM_TypedKey)->Arg(0)->Arg(1);
BENCHMARK(BM_CtrlTBIn100MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
