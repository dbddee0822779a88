// Generated form, written by hand; see routes.g.h.
#include "app/routing/routes.g.h"

#include "app/routing/routes.h"

namespace parvola {

std::shared_ptr<const HomeRoute> $HomeRoute::_fromState(const routing::RouterState&) { return HomeRoute::instance(); }

std::shared_ptr<const SpaceRoute> $SpaceRoute::_fromState(const routing::RouterState& state) {
  return std::make_shared<const SpaceRoute>(state.path_parameter(QStringLiteral("uuid")));
}

routing::RouteEntryPtr $homeRoute() { return routing::typed_route_entry<HomeRoute>("/", &$HomeRoute::_fromState); }

routing::RouteEntryPtr $spaceRoute() {
  return routing::typed_route_entry<SpaceRoute>("/space/:uuid", &$SpaceRoute::_fromState);
}

routing::RouteList $appRoutes() {
  return {
      $homeRoute(),
      $spaceRoute(),
  };
}

}  // namespace parvola
