/*
 * Tries the route table in order and records the outcome, from which the page key, the comparison
 * and the router state are derived. resolve() sets either the entry with its parameters or the
 * error, and entry_ tells the other methods which case holds.
 */
#include "framework/routing/resolution.h"

namespace parvola::routing {

Resolution resolve(const RouteList& routes, QStringView location) {
  Resolution resolution(Location::parse(location));
  for (const RouteEntryPtr& entry : routes) {
    if (auto parameters = entry->pattern().match(resolution.location_.path())) {
      resolution.entry_ = entry;
      resolution.parameters_ = std::move(*parameters);
      return resolution;
    }
  }
  resolution.error_ = RouteError::no_routes_for(resolution.location_.text());
  return resolution;
}

QString Resolution::page_key() const {
  return entry_ ? entry_->pattern().text() : location_.text() + QStringLiteral("(error)");
}

bool Resolution::same_matches(const Resolution& other) const {
  // If only one side matched, the entry pointers differ and the result is false.
  if (entry_ || other.entry_) return entry_ == other.entry_ && parameters_ == other.parameters_;
  return error_ == other.error_;
}

std::shared_ptr<const RouterState> Resolution::state() const {
  return std::make_shared<const RouterState>(RouterState::Fields{
      .location = location_,
      .matched_location = entry_ ? location_.path() : QString(),
      .path_pattern = entry_ ? entry_->pattern().text() : QString(),
      .path_parameters = parameters_,
      .error = error_,
      .page_key = page_key(),
  });
}

}  // namespace parvola::routing
