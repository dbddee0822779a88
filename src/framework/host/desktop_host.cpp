#include "framework/host/desktop_host.h"

#include <QLockFile>
#include <QWindow>
#include <cstdio>
#include <utility>

namespace parvola::host {

std::unique_ptr<DesktopHost> DesktopHost::start(const LaunchRequest& launch, const AppIdentity& identity,
                                                const Options& options) {
  if (!launch.refusal.isEmpty()) {
    std::fprintf(stderr, "%s\n", launch.refusal.toLocal8Bit().constData());
    std::fflush(stderr);
  }
  auto host = std::make_unique<DesktopHost>(launch.route);

  const std::optional<InstanceAddress> address =
      options.address ? options.address : InstanceAddress::for_current_user(identity);
  if (!address) return host;

  // Launches racing each other take turns: the first to hold the lock either
  // reaches a running instance or becomes it. A lock left by a crashed
  // process is recognised as stale and taken over.
  QLockFile lock(address->lock_path);
  if (!lock.tryLock(static_cast<int>(options.lock_wait.count()))) return host;

  if (InstanceClient::forward(address->server_name, launch.link, options.client) ==
      InstanceClient::Outcome::delivered) {
    return nullptr;
  }
  // Nobody took the link: a stale address left by a crash, or a peer that
  // did not answer. This launch becomes the instance.
  auto server = std::make_unique<InstanceServer>(identity.scheme, options.server);
  if (server->listen(address->server_name)) host->serve(std::move(server));
  return host;
}

DesktopHost::DesktopHost(QString initial_route) : initial_route_(std::move(initial_route)) {}

DesktopHost::~DesktopHost() = default;

void DesktopHost::serve(std::unique_ptr<InstanceServer> server) {
  server_ = std::move(server);
  QObject::connect(server_.get(), &InstanceServer::link_received, server_.get(),
                   [this](const QString& location) { pushed_.add(location); });
  QObject::connect(server_.get(), &InstanceServer::activation_requested, server_.get(), [this] {
    if (on_activate_) on_activate_();
  });
}

QString DesktopHost::initial_route() const { return initial_route_; }

async::Stream<QString> DesktopHost::pushed_routes() const { return pushed_.stream(); }

void DesktopHost::report_location(const QString& /*location*/) {}

void DesktopHost::set_title(const QString& /*title*/) {}

void DesktopHost::set_activate_handler(std::function<void()> handler) { on_activate_ = std::move(handler); }

void DesktopHost::bring_to_front(QWindow& window) {
  if (window.windowStates() & Qt::WindowMinimized) window.showNormal();
  if (!window.isVisible()) window.show();
  window.raise();
  window.requestActivate();
}

}  // namespace parvola::host
