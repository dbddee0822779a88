#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <variant>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"
#include "framework/async/subscription.h"
#include "framework/host/host.h"
#include "framework/routing/resolution.h"
#include "framework/routing/route_entry.h"
#include "framework/ui/page.h"
#include "framework/ui/routing_config.h"

namespace parvola::routing {

/// The router: resolves locations against its route table and gives the
/// application frame its page stack, which always holds exactly one page.
///
/// The location changes at start-up (the host's initial route), when the
/// host pushes a route, and through go() (the error page's "Home"). Each
/// change resolves the new location and replaces the whole stack; a location
/// that resolves to the same matches as the one on show changes nothing.
/// There is no going back between pages: a back request is answered "not
/// handled" once the page on show has agreed to be left.
///
/// Pages are keyed by their route's pattern ("/space/:uuid" whatever the
/// parameter), so a new location of the same route updates the page on show
/// in place. The error page is keyed by the location followed by "(error)".
///
/// Lives as long as the process in the application; UI thread only.
class Router final : public ui::RoutingConfig, public std::enable_shared_from_this<Router> {
 public:
  /// A router over `routes` (the table, in matching order) that starts at
  /// the location `host` reports as its initial route and follows the routes
  /// it pushes. Needs the Qt application object to exist already; throws
  /// std::logic_error otherwise.
  [[nodiscard]] static std::shared_ptr<Router> create(RouteList routes, std::shared_ptr<host::Host> host);

  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  ~Router() override;

  /// Shows `location`: resolves it and replaces the page stack, unless it
  /// resolves to the same matches as the location on show. Any text is
  /// accepted; what matches nothing shows the error page.
  void go(QStringView location);

  /// The location on show, normalised and fully encoded.
  [[nodiscard]] const QString& location() const noexcept { return current_.location().text(); }
  /// The resolution on show.
  [[nodiscard]] const Resolution& current() const noexcept { return current_; }
  [[nodiscard]] const RouteList& routes() const noexcept { return routes_; }
  /// The host platform the router talks to.
  [[nodiscard]] host::Host& host() const noexcept { return *host_; }

  // ui::RoutingConfig
  [[nodiscard]] std::vector<ui::Page> pages() override;
  [[nodiscard]] async::Stream<std::monostate> changes() const override { return changes_.stream(); }
  [[nodiscard]] async::Future<bool> handle_back() override;

 private:
  Router(RouteList routes, std::shared_ptr<host::Host> host);
  void show(Resolution resolution);
  [[nodiscard]] ui::Page build_page();

  RouteList routes_;
  std::shared_ptr<host::Host> host_;
  Resolution current_;
  std::vector<ui::Page> pages_;  // built once per location on show
  async::BroadcastChannel<std::monostate> changes_;
  async::Subscription pushed_routes_;
};

}  // namespace parvola::routing
