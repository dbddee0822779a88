#include "app/routing/routes.h"

#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/text.h"

namespace parvola {

const std::shared_ptr<const HomeRoute>& HomeRoute::instance() {
  static const std::shared_ptr<const HomeRoute> route(new HomeRoute());
  return route;
}

ui::ComponentPtr HomeRoute::build(ui::BuildContext&, const routing::RouterState&) const { return home_page(); }

const ui::ComponentPtr& home_page() {
  static const ui::ComponentPtr page = ui::page_frame({
      .top_bar = nullptr,
      .body = ui::center(ui::text(QStringLiteral("Welcome to Parvola\nUse a direct link to join a space"))),
  });
  return page;
}

}  // namespace parvola
