#include "app/routing/routes.h"

#include "app/data/services/space_websocket_service_impl.h"
#include "app/ui/space/presentation/screens/space_screen.h"
#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/provider.h"
#include "framework/ui/text.h"

namespace parvola {

const std::shared_ptr<const HomeRoute>& HomeRoute::instance() {
  static const std::shared_ptr<const HomeRoute> route(new HomeRoute());
  return route;
}

ui::ComponentPtr HomeRoute::build(ui::BuildContext&, const routing::RouterState&) const { return home_page(); }

ui::ComponentPtr SpaceRoute::build(ui::BuildContext&, const routing::RouterState&) const {
  auto screen = std::make_shared<const SpaceScreen>(uuid_);
  return ui::provider<GuestSessionBloc>(&SpaceRoute::create_session, std::move(screen), {.lazy = true});
}

std::shared_ptr<GuestSessionBloc> SpaceRoute::create_session(ui::BuildContext&) {
  SpaceWebSocketServiceImpl::Channel channel;
  auto service = std::make_shared<SpaceWebSocketServiceImpl>(std::move(channel));
  return std::make_shared<GuestSessionBloc>(std::move(service));
}

const ui::ComponentPtr& home_page() {
  static const ui::ComponentPtr page = ui::page_frame({
      .top_bar = nullptr,
      .body = ui::center(ui::text(QStringLiteral("Welcome to Parvola\nUse a direct link to join a space"))),
  });
  return page;
}

}  // namespace parvola
