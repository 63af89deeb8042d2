#include <benchmark/benchmark.h>

#include <string>

#include "platform/KeyDecoder.h"

namespace {

// A pasted text of 64 KiB in reads of 4 KiB, as a terminal delivers it.
void BM_PasteDecoding(benchmark::State& state) {
  std::string text;
  while (text.size() < 65536) text += "The quick brown fox jumps over the lazy dog.\r\n\tIndented line\r\n";
  const std::string pasted = "\x1b[200~" + text + "\x1b[201~";
  for (auto _ : state) {
    KeyDecoder decoder;
    for (size_t at = 0; at < pasted.size(); at += 4096) decoder.feed(pasted.substr(at, 4096), 0);
    size_t keys = 0;
    while (decoder.hasKey()) keys += decoder.popKey() != 0;
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pasted.size()));
}
BENCHMARK(BM_PasteDecoding);

// A burst of cursor and function keys with modifiers and mouse reports,
// each in a read of its own.
void BM_SequenceBurst(benchmark::State& state) {
  const std::string reads[] = {"\x1b[A",         "\x1b[1;5D", "\x1bOP", "\x1b[15;3~",  "\x1b[<0;40;12M",
                               "\x1b[<0;40;12m", "x",         "\x1bx",  "\x1b[105;5u", "\xc3\xa9"};
  for (auto _ : state) {
    KeyDecoder decoder;
    for (int round = 0; round < 100; ++round) {
      for (const std::string& read : reads) decoder.feed(read, 0);
    }
    decoder.expire(1000);
    while (decoder.hasKey()) decoder.popKey();
    while (decoder.hasMouse()) decoder.popMouse();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 100 * std::size(reads)));
}
BENCHMARK(BM_SequenceBurst);

}  // namespace

BENCHMARK_MAIN();
