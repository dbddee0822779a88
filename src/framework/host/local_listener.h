#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace parvola::host {

class PeerSocket;

/// The listening end of local connections (a Unix socket, a named pipe on
/// Windows), for this user only: hands every connection it accepts to its
/// owner at once, so that nothing waits in a queue behind connections being
/// served.
///
/// Unix: it takes the whole queue of waiting connections as it arrives (a
/// few dozen per turn of the event loop, so that the window stays live), and
/// raises the process's soft limit of open files (to the hard limit, at most
/// kMostOpenFiles) when it starts listening. When no descriptor is left for
/// the next connection it asks its owner to close one (make_room) and goes
/// on; when the owner has none to give up, it waits until one closes
/// (room_made()) or a moment has passed. Qt's own server closes itself for
/// good when it runs out of descriptors. Windows: over QLocalServer.
///
/// UI thread only; never blocks.
class LocalListener {
 public:
  /// Gets each accepted connection, connected, and owns it from then on.
  using Accepted = std::function<void(PeerSocket*)>;
  /// Asked when the process has no descriptor left for the next connection:
  /// closes a connection being served and returns true, or returns false
  /// when it has none to give up.
  using MakeRoom = std::function<bool()>;

  /// The most open files the limit is raised to (Unix). More would only hold
  /// more idle connections, at some kilobytes each.
  static constexpr int kMostOpenFiles = 16384;

  /// A listener whose timers and notifiers live with `context`.
  LocalListener(QObject* context, Accepted accepted, MakeRoom make_room);
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  /// Listens at `name` (a socket path, or a pipe name). Whatever is left
  /// under the name (a socket whose server is gone) is replaced: the caller
  /// makes sure that no live server answers there first.
  [[nodiscard]] bool listen(const QString& name);
  /// Stops listening and removes the socket file; connections accepted
  /// already stay with the owner.
  void close();
  [[nodiscard]] bool is_listening() const;
  /// Why listen() failed; one line.
  [[nodiscard]] QString error_string() const;

  /// A connection has closed: one that waited for a descriptor may now be
  /// accepted.
  void room_made();

 private:
  struct Platform;
  QObject* context_;
  Accepted accepted_;
  MakeRoom make_room_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace parvola::host
