// Parvola's entry point: the router over the route table, then the root.
#include <QApplication>
#include <memory>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/host/static_host.h"
#include "framework/routing/router.h"
#include "framework/ui/root_view.h"

int main(int argc, char** argv) {
  using namespace parvola;
  // The link to the platform. Qt reads no options of its own: the
  // application has no command line.
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  (void)argc;

  auto host = std::make_shared<host::StaticHost>(QStringLiteral("/"));
  auto routes = $appRoutes();
  _router.set(routing::Router::create(std::move(routes), std::move(host)));
  ui::run_app(ParvolaApp::instance());
  return QApplication::exec();
}
