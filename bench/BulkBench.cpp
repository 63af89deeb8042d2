// Text that arrives in bulk, in the whole program on the in-memory console:
// a bracketed paste of 2,000 lines of 80 characters, and Ctrl-B C of a block
// of 1,000 whole lines. Each runs from the moment its input is given to the
// program until the event loop has nothing left to do and would show the
// screen; the text is put back outside the timing.
//
// The program writes its banner to standard output, so read the figures
// from --benchmark_out rather than from standard output.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/ProgramMain.h"
#include "core/Event.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "editwin/FileWindow.h"
#include "platform/KeyDecoder.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "text/Line.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

constexpr int kPastedLines = 2000;
constexpr int kLineWidth = 80;
constexpr int kBlockLines = 1000;

// Lines of exactly kLineWidth characters, numbered, each ended by LF.
std::string pastedText() {
  static const char* const kWords[] = {"alpha", "bravo",   "charlie", "delta",
                                       "echo",  "foxtrot", "golf",    "hotel"};
  std::string text;
  for (int i = 1; i <= kPastedLines; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", i);
    std::string line = number;
    for (int w = i; line.size() < kLineWidth; ++w) line += std::string(" ") + kWords[w % 8];
    line.resize(kLineWidth);
    text += line + "\n";
  }
  return text;
}

// The bytes a terminal sends for a bracketed paste of text.
std::string pasteBytes() { return "\x1b[200~" + pastedText() + "\x1b[201~"; }

// Hands the bytes to the program as the terminal console would: through the
// key decoder, as the key words it makes of them, a paste as one text.
void deliver(MemoryConsole& console, const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes, 0);
  while (decoder.hasKey()) {
    uint16_t key = decoder.popKey();
    if (key == kPasteKey) {
      console.pushPaste(decoder.popPaste());
    } else {
      console.pushKey(key);
    }
  }
}

FileWindow* window() { return dynamic_cast<FileWindow*>(windowRing.currentWindow); }

// Empties the window as a new one starts and forgets the change, so that the
// next round starts from the same text and the program ends without asking.
void emptyWindow(FileWindow& w) {
  w.hideBlock();
  w.clear();
  w.resetView();
  w.modified = 0;
}

// The whole program with one new, empty file window (never saved). onIdle
// runs each time the program has used up its input; it returns false once
// the program should end.
void runWithWindow(benchmark::State& state, const std::function<bool(MemoryConsole&)>& onIdle) {
  char scratch[] = "/tmp/tivabulk-XXXXXX";
  if (!mkdtemp(scratch)) {
    state.SkipWithError("no scratch directory");
    return;
  }
  std::string name = std::string(scratch) + "/pasted.txt";
  MemoryConsole console;
  bool quitting = false;
  console.whenIdle = [&] {
    if (quitting) {
      console.pushKey(kEsc);  // an unexpected question box: let the quit go on
      return;
    }
    // The idle pass that opened the window may still have the window's own
    // events waiting.
    if (pendingEvents() > 0) return;
    if (!window() || !onIdle(console)) {
      quitting = true;
      postOrDrop(evQuit, 0, uintptr_t{0});
    }
  };
  clearEventQueue();
  dispatch.currentEvent = Event{};
  statusLine.text = nullptr;
  statusLine.depth = 0;
  std::vector<char*> argv = {const_cast<char*>("tiva"), name.data(), nullptr};
  runProgram(console, 2, argv.data(), nullptr);
  std::remove(name.c_str());
  rmdir(scratch);
}

void BM_PasteLines(benchmark::State& state) {
  const std::string bytes = pasteBytes();
  bool checked = false;
  bool pasting = false;
  runWithWindow(state, [&](MemoryConsole& console) {
    FileWindow& w = *window();
    if (pasting) {
      state.PauseTiming();
      if (!checked) {
        checked = true;
        // The pasted lines, and the empty line after the last line end.
        if (w.lineCount() != kPastedLines + 1 || std::strlen(w.first->text) != kLineWidth) {
          state.SkipWithError("the paste did not give the pasted lines");
          return false;
        }
      }
      emptyWindow(w);
      state.ResumeTiming();
    }
    pasting = state.KeepRunning();
    if (pasting) deliver(console, bytes);
    return pasting;
  });
  state.counters["lines"] = kPastedLines;
}

void BM_BlockCopy1000Lines(benchmark::State& state) {
  bool filled = false;
  bool copying = false;
  bool checked = false;
  auto markBlock = [](FileWindow& w) {
    w.setBegin(w.first, 0);
    w.setEnd(w.lineWithNumber(kBlockLines), 0);
    w.goToLine(w.last, 0);
  };
  runWithWindow(state, [&](MemoryConsole& console) {
    FileWindow& w = *window();
    if (!filled) {
      // The text to copy from, outside the timing.
      filled = true;
      w.clear();
      for (int i = 1; i <= 2 * kBlockLines; ++i) {
        char text[kLineWidth + 1];
        std::snprintf(text, sizeof text, "%04d of the lines a block of a thousand is copied from, all alike",
                      i);
        w.appendString(text);
      }
      w.appendString("");
      w.resetView();
      markBlock(w);
      w.redraw();
    }
    if (copying) {
      state.PauseTiming();
      if (!checked) {
        checked = true;
        if (w.lineCount() != 3 * kBlockLines + 1) {
          state.SkipWithError("Ctrl-B C did not copy the block");
          return false;
        }
      }
      // The copy became the block: it goes again, the text keeps its size.
      w.deleteBlock();
      markBlock(w);
      w.modified = 0;
      state.ResumeTiming();
    }
    copying = state.KeepRunning();
    if (copying) console.pushKeys({kCtrlB, printableKey('c')});
    return copying;
  });
  state.counters["lines"] = kBlockLines;
}

}  // namespace

BENCHMARK(BM_PasteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockCopy1000Lines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
