#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "framework/async/broadcast_channel.h"
#include "framework/host/app_identity.h"
#include "framework/host/host.h"
#include "framework/host/instance_address.h"
#include "framework/host/instance_client.h"
#include "framework/host/instance_server.h"
#include "framework/host/launch_request.h"

class QWindow;

namespace parvola::host {

/// The desktop host: the first location comes from the launch's direct
/// link, and one instance runs per user and desktop session. A later launch
/// hands its link to that instance, which pushes the location and asks for
/// its window to come to the front. The window carries the application's
/// title itself, so the title and the location on show go nowhere else.
/// UI thread only.
class DesktopHost final : public Host {
 public:
  struct Options {
    /// Where the instance listens; the current user's address when empty.
    std::optional<InstanceAddress> address;
    InstanceClient::Timeouts client;
    InstanceServer::Options server;
    // Longer than one hand-over takes at worst (the client timeouts).
    std::chrono::milliseconds lock_wait{4000};
  };

  /// Starts the host of `identity` for `launch`, after the Qt application
  /// object exists and before its event loop runs. Writes the launch's refusal, if any, as
  /// one line on standard error. When another instance of this user and
  /// session took the launch's link (or, without a link, the request for
  /// its window), returns nothing and the process should exit with 0.
  /// Otherwise returns the host of this new instance, serving later launches
  /// when it can; any failure there leaves an instance that simply runs on
  /// its own. Never both nothing and no instance running.
  [[nodiscard]] static std::unique_ptr<DesktopHost> start(const LaunchRequest& launch, const AppIdentity& identity,
                                                          const Options& options);
  [[nodiscard]] static std::unique_ptr<DesktopHost> start(const LaunchRequest& launch, const AppIdentity& identity) {
    return start(launch, identity, Options{});
  }

  /// A host that starts at `initial_route` and takes no links from other
  /// launches.
  explicit DesktopHost(QString initial_route);
  ~DesktopHost() override;

  [[nodiscard]] QString initial_route() const override;
  [[nodiscard]] async::Stream<QString> pushed_routes() const override;
  void report_location(const QString& location) override;
  void set_title(const QString& title) override;

  /// Called when another launch asks for the window (after the pushed
  /// location, if any, is on its way). The application raises its window.
  void set_activate_handler(std::function<void()> handler);

  /// Whether later launches can reach this instance.
  [[nodiscard]] bool is_serving() const { return server_ != nullptr; }

  /// Shows `window` normally if it is minimised, raises it and asks the
  /// window system to activate it.
  static void bring_to_front(QWindow& window);

 private:
  void serve(std::unique_ptr<InstanceServer> server);

  QString initial_route_;
  std::function<void()> on_activate_;
  async::BroadcastChannel<QString> pushed_;
  std::unique_ptr<InstanceServer> server_;
};

}  // namespace parvola::host
