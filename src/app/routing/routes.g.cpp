// Generated form, written by hand; see routes.g.h.
#include "app/routing/routes.g.h"

#include "app/routing/routes.h"

namespace parvola {

std::shared_ptr<const HomeRoute> $HomeRoute::_fromState(const routing::RouterState&) { return HomeRoute::instance(); }

routing::RouteEntryPtr $homeRoute() { return routing::typed_route_entry<HomeRoute>("/", &$HomeRoute::_fromState); }

routing::RouteList $appRoutes() {
  return {
      $homeRoute(),
  };
}

}  // namespace parvola
