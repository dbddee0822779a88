#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "framework/routing/path_pattern.h"
#include "framework/routing/router_state.h"
#include "framework/routing/typed_route.h"

namespace parvola::routing {

/// One element of the route table: a compiled path pattern and the factory
/// that makes the entry's typed route from a router state. Entries match
/// case-sensitively, have no name, no child entries and live in the router's
/// single page stack. Immutable; held as std::shared_ptr<const RouteEntry>.
class RouteEntry {
 public:
  using Factory = std::function<std::shared_ptr<const TypedRoute>(const RouterState&)>;

  RouteEntry(PathPattern pattern, Factory factory) : pattern_(std::move(pattern)), factory_(std::move(factory)) {}

  [[nodiscard]] const PathPattern& pattern() const noexcept { return pattern_; }

  /// The typed route for `state`: made by the factory the first time this
  /// entry is asked about this very state object, the same value after that.
  /// The memo lives inside `state`, so it never keeps a state alive and goes
  /// when the state goes.
  [[nodiscard]] std::shared_ptr<const TypedRoute> route(const RouterState& state) const;

  /// The page content for `state`: the typed route's build.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context, const RouterState& state) const {
    return route(state)->build(context, state);
  }

  /// Whether the page of `state` may be left: a typed route always allows it.
  [[nodiscard]] bool can_exit(const RouterState& state) const {
    (void)route(state);
    return true;
  }

 private:
  PathPattern pattern_;
  Factory factory_;
};

using RouteEntryPtr = std::shared_ptr<const RouteEntry>;
/// The route table, in matching order.
using RouteList = std::vector<RouteEntryPtr>;

/// The typed-route entry maker: an entry for the typed route class `R` at
/// `pattern`, built by `factory` (the `_fromState` of R's companion). The
/// pattern is checked while compiling.
template <typename R>
[[nodiscard]] RouteEntryPtr typed_route_entry(PatternLiteral pattern,
                                              std::shared_ptr<const R> (*factory)(const RouterState&)) {
  static_assert(std::is_base_of_v<TypedRoute, R>, "a typed route class derives from routing::TypedRoute");
  return std::make_shared<const RouteEntry>(
      PathPattern(pattern),
      [factory](const RouterState& state) -> std::shared_ptr<const TypedRoute> { return factory(state); });
}

}  // namespace parvola::routing
