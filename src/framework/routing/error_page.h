#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "framework/routing/route_error.h"
#include "framework/ui/component.h"

namespace parvola::routing {

/// The text the error page shows for `error`: its description
/// ("RouteError: no routes for location: /nowhere"), or "page not found"
/// when there is no error to describe.
[[nodiscard]] QString error_description(const std::optional<RouteError>& error);

/// The router's standard error page content: a page frame with the top bar
/// "Page Not Found" and, centred in its body, the error's description as
/// selectable text above a "Home" button that calls `go_home`.
[[nodiscard]] ui::ComponentPtr error_page(const std::optional<RouteError>& error, std::function<void()> go_home);

}  // namespace parvola::routing
