#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>
#include <memory>

#ifdef _WIN32
class QLocalSocket;
#endif

namespace parvola::host {

/// The instance's side of one accepted local connection (LocalListener
/// hands them out): what it reads from a launch and the one-byte answers it
/// writes back.
///
/// Unix: the accepted non-blocking socket itself, read when a socket
/// notifier says so and written with send(), without Qt Network. Bytes that
/// arrived before the other end hung up are always handed over first: when
/// the hang-up is seen in the same read, is_connected() is false already
/// while bytes_arrived() is emitted, and hung_up() follows. A hang-up is the
/// end of the stream, a reset, or a write that fails; a write that cannot be
/// done at once fails too (a one-byte answer the other end has no room for
/// is a connection that no longer works, not a reason to wait), and no
/// write raises SIGPIPE. Windows: over QLocalSocket (a pipe instance).
///
/// UI thread only; never blocks. The descriptor is closed once, by abort()
/// or the destructor; after abort() nothing is emitted.
class PeerSocket final : public QObject {
  Q_OBJECT

 public:
#ifdef _WIN32
  /// Takes `socket` (connected) and owns it.
  explicit PeerSocket(QLocalSocket* socket, QObject* parent = nullptr);
#else
  /// Takes `descriptor` (a connected, non-blocking stream socket) and owns it.
  explicit PeerSocket(int descriptor, QObject* parent = nullptr);
#endif
  ~PeerSocket() override;
  PeerSocket(const PeerSocket&) = delete;
  PeerSocket& operator=(const PeerSocket&) = delete;

  /// Whether the other end is still there, as far as this end has seen.
  [[nodiscard]] bool is_connected() const;
  /// How many bytes have arrived and not been read yet.
  [[nodiscard]] qint64 bytes_available() const;
  /// The bytes that have arrived and not been read yet. They stay readable
  /// after the hang-up, until abort().
  QByteArray read_all();
  /// Takes in what has arrived by now, without waiting: bytes_arrived() and
  /// hung_up() are emitted from within, as they would be from the event loop.
  void read_waiting();
  /// Writes `byte` at once. False when it cannot be: the connection has
  /// ended, and hung_up() follows from the event loop (unless it was
  /// emitted already).
  bool write_byte(char byte);
  /// Ends the connection and closes the descriptor; emits nothing.
  void abort();

  /// The connection as peer_is_current_user() takes it (the socket, the pipe
  /// handle); -1 after abort().
  [[nodiscard]] qintptr descriptor() const;

 Q_SIGNALS:
  /// New bytes can be read.
  void bytes_arrived();
  /// The other end hung up or the connection broke; emitted once, after
  /// the bytes that came before it.
  void hung_up();

 private:
  struct Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace parvola::host
