#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Renderer.h"

namespace {

// A screen of the benchmark's size: range(0) columns by range(1) rows, the
// renderer set up for it and for a terminal of that size.
struct BenchScreen {
  explicit BenchScreen(const benchmark::State& state)
      : columns(static_cast<int>(state.range(0))),
        rows(static_cast<int>(state.range(1))),
        cells(static_cast<std::size_t>(columns) * rows * 2),
        renderer(true) {
    renderer.setScreenSize(columns, rows);
    renderer.setTerminalSize(columns, rows);
    out.reserve(static_cast<std::size_t>(columns) * rows * 16);
  }

  // A typical editor screen: menu bar, desktop pattern, a framed window with
  // text from line `first` on (or, with emptyWindow, without: rows alike, as
  // an idle editor with a short file shows), the status line.
  void fillTypical(bool emptyWindow = false, int first = 0) {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        uint8_t character = 0xB1;
        uint8_t attribute = 0x71;
        if (row == 0 || row == rows - 1) {
          character = static_cast<uint8_t>("  File  Edit  Window  "[column % 22]);
          attribute = 0x70;
        } else if (row >= 2 && row <= rows - 5 && column >= 4 && column <= columns - 10) {
          bool edge = row == 2 || row == rows - 5 || column == 4 || column == columns - 10;
          int line = first + row;
          character = edge ? 0xCD : emptyWindow ? ' ' : static_cast<uint8_t>('a' + (line * 7 + column) % 26);
          attribute = edge ? 0x1F : 0x1E;
        }
        cell(column, row)[0] = character;
        cell(column, row)[1] = attribute;
      }
    }
  }

  uint8_t* cell(int column, int row) { return cells.data() + (row * columns + column) * 2; }

  int columns;
  int rows;
  std::vector<uint8_t> cells;
  Renderer renderer;
  std::string out;
};

// Every benchmark at the layout's size and at a large terminal's.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"columns", "rows"});
  b->Args({80, 25});
  b->Args({200, 60});
}

void BM_FullRepaint(benchmark::State& state) {
  BenchScreen s(state);
  s.fillTypical();
  HardwareCursor cursor{10, 5, CursorShape::underline};
  for (auto _ : state) {
    s.out.clear();
    s.renderer.invalidate();
    s.renderer.render(s.cells.data(), cursor, s.out);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.counters["bytes"] = static_cast<double>(s.out.size());
}
BENCHMARK(BM_FullRepaint)->Apply(sizes);

// Typing: the changed cell is where the cursor was, and the cursor moves on.
void BM_TypedCharacter(benchmark::State& state) {
  BenchScreen s(state);
  s.fillTypical();
  HardwareCursor cursor{10, 5, CursorShape::underline};
  s.renderer.render(s.cells.data(), cursor, s.out);
  int column = 10;
  for (auto _ : state) {
    s.out.clear();
    column = column >= 60 ? 10 : column + 1;
    s.cell(column, 5)[0] ^= 1;
    cursor.column = column + 1;
    s.renderer.render(s.cells.data(), cursor, s.out);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.counters["bytes"] = static_cast<double>(s.out.size());
}
BENCHMARK(BM_TypedCharacter)->Apply(sizes);

// PgDn: every text row of the window shows other text.
void BM_PageDown(benchmark::State& state) {
  BenchScreen s(state);
  s.fillTypical();
  HardwareCursor cursor{10, 5, CursorShape::underline};
  s.renderer.render(s.cells.data(), cursor, s.out);
  int first = 0;
  for (auto _ : state) {
    s.out.clear();
    first += s.rows - 7;
    s.fillTypical(false, first);
    s.renderer.render(s.cells.data(), cursor, s.out);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.counters["bytes"] = static_cast<double>(s.out.size());
}
BENCHMARK(BM_PageDown)->Apply(sizes);

// One cell away from the cursor (the clock's seconds, say): a move there and
// a move back.
void BM_OneChangedCell(benchmark::State& state) {
  BenchScreen s(state);
  s.fillTypical();
  HardwareCursor cursor{10, 5, CursorShape::underline};
  s.renderer.render(s.cells.data(), cursor, s.out);
  for (auto _ : state) {
    s.out.clear();
    s.cell(s.columns - 5, 0)[0] ^= 1;
    s.renderer.render(s.cells.data(), cursor, s.out);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.counters["bytes"] = static_cast<double>(s.out.size());
}
BENCHMARK(BM_OneChangedCell)->Apply(sizes);

// Every idle pass renders; with an empty window (the third argument 1) many
// rows are alike, which is the worst case for the search for rows that moved.
void BM_NothingChanged(benchmark::State& state) {
  BenchScreen s(state);
  s.fillTypical(state.range(2) != 0);
  HardwareCursor cursor{10, 5, CursorShape::underline};
  s.renderer.render(s.cells.data(), cursor, s.out);
  for (auto _ : state) {
    s.out.clear();
    s.renderer.render(s.cells.data(), cursor, s.out);
    benchmark::DoNotOptimize(s.out.data());
  }
  state.counters["bytes"] = static_cast<double>(s.out.size());
}
BENCHMARK(BM_NothingChanged)
    ->ArgNames({"columns", "rows", "empty"})
    ->Args({80, 25, 0})
    ->Args({80, 25, 1})
    ->Args({200, 60, 0})
    ->Args({200, 60, 1});

}  // namespace

BENCHMARK_MAIN();
