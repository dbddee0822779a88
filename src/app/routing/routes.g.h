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
class SpaceRoute;

/// Companion of HomeRoute: its factory from the router state.
class $HomeRoute {
 public:
  /// The shared HomeRoute; reads nothing from `state`.
  [[nodiscard]] static std::shared_ptr<const HomeRoute> _fromState(const routing::RouterState& state);

 protected:
  $HomeRoute() = default;
  ~$HomeRoute() = default;
};

/// Companion of SpaceRoute: its factory from the router state.
class $SpaceRoute {
 public:
  /// A new SpaceRoute whose uuid is the path parameter "uuid". A state
  /// without it throws routing::MissingPathParameter and yields no route.
  [[nodiscard]] static std::shared_ptr<const SpaceRoute> _fromState(const routing::RouterState& state);

 protected:
  $SpaceRoute() = default;
  ~$SpaceRoute() = default;
};

/// A new entry for HomeRoute at "/".
[[nodiscard]] routing::RouteEntryPtr $homeRoute();

/// A new entry for SpaceRoute at "/space/:uuid".
[[nodiscard]] routing::RouteEntryPtr $spaceRoute();

/// A new route table, in matching order: the home route, then the space
/// route.
[[nodiscard]] routing::RouteList $appRoutes();

}  // namespace parvola
