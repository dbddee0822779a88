/*
 * Times task posting, broadcast delivery and future continuations by queueing 1000 operations per
 * iteration and then draining the event loop, all inside the timed region. Callbacks write to
 * locals by reference, so the loop must be idle again before those locals go out of scope.
 * Throughput counts single operations, not batches.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/event_loop.h"
#include "framework/async/future.h"
#include "testing/event_loop_access.h"

namespace parvola::async {
namespace {

// Posts a batch of tasks and runs them: the cost of one task from post to run.
void BM_PostAndRun(benchmark::State& state) {
  constexpr int kBatch = 1000;
  int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) EventLoop::post([&counter] { ++counter; });
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostAndRun);

// From add() to every listener having the value; reported per delivery.
void BM_AddToDelivery(benchmark::State& state) {
  const auto listeners = static_cast<int>(state.range(0));
  constexpr int kBatch = 1000;
  BroadcastChannel<int> channel;
  // Wide on purpose: ten listeners add 10 * 499500 = 4995000 per iteration, which would overflow a
  // 32-bit int in the 430th.
  long long sum = 0;
  std::vector<Subscription> subs;
  for (int i = 0; i < listeners; ++i) subs.push_back(channel.stream().listen([&sum](const int& v) { sum += v; }));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) channel.add(i);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
  benchmark::DoNotOptimize(sum);
  // Each add counts once per listener: with ten, an iteration is 10000 items.
  state.SetItemsProcessed(state.iterations() * kBatch * listeners);
}
BENCHMARK(BM_AddToDelivery)->Arg(1)->Arg(10);

// From complete() to the continuation having run.
void BM_CompletionToContinuation(benchmark::State& state) {
  constexpr int kBatch = 1000;
  int seen = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      Completer<int> completer;
      // Registered before complete(), while the future is still pending, so the timing covers
      // completion releasing a waiting continuation.
      completer.future().on_complete([&seen](const Future<int>& f) { seen += f.value(); });
      completer.complete(1);
    }
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
  benchmark::DoNotOptimize(seen);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CompletionToContinuation);

}  // namespace
}  // namespace parvola::async
