// The guest session controller under load: events per second from dispatch
// through the handler and the emit to a state listener, allocations per
// event, and the memory one space page's controller, service and channel
// take.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "app/data/services/space_websocket_service_impl.h"
#include "app/ui/space/application/guest_session_bloc.h"
#include "framework/async/event_loop.h"
#include "framework/control/controller.h"
#include "framework/values/kind.h"
#include "testing/event_loop_access.h"

// Every allocation through operator new is counted, to report allocations
// per event.
namespace {
std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace parvola {
namespace {

using StatePtr = std::shared_ptr<const GuestSessionState>;
using EventPtr = std::shared_ptr<const GuestSessionEvent>;

constexpr int kBatch = 1000;

struct Page {
  Page()
      : service(std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{})),
        bloc(std::make_shared<GuestSessionBloc>(service)) {}
  std::shared_ptr<SpaceWebSocketServiceImpl> service;
  std::shared_ptr<GuestSessionBloc> bloc;
};

// Dispatches `events` in turn, kBatch per iteration, and runs the loop until
// every resulting state has reached the one listener.
void run_events(benchmark::State& state, GuestSessionBloc& bloc, const std::vector<EventPtr>& events) {
  std::size_t delivered = 0;
  auto sub = bloc.stream().listen([&delivered](const StatePtr&) { ++delivered; });
  std::size_t allocations = 0;
  for (auto _ : state) {
    const std::size_t before = g_allocations;
    for (int i = 0; i < kBatch; ++i) bloc.add(events[static_cast<std::size_t>(i) % events.size()]);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
    allocations += g_allocations - before;
  }
  const auto items = state.iterations() * kBatch;
  if (delivered != static_cast<std::size_t>(items)) state.SkipWithError("a state was not delivered");
  state.SetItemsProcessed(items);
  state.counters["allocs/event"] = static_cast<double>(allocations) / static_cast<double>(items);
}

// Synchronous handler: each NameEntered emits a new not-joined state.
void BM_NameEnteredToStateListener(benchmark::State& state) {
  Page page;
  run_events(state, *page.bloc, {std::make_shared<NameEntered>("Ada"), std::make_shared<NameEntered>("Bo")});
}
BENCHMARK(BM_NameEnteredToStateListener);

// Asynchronous handler (a coroutine) alternating with a synchronous one:
// join, retry, join, ...
void BM_JoinAndRetryToStateListener(benchmark::State& state) {
  Page page;
  run_events(state, *page.bloc, {std::make_shared<JoinRequested>(), std::make_shared<RetryRequested>()});
}
BENCHMARK(BM_JoinAndRetryToStateListener);

// A space message through _onMessage, the event channel and the presence
// handler to the state listener (the controller is put in the joined state
// by a handler of its own).
class Joinable final : public GuestSessionBloc {
 public:
  class Join final : public values::Kind<Join, GuestSessionEvent, "Join"> {};
  explicit Joinable(std::shared_ptr<SpaceWebSocketService> service) : GuestSessionBloc(std::move(service)) {
    on<Join>(
        [](const Join&, StateEmitter& emit) { emit(std::make_shared<const GuestSessionJoined>(std::set<QString>{})); });
  }
};

void BM_MessageToStateListener(benchmark::State& state) {
  auto service = std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{});
  auto bloc = std::make_shared<Joinable>(service);
  bloc->add(std::make_shared<Joinable::Join>());
  if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  const std::shared_ptr<const SpaceMessage> messages[] = {
      std::make_shared<SpacePresenceMessage>(std::set<QString>{"Ada"}),
      std::make_shared<SpacePresenceMessage>(std::set<QString>{"Ada", "Bo"})};
  std::size_t delivered = 0;
  auto sub = bloc->stream().listen([&delivered](const StatePtr&) { ++delivered; });
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) service->add(messages[i % 2]);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
  if (delivered != static_cast<std::size_t>(state.iterations() * kBatch)) state.SkipWithError("a state was lost");
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_MessageToStateListener);

// Heap taken by one space page's channel, service and controller, from
// malloc's own accounting over many pages.
void BM_MemoryPerPage(benchmark::State& state) {
  constexpr int kPages = 1000;
  double bytes = 0;
  double allocations = 0;
  for (auto _ : state) {
    std::vector<Page> pages;
    pages.reserve(kPages);
    const auto before = mallinfo2().uordblks;
    const std::size_t allocations_before = g_allocations;
    for (int i = 0; i < kPages; ++i) pages.emplace_back();
    bytes = static_cast<double>(mallinfo2().uordblks - before) / kPages;
    allocations = static_cast<double>(g_allocations - allocations_before) / kPages;
    state.PauseTiming();
    for (auto& page : pages) std::ignore = page.bloc->close();
    pages.clear();
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
    state.ResumeTiming();
  }
  state.counters["bytes/page"] = bytes;
  state.counters["allocs/page"] = allocations;
}
BENCHMARK(BM_MemoryPerPage)->Iterations(20);

}  // namespace
}  // namespace parvola
