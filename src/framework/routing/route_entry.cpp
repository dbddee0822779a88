/*
 * Makes a typed route on first request and remembers it inside the state.
 */
#include "framework/routing/route_entry.h"

#include <stdexcept>

namespace parvola::routing {

std::shared_ptr<const TypedRoute> RouteEntry::route(const RouterState& state) const {
  // The owner check keeps one entry from returning a route another entry made.
  if (state.route_memo_owner_ == this && state.route_memo_) return state.route_memo_;
  auto value = factory_(state);
  if (!value) throw std::logic_error("the route factory for " + pattern_.text().toStdString() + " returned no route");
  state.route_memo_owner_ = this;
  state.route_memo_ = value;
  return value;
}

}  // namespace parvola::routing
