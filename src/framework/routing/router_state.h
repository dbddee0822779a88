#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "framework/routing/location.h"
#include "framework/routing/path_parameters.h"
#include "framework/routing/route_error.h"

namespace parvola::routing {

class RouteEntry;
class TypedRoute;

/// A path parameter asked for by name that the router state does not hold.
class MissingPathParameter : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

/// What the router knows about one resolved location: the location, the
/// matched part of its path with the decoded path parameters, or the routing
/// error, and the key of the page it shows.
///
/// Immutable, held as std::shared_ptr<const RouterState>. The router makes a
/// fresh object for each of its questions about a location, so identity says
/// nothing about the location; compare locations or keys instead. The one
/// mutable part is a memo of the typed route built from this object (see
/// RouteEntry::route), which lives and dies with it. UI thread only.
class RouterState {
 public:
  struct Fields {
    Location location;
    QString matched_location;  // the matched path; empty for an error
    QString path_pattern;      // the matched entry's pattern; empty for an error
    PathParameters path_parameters;
    std::optional<RouteError> error;
    QString page_key;
  };

  explicit RouterState(Fields fields) : fields_(std::move(fields)) {}
  RouterState(const RouterState&) = delete;
  RouterState& operator=(const RouterState&) = delete;

  /// The location in full, normalised and fully encoded ("/space/abc?x=1").
  [[nodiscard]] const QString& location() const noexcept { return fields_.location.text(); }
  /// The normalised, fully encoded path alone.
  [[nodiscard]] const QString& path() const noexcept { return fields_.location.path(); }
  [[nodiscard]] const QString& matched_location() const noexcept { return fields_.matched_location; }
  [[nodiscard]] const QString& path_pattern() const noexcept { return fields_.path_pattern; }
  [[nodiscard]] const PathParameters& path_parameters() const noexcept { return fields_.path_parameters; }
  [[nodiscard]] const std::optional<RouteError>& error() const noexcept { return fields_.error; }
  [[nodiscard]] const QString& page_key() const noexcept { return fields_.page_key; }

  /// The decoded text of parameter `name`. Throws MissingPathParameter when
  /// there is none, which cannot happen for a state its own pattern matched.
  [[nodiscard]] const QString& path_parameter(const QString& name) const;

 private:
  friend class RouteEntry;

  Fields fields_;
  // The typed route that `route_memo_owner_` built from this state.
  mutable const RouteEntry* route_memo_owner_ = nullptr;
  mutable std::shared_ptr<const TypedRoute> route_memo_;
};

}  // namespace parvola::routing
