#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "framework/async/broadcast_channel.h"
#include "framework/host/activation.h"
#include "framework/host/app_identity.h"
#include "framework/host/host.h"
#include "framework/host/instance_address.h"
#include "framework/host/instance_server.h"
#include "framework/host/launch_request.h"

class QFileSystemWatcher;

namespace parvola::host {

class InstanceClaim;

/// The desktop host: the first location comes from the launch's direct
/// link, and one instance runs per user and desktop session. A later launch
/// hands its link to that instance, which pushes the location and asks for
/// its window to come to the front. The window carries the application's
/// title itself, so the title and the location on show go nowhere else.
/// UI thread only.
///
/// A launch, in start(), goes on until it has handed its link over or has
/// become the instance:
/// - it hands the link to whatever the address leads to; delivered, it is
///   done;
/// - an instance that turns it away (busy, or going away) is asked again
///   after a short pause, and never taken over;
/// - when nothing listens, or the instance has not answered within the
///   patience, it claims the address (InstanceClaim) if the address still
///   leads where it did; if another launch claimed it meanwhile, it hands
///   its link to that one, with fresh patience.
/// So launches racing each other, or a burst while the instance is stopped,
/// end with one instance, which has every link that was acknowledged, in
/// the order it took them.
///
/// An instance that finds its address taken over (it was stopped, or too
/// slow to answer, and a launch took its place) steps aside: it stops
/// listening, hands any link it confirms from then on to the new instance,
/// and quits once its last peer is done (the superseded handler). The new
/// instance holds the newer link, so nothing of this one's is handed over.
class DesktopHost final : public Host {
 public:
  struct Options {
    /// Where the instance listens; the current user's address when empty.
    std::optional<InstanceAddress> address;
    /// How long a launch waits for one instance to answer before it takes
    /// the address over. Longer than an instance takes to start serving on
    /// a loaded machine, and than a full peer table takes to make room.
    std::chrono::milliseconds patience{3000};
    /// How long a launch waits for the lock to claim the address before it
    /// looks again at who holds it.
    std::chrono::milliseconds lock_wait{1000};
    /// After this long with no instance taking the link and no claim made,
    /// the launch runs on its own and says so.
    std::chrono::milliseconds give_up{30000};
    InstanceServer::Options server;
  };

  /// How start() ended.
  struct Started {
    /// This launch's instance; null when another instance of this user and
    /// session took the launch (or refused its link).
    std::unique_ptr<DesktopHost> host;
    /// When `host` is null: 0 when the link (or the request for the window)
    /// was taken, 1 when the running instance refused the link.
    int exit_code = 0;
  };

  /// Starts the host of `identity` for `launch`, after the Qt application
  /// object exists and before its event loop runs. Writes to standard error,
  /// one line each: the launch's refusal, if any, with what happens instead;
  /// a fallback of the address; that one window per session is off, and
  /// why. Otherwise returns the host of this new instance, serving later
  /// launches when it can; any failure there leaves an instance that simply
  /// runs on its own. Never both nothing and no instance running.
  [[nodiscard]] static Started start(const LaunchRequest& launch, const AppIdentity& identity, const Options& options);
  [[nodiscard]] static Started start(const LaunchRequest& launch, const AppIdentity& identity) {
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
  /// location, if any, is on its way), with the launcher's right to
  /// activate it. The application brings its window to the front
  /// (bring_to_front()).
  void set_activate_handler(std::function<void(const Activation&)> handler);
  /// Called once, in a later task, when this instance has stepped aside for
  /// another. Without a handler the Qt application quits.
  void set_superseded_handler(std::function<void()> handler);

  /// Whether later launches can reach this instance.
  [[nodiscard]] bool is_serving() const { return server_ != nullptr && !superseded_; }

 private:
  void serve(std::unique_ptr<InstanceServer> server, std::unique_ptr<InstanceClaim> claim,
             std::chrono::milliseconds patience, std::chrono::milliseconds give_up);
  void take(const QByteArray& link, const QString& location);
  void pass_on(const QByteArray& link) const;
  void check_claim();
  void step_aside();
  void stepped_aside();
  void withdraw();

  QString initial_route_;
  std::function<void(const Activation&)> on_activate_;
  std::function<void()> on_superseded_;
  async::BroadcastChannel<QString> pushed_;
  std::unique_ptr<InstanceServer> server_;
  std::unique_ptr<InstanceClaim> claim_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::chrono::milliseconds patience_{};
  std::chrono::milliseconds give_up_{};
  bool superseded_ = false;
  bool gone_ = false;
};

}  // namespace parvola::host
