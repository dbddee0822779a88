#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/host/handover_protocol.h"
#include "framework/host/local_listener.h"

namespace parvola::host {

/// The running instance's end of the hand-over protocol (handover_protocol.h;
/// InstanceClient is the other end). Each connection carries one message.
/// A good message is answered "ready", a refused link "refused"; once the
/// launch confirms, the taker acts on it and its verdict is the launch's
/// last answer ("shown", "outdated"), or the launch is hung up on unanswered
/// when the taker declines. A message whose launch gave up before confirming
/// (it hung up, or the peer timeout passed) is dropped unacted.
///
/// A peer of another user, a garbled or oversized message, a launch time
/// ahead of this machine's clock, or a peer that has not finished a step
/// within the peer timeout is dropped without an answer; other peers and the
/// window are not affected. Every connection is served as soon as it comes,
/// however many others are connected (LocalListener): a launch never waits
/// behind peers that send nothing, or never confirm. Only when the process
/// runs out of descriptors is one dropped to make room for the next: the
/// oldest that has sent no whole message, else the oldest that has not
/// confirmed, else the oldest waiting for the launch to hang up (nothing is
/// acted on for any of them, and a launch among them asks again). Nothing
/// received is logged. Fully asynchronous: it never blocks the UI thread.
class InstanceServer final : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds peer_timeout{2000};  ///< per step of a connection
  };

  /// A confirmed message, and the location its link gives (empty when it
  /// asks only for the window).
  struct Handover {
    handover::Message message;
    QString location;
  };

  /// What the taker made of a confirmed message.
  enum class Taken : std::uint8_t {
    shown,     ///< acted on; answered "shown"
    outdated,  ///< a link clicked later is on show; answered "outdated"
    declined,  ///< this instance takes no links now: hung up on unanswered
  };

  /// A server for links of `scheme` (lowercase).
  InstanceServer(QString scheme, Options options, QObject* parent = nullptr);
  explicit InstanceServer(QString scheme, QObject* parent = nullptr)
      : InstanceServer(std::move(scheme), Options{}, parent) {}
  ~InstanceServer() override;

  /// Listens at `name` (a socket path or a pipe name), for this user only.
  /// An address left behind by an instance that is gone is taken over; the
  /// caller makes sure no live instance answers there first.
  [[nodiscard]] bool listen(const QString& name);
  /// Stops listening; the peers being served finish.
  void close();
  [[nodiscard]] QString error_string() const;
  /// Connections being served now.
  [[nodiscard]] int peer_count() const { return static_cast<int>(peers_.size()); }

  /// Asked before each "ready": while it says no, a peer with a whole
  /// message is hung up on unanswered (it asks again elsewhere).
  void set_gate(std::function<bool()> open) { gate_ = std::move(open); }
  /// Acts on each confirmed message and gives the launch's last answer.
  /// Without a taker every message is declined. It must not destroy the
  /// server.
  void set_taker(std::function<Taken(const Handover&)> taker) { taker_ = std::move(taker); }

 Q_SIGNALS:
  /// A peer was dropped, or its link refused; `reason` is one line and
  /// quotes nothing received.
  void peer_dropped(const QString& reason);
  /// The last peer being served has finished.
  void idle();

 private:
  class Peer;
  void accepted(PeerSocket* socket);
  bool make_room();
  void finished(Peer* peer);

  QString scheme_;
  Options options_;
  std::function<bool()> gate_;
  std::function<Taken(const Handover&)> taker_;
  std::unique_ptr<LocalListener> listener_;
  std::vector<Peer*> peers_;  // children, oldest first
};

}  // namespace parvola::host
