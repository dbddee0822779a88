#pragma once

#include <memory>

#include "app/routing/routes.g.h"
#include "framework/routing/typed_route.h"
#include "framework/ui/component.h"

namespace parvola {

/// The typed route of "/": the welcome page. It has no fields; its one
/// shared instance is the only one ever used.
class HomeRoute final : public routing::TypedRoute, public $HomeRoute {
 public:
  /// The shared constant.
  [[nodiscard]] static const std::shared_ptr<const HomeRoute>& instance();

  /// The shared home page content, whatever the arguments.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context, const routing::RouterState& state) const override;

 private:
  HomeRoute() = default;
};

/// The home page content, one shared constant: a page frame without a top
/// bar whose body is the two-line welcome text, its lines aligned at the
/// start and the text centred as a whole.
[[nodiscard]] const ui::ComponentPtr& home_page();

}  // namespace parvola
