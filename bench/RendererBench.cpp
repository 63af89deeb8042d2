#include <benchmark/benchmark.h>

#include <string>

#include "platform/Renderer.h"

namespace {

// A typical editor screen: menu bar, desktop pattern, a framed window with
// text (or, with emptyWindow, without: rows alike, as an idle editor with a
// short file shows), the status line.
void fillTypicalScreen(uint8_t* cells, bool emptyWindow = false) {
  for (int row = 0; row < kLayoutRows; ++row) {
    for (int column = 0; column < kLayoutColumns; ++column) {
      uint8_t character = 0xB1;
      uint8_t attribute = 0x71;
      if (row == 0 || row == kLayoutRows - 1) {
        character = static_cast<uint8_t>("  File  Edit  Window  "[column % 22]);
        attribute = 0x70;
      } else if (row >= 2 && row <= 20 && column >= 4 && column <= 70) {
        bool edge = row == 2 || row == 20 || column == 4 || column == 70;
        character = edge ? 0xCD : emptyWindow ? ' ' : static_cast<uint8_t>('a' + (row * 7 + column) % 26);
        attribute = edge ? 0x1F : 0x1E;
      }
      cells[(row * kLayoutColumns + column) * 2] = character;
      cells[(row * kLayoutColumns + column) * 2 + 1] = attribute;
    }
  }
}

void BM_FullRepaint(benchmark::State& state) {
  Renderer renderer(true);
  uint8_t cells[kLayoutColumns * kLayoutRows * 2];
  fillTypicalScreen(cells);
  std::string out;
  out.reserve(32768);
  HardwareCursor cursor{10, 5, CursorShape::underline};
  for (auto _ : state) {
    out.clear();
    renderer.invalidate();
    renderer.render(cells, cursor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullRepaint);

// Typing: the changed cell is where the cursor was, and the cursor moves on.
void BM_TypedCharacter(benchmark::State& state) {
  Renderer renderer(true);
  uint8_t cells[kLayoutColumns * kLayoutRows * 2];
  fillTypicalScreen(cells);
  std::string out;
  out.reserve(32768);
  HardwareCursor cursor{10, 5, CursorShape::underline};
  renderer.render(cells, cursor, out);
  int column = 10;
  for (auto _ : state) {
    out.clear();
    column = column >= 60 ? 10 : column + 1;
    cells[(5 * kLayoutColumns + column) * 2] ^= 1;
    cursor.column = column + 1;
    renderer.render(cells, cursor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_TypedCharacter);

// One cell away from the cursor (the clock's seconds, say): a move there and
// a move back.
void BM_OneChangedCell(benchmark::State& state) {
  Renderer renderer(true);
  uint8_t cells[kLayoutColumns * kLayoutRows * 2];
  fillTypicalScreen(cells);
  std::string out;
  out.reserve(32768);
  HardwareCursor cursor{10, 5, CursorShape::underline};
  renderer.render(cells, cursor, out);
  for (auto _ : state) {
    out.clear();
    cells[(0 * kLayoutColumns + 75) * 2] ^= 1;
    renderer.render(cells, cursor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_OneChangedCell);

// Every idle pass renders; with an empty window (Arg 1) many rows are alike,
// which is the worst case for the search for rows that moved.
void BM_NothingChanged(benchmark::State& state) {
  Renderer renderer(true);
  uint8_t cells[kLayoutColumns * kLayoutRows * 2];
  fillTypicalScreen(cells, state.range(0) != 0);
  std::string out;
  HardwareCursor cursor{10, 5, CursorShape::underline};
  renderer.render(cells, cursor, out);
  for (auto _ : state) {
    out.clear();
    renderer.render(cells, cursor, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_NothingChanged)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
