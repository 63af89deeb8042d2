/*
 * Times a full-row string write and a full-screen swap against an in-memory console, which each
 * benchmark call sets up anew outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "platform/MemoryConsole.h"
#include "screen/Screen.h"

namespace {

struct OnConsole {
  OnConsole() {
    // The console is made active before Screen is built, and the destructor undoes this in reverse
    // while the console member still exists.
    setActiveConsole(&console);
    screen = new Screen;
  }
  ~OnConsole() {
    delete screen;
    setActiveConsole(nullptr);
  }
  MemoryConsole console;
  Screen* screen;
};

void BM_WriteStringFullRow(benchmark::State& state) {
  OnConsole on;
  const char* text = "The quick brown fox jumps over the lazy dog, again and again and again, to col 79.";
  for (auto _ : state) {
    writeString(0, 5, rightColumn(), text);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteStringFullRow);

void BM_SwapRectFullScreen(benchmark::State& state) {
  OnConsole on;
  uint8_t* area = allocSaveArea(0, 0, rightColumn(), bottomRow());
  saveRect(0, 0, rightColumn(), bottomRow(), area);
  for (auto _ : state) {
    swapRect(0, 0, area);
    benchmark::ClobberMemory();
  }
  freeSaveArea(area);
}
BENCHMARK(BM_SwapRectFullScreen);

}  // namespace

BENCHMARK_MAIN();
