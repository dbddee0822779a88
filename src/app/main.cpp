// Parvola's entry point: the router over the route table, then the root.
#include <QApplication>
#include <QWindow>
#include <memory>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/cpu/vector_state.h"
#include "framework/host/close_requests.h"
#include "framework/host/desktop_start.h"
#include "framework/host/window_activation.h"
#include "framework/routing/router.h"
#include "framework/ui/root_view.h"

int main(int argc, char** argv) {
  using namespace parvola;
  // The link to the platform: the one argument taken is a parvola: link,
  // read by the host, which also makes the Qt application object.
  const host::AppIdentity identity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};
  host::DesktopStart start = host::start_desktop<QApplication>(argc, argv, identity);
  if (!start.host) return start.exit_code;  // the instance already running took the launch
  // Qt's start-up leaves the vector state dirty on some processors; what
  // runs next should not pay for it.
  cpu::clear_upper_vector_state();
  start.host->set_activate_handler([](const host::Activation& activation) {
    const ui::RootView* view = ui::app_root_view();
    if (view != nullptr && view->window()->windowHandle() != nullptr) {
      host::bring_to_front(*view->window()->windowHandle(), activation);
    }
  });
  auto routes = $appRoutes();
  _router.set(routing::Router::create(std::move(routes), std::move(start.host)));
  ui::run_app(ParvolaApp::instance());
  // Windows: the installer and the uninstaller close the app through it.
  const host::CloseRequests close_requests(identity);
  return QApplication::exec();
}
