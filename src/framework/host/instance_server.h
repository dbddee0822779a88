#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;

namespace parvola::host {

/// The running instance's end of the channel that later launches use to hand
/// over their link (InstanceClient is the other end). Each connection
/// carries one MessageReader message. The instance answers a valid message
/// with kAcknowledgement and a refused link with kRefusal; the launch
/// confirms an acknowledgement with kConfirmation, and only then is the
/// message announced with handed_over(). A message whose launch gave up
/// before confirming (it closed, or the peer timeout passed) is dropped
/// unacted.
///
/// A peer of another user, a garbled or oversized message, or a peer that
/// has not finished within the peer timeout is dropped without an answer;
/// other peers and the window are not affected. At most `max_peers` are
/// served at once: when the table is full, a peer that has been connected
/// for `idle_grace` without sending a whole message makes room (the oldest
/// first); otherwise later connections wait in the queue. Nothing received is logged. Fully
/// asynchronous: it never blocks the UI thread.
class InstanceServer final : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds peer_timeout{2000};  ///< per step of a connection: the message, the confirmation
    int max_peers = 8;                             ///< connections served at once
    /// How long a peer may sit without a whole message before a waiting
    /// connection takes its slot.
    std::chrono::milliseconds idle_grace{250};
  };

  /// The instance's answer when it takes a message.
  static constexpr char kAcknowledgement = 0x06;
  /// The instance's answer when it refuses the link.
  static constexpr char kRefusal = 0x15;
  /// The launch's last byte: it still wants the message acted on.
  static constexpr char kConfirmation = 0x04;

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
  [[nodiscard]] bool is_listening() const;
  /// Connections being served now.
  [[nodiscard]] int peer_count() const { return static_cast<int>(peers_.size()); }

  /// Asked before each acknowledgement: while it says no, a peer with a
  /// whole message is turned away unanswered (it tries again elsewhere).
  void set_gate(std::function<bool()> open) { gate_ = std::move(open); }

 Q_SIGNALS:
  /// A launch confirmed its message: `link` as it sent it (empty when it
  /// asked only for the window) and the location the link gives (empty
  /// then). Bring the window to the front.
  void handed_over(const QByteArray& link, const QString& location);
  /// A peer was dropped; `reason` is one line and quotes nothing received.
  void peer_dropped(const QString& reason);
  /// The last peer being served has finished.
  void idle();

 private:
  class Peer;
  void accept_pending();
  void finished(Peer* peer);

  QString scheme_;
  Options options_;
  std::function<bool()> gate_;
  std::unique_ptr<QLocalServer> server_;
  std::vector<Peer*> peers_;  // children, oldest first
};

}  // namespace parvola::host
