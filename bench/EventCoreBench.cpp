/*
 * Times the event core's two basic steps: one event through the queue, and one fetch and dispatch
 * with many idle handlers alive.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/EventHandler.h"
#include "core/EventQueue.h"

namespace {

void BM_PostAndFetch(benchmark::State& state) {
  // Starting empty, each round takes out the event it posted, so the queue doesn't grow.
  clearEventQueue();
  Event e;
  for (auto _ : state) {
    postOrDrop(evKey, 0x1E61, uintptr_t{0});
    fetchEvent(e);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_PostAndFetch);

class Idle : public EventHandler {
 public:
  Idle() { activate(); }
  void handleEvent() override { benchmark::DoNotOptimize(dispatch.currentEvent.value); }
};

// One pass over a chain of the usual size.
void BM_DispatchPass(benchmark::State& state) {
  // Owns the handlers, which are destroyed last first, the reverse of their creation.
  std::vector<std::unique_ptr<Idle>> chain;
  for (int i = 0; i < state.range(0); ++i) chain.push_back(std::make_unique<Idle>());
  for (auto _ : state) {
    fetchEvent(dispatch.currentEvent);
    dispatchCurrentEvent();
  }
  while (!chain.empty()) chain.pop_back();
}
BENCHMARK(BM_DispatchPass)->Arg(12)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
