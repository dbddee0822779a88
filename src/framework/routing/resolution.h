#pragma once

#include <QStringView>
#include <memory>
#include <optional>

#include "framework/routing/location.h"
#include "framework/routing/route_entry.h"
#include "framework/routing/route_error.h"
#include "framework/routing/router_state.h"

namespace parvola::routing {

/// One location resolved against a route table: the first entry that matches
/// the whole path with its decoded parameters, or the routing error. Plain
/// data; the router keeps the one on show.
class Resolution {
 public:
  [[nodiscard]] const Location& location() const noexcept { return location_; }
  /// The matched entry, or null when the location matched none.
  [[nodiscard]] const RouteEntryPtr& entry() const noexcept { return entry_; }
  [[nodiscard]] const PathParameters& path_parameters() const noexcept { return parameters_; }
  [[nodiscard]] const std::optional<RouteError>& error() const noexcept { return error_; }

  /// The page's identity key: the matched pattern, or the location followed
  /// by "(error)" for the error page.
  [[nodiscard]] QString page_key() const;

  /// True when both resolve to the same matches: the same entry with the
  /// same parameters, or the same error. Query and fragment play no part.
  [[nodiscard]] bool same_matches(const Resolution& other) const;

  /// A new router state object for this resolution.
  [[nodiscard]] std::shared_ptr<const RouterState> state() const;

 private:
  friend Resolution resolve(const RouteList& routes, QStringView location);
  explicit Resolution(Location location) : location_(std::move(location)) {}

  Location location_;
  RouteEntryPtr entry_;
  PathParameters parameters_;
  std::optional<RouteError> error_;
};

/// Resolves `location` against `routes`: normalises it, then takes the first
/// entry whose pattern matches the whole path. Never throws for any text.
[[nodiscard]] Resolution resolve(const RouteList& routes, QStringView location);

}  // namespace parvola::routing
