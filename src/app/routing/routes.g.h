// Generated form, written by hand: the route table, the route entries and
// the typed routes' companions, in the shape a route generator would give
// them. To add a route, declare its companion and entry accessor here and
// append the accessor to $appRoutes in routes.g.cpp (one line).
#pragma once

#include <memory>

#include "framework/routing/route_entry.h"
#include "framework/routing/router_state.h"

namespace parvola {

class HomeRoute;

/// Companion of HomeRoute: its factory from the router state.
class $HomeRoute {
 public:
  /// The shared HomeRoute; reads nothing from `state`.
  [[nodiscard]] static std::shared_ptr<const HomeRoute> _fromState(const routing::RouterState& state);

 protected:
  $HomeRoute() = default;
  ~$HomeRoute() = default;
};

/// A new entry for HomeRoute at "/".
[[nodiscard]] routing::RouteEntryPtr $homeRoute();

/// A new route table, in matching order: the home route first.
[[nodiscard]] routing::RouteList $appRoutes();

}  // namespace parvola
