#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <utility>

class QLocalServer;

namespace parvola::host {

/// The running instance's end of the channel that later launches use to hand
/// over their link. Each connection carries one MessageReader message; a
/// valid link is announced with link_received(), and every accepted message
/// (a link, or an empty one from a launch without a link) asks for the
/// window with activation_requested(). The launch gets one acknowledgement
/// byte back so that it knows it may exit.
///
/// A peer of another user, a garbled or oversized message, a refused link,
/// or a peer that has not finished within the peer timeout is dropped
/// without an answer; other peers and the window are not affected. Nothing
/// received is logged. Fully asynchronous: it never blocks the UI thread.
class InstanceServer final : public QObject {
  Q_OBJECT

 public:
  struct Options {
    std::chrono::milliseconds peer_timeout{2000};  // per connection, from accept
    int max_peers = 8;                             // connections served at once
  };

  /// The byte a launch gets back once its message was taken.
  static constexpr char kAcknowledgement = 0x06;

  /// A server for links of `scheme` (lowercase).
  InstanceServer(QString scheme, Options options, QObject* parent = nullptr);
  explicit InstanceServer(QString scheme, QObject* parent = nullptr)
      : InstanceServer(std::move(scheme), Options{}, parent) {}
  ~InstanceServer() override;

  /// Listens at `name` (a socket path or a pipe name), for this user only.
  /// An address left behind by an instance that is gone is taken over; the
  /// caller makes sure no live instance answers there first.
  [[nodiscard]] bool listen(const QString& name);
  [[nodiscard]] QString error_string() const;
  [[nodiscard]] bool is_listening() const;
  /// Connections being served now.
  [[nodiscard]] int peer_count() const { return peers_; }

 Q_SIGNALS:
  /// A peer handed over a link that location_from_link() took.
  void link_received(const QString& location);
  /// A peer's message was taken: bring the window to the front.
  void activation_requested();
  /// A peer was dropped; `reason` is one line and quotes nothing received.
  void peer_dropped(const QString& reason);

 private:
  class Peer;
  void accept_pending();

  QString scheme_;
  Options options_;
  std::unique_ptr<QLocalServer> server_;
  int peers_ = 0;
};

}  // namespace parvola::host
