#pragma once

#include <memory>

#include "framework/routing/router_state.h"
#include "framework/ui/build_context.h"
#include "framework/ui/component.h"

namespace parvola::routing {

/// Base of typed routes: an immutable value standing for one resolved
/// location of its entry, made from a router state by its class's factory
/// `_fromState` (see typed_route_entry()).
///
/// A typed route defines one thing, its build: the page content for the
/// location. Everything else keeps the defaults every typed route has: no
/// redirect, leaving its page is always allowed, and its content goes into
/// the application frame's standard page.
class TypedRoute {
 public:
  virtual ~TypedRoute() = default;

  /// The page content. Runs on the UI thread during a build.
  [[nodiscard]] virtual ui::ComponentPtr build(ui::BuildContext& context, const RouterState& state) const = 0;

 protected:
  TypedRoute() = default;
  TypedRoute(const TypedRoute&) = default;
  TypedRoute& operator=(const TypedRoute&) = default;
};

}  // namespace parvola::routing
