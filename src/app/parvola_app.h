#pragma once

#include <memory>

#include "framework/routing/router.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/root_view.h"
#include "framework/ui/stateless_component.h"
#include "framework/values/single_assignment.h"

namespace parvola {

/// The router, set once by main before the root is first built, and never
/// replaced. A second set, or a get before the set, throws
/// values::InitializationError naming `_router`.
extern values::SingleAssignment<std::shared_ptr<routing::Router>> _router;

/// The application frame's settings around `router`: the title "Parvola",
/// the light theme from the seed 0xFF673AB7, US English as the one locale,
/// a 200 ms linear theme transition, and the title handed to the router's
/// host.
[[nodiscard]] ui::AppFrameSettings parvola_frame_settings(std::shared_ptr<routing::Router> router);

/// The first size of Parvola's window: 1280x720 logical pixels where the
/// screen has room, else 85 % of its available geometry, centred; never
/// less than 320x240, where every page still shows all it has (the welcome
/// text whole, the error page's "Home" inside the window).
[[nodiscard]] ui::WindowSize parvola_window_size();

/// The root component: the application frame over `_router`. It has no
/// fields and no state; one shared constant is used.
class ParvolaApp final : public ui::StatelessComponent {
 public:
  /// The shared constant.
  [[nodiscard]] static const std::shared_ptr<const ParvolaApp>& instance();

  /// A new frame description; reads `_router` and builds the theme again.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context) const override;

 private:
  ParvolaApp() = default;
};

}  // namespace parvola
