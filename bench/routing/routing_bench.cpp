// The cost of resolving one location: reading it, matching it against the
// route table, decoding its parameters. The application's table has two
// entries; larger tables show the cost per entry.
#include <benchmark/benchmark.h>

#include <QString>

#include "framework/routing/location.h"
#include "framework/routing/path_pattern.h"
#include "framework/routing/resolution.h"
#include "framework/routing/route_entry.h"

namespace {

using namespace parvola::routing;

class Plain final : public TypedRoute {
 public:
  parvola::ui::ComponentPtr build(parvola::ui::BuildContext&, const RouterState&) const override { return nullptr; }
};

std::shared_ptr<const Plain> make_plain(const RouterState&) { return std::make_shared<const Plain>(); }

const QString space_location = QStringLiteral("/space/0b1c3f7e-5d4a-4c2b-9a8f-1e2d3c4b5a69");
const QString unmatched_location = QStringLiteral("/nowhere/0b1c3f7e-5d4a-4c2b-9a8f-1e2d3c4b5a69");

// `size` entries: home first, then entries that never match the benchmark's
// locations ("/r<i>/:id"), with the space route last, so that a space
// location is matched only after every other entry was tried.
RouteList table_of(int size) {
  RouteList routes{typed_route_entry<Plain>("/", &make_plain)};
  for (int i = 0; i < size - 2; ++i) {
    routes.push_back(std::make_shared<const RouteEntry>(
        PathPattern(QStringLiteral("/r%1/:id").arg(i)),
        [](const RouterState&) -> std::shared_ptr<const TypedRoute> { return std::make_shared<const Plain>(); }));
  }
  routes.push_back(typed_route_entry<Plain>("/space/:uuid", &make_plain));
  return routes;
}

void BM_ResolveSpace(benchmark::State& state) {
  const RouteList routes = table_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(resolve(routes, space_location));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResolveSpace)->Arg(2)->Arg(100)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

void BM_ResolveUnmatched(benchmark::State& state) {
  const RouteList routes = table_of(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(resolve(routes, unmatched_location));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResolveUnmatched)->Arg(2)->Arg(100)->RangeMultiplier(4)->Range(4, 1024)->Complexity(benchmark::oN);

// The parts of one resolve on the application's table.
void BM_ReadLocation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Location::parse(space_location));
}
BENCHMARK(BM_ReadLocation);

void BM_MatchSpacePattern(benchmark::State& state) {
  const PathPattern pattern(PatternLiteral("/space/:uuid"));
  const Location location = Location::parse(space_location);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.match(location.path()));
}
BENCHMARK(BM_MatchSpacePattern);

void BM_RouterStateAndRoute(benchmark::State& state) {
  const RouteList routes = table_of(2);
  const Resolution resolution = resolve(routes, space_location);
  for (auto _ : state) {
    auto router_state = resolution.state();
    benchmark::DoNotOptimize(resolution.entry()->route(*router_state));
  }
}
BENCHMARK(BM_RouterStateAndRoute);

}  // namespace
