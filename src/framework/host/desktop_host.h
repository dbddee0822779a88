#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "framework/async/broadcast_channel.h"
#include "framework/host/activation.h"
#include "framework/host/app_identity.h"
#include "framework/host/host.h"
#include "framework/host/instance_server.h"
#include "framework/host/launch_request.h"

class QFileSystemWatcher;

namespace parvola::host {

class InstanceClaim;

namespace testing {
struct DesktopHostAccess;
}

/// The desktop host of the running instance: the first location comes from
/// its launch's direct link, and later launches of the same user and
/// session hand theirs over (launch() starts it, handover_protocol.h says
/// how). It pushes each link's location and asks for its window to come to
/// the front. The window carries the application's title itself, so the
/// title and the location on show go nowhere else. UI thread only; it never
/// blocks it.
///
/// The link on show is the one clicked last: a link whose launch started
/// before the launch of the link on show arrived late, and is not shown (its
/// launch hears "outdated").
///
/// Its life (Life): it serves, until its window closes or the application
/// quits (gone: it withdraws from its address at once, and a launch handing
/// over meanwhile hears nothing and asks again, so it starts its own
/// window), or until it finds its address taken over (it was stopped, or too
/// slow to answer, and a launch took its place). Then it steps aside: it
/// stops listening, acts on no link from then on (the launches it is serving
/// hear nothing and ask the new instance), and once its last peer is done it
/// is gone and calls the superseded handler. The new instance holds the
/// newer link, so nothing of this one's is handed over.
class DesktopHost final : public Host {
 public:
  enum class Life : std::uint8_t {
    alone,           ///< runs on its own: takes no links, ever
    serving,         ///< takes the links of later launches
    stepping_aside,  ///< its address was taken over: finishes its peers, acting on none
    gone,            ///< takes no links: its window closed, the application quits, or it stepped aside
  };

  /// A host that starts at `initial_route` and takes no links from other
  /// launches (Life::alone).
  explicit DesktopHost(QString initial_route);
  /// The host of `launch`, serving later launches through `server`, which
  /// listens under `claim`. Needs the Qt application object.
  DesktopHost(const LaunchRequest& launch, const AppIdentity& identity, std::unique_ptr<InstanceServer> server,
              std::unique_ptr<InstanceClaim> claim);
  ~DesktopHost() override;
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  [[nodiscard]] QString initial_route() const override;
  [[nodiscard]] async::Stream<QString> pushed_routes() const override;
  void report_location(const QString& location) override;
  void set_title(const QString& title) override;

  /// Called in a later task when another launch asks for the window (after
  /// the pushed location, if any), with the launcher's right to activate
  /// it; not once the instance takes no links. The application brings its
  /// window to the front (bring_to_front()).
  void set_activate_handler(std::function<void(const Activation&)> handler);
  /// Called once, in a later task, when this instance has stepped aside for
  /// another. Without a handler the Qt application quits.
  void set_superseded_handler(std::function<void()> handler);

 private:
  friend struct testing::DesktopHostAccess;

  // The link on show, by its launch.
  struct Shown {
    qint64 launched_at = 0;
    QByteArray link;
  };

  [[nodiscard]] bool takes_links();
  InstanceServer::Taken take(const InstanceServer::Handover& handover);
  void activate_later(const Activation& activation);
  void step_aside();
  void stepped_aside();
  void end();

  QString initial_route_;
  AppIdentity identity_;
  Life life_ = Life::alone;
  std::optional<Shown> newest_;
  std::function<void(const Activation&)> on_activate_;
  std::function<void()> on_superseded_;
  async::BroadcastChannel<QString> pushed_;
  std::unique_ptr<InstanceServer> server_;
  std::unique_ptr<InstanceClaim> claim_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
};

}  // namespace parvola::host
