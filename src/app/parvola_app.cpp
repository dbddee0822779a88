#include "app/parvola_app.h"

#include <QLocale>

#include "framework/theme/theme.h"

namespace parvola {

values::SingleAssignment<std::shared_ptr<routing::Router>> _router("_router");

ui::AppFrameSettings parvola_frame_settings(std::shared_ptr<routing::Router> router) {
  auto on_title = [host = &router->host()](const QString& title) { host->set_title(title); };
  return {
      .routing = std::move(router),
      .title = QStringLiteral("Parvola"),
      .theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light),
      .locales = {QLocale(QLocale::English, QLocale::UnitedStates)},
      .on_title = std::move(on_title),
  };
}

ui::WindowSize parvola_window_size() {
  return {.preferred = QSize(1280, 720), .screen_share = 0.85, .minimum = QSize(320, 240)};
}

const std::shared_ptr<const ParvolaApp>& ParvolaApp::instance() {
  static const std::shared_ptr<const ParvolaApp> app(new ParvolaApp());
  return app;
}

ui::ComponentPtr ParvolaApp::build(ui::BuildContext&) const {
  return ui::app_frame(parvola_frame_settings(_router.get()));
}

}  // namespace parvola
