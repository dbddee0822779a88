#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <cstdint>

namespace parvola::host {

/// The launching end of a local connection (a Unix socket, a named pipe on
/// Windows), blocking with deadlines, on the system's own calls: it needs no
/// Qt application object, event dispatcher or socket notifier, so a launch
/// can hand over before anything of the GUI exists. Names as QLocalSocket
/// takes them. One thread; closed by its destructor.
class LocalConnection {
 public:
  enum class Opened : std::uint8_t {
    connected,
    nobody,  ///< nothing listens under the name (or it is no socket)
    late,    ///< the deadline passed first (the server's queue is full)
  };
  enum class Io : std::uint8_t {
    done,
    closed,  ///< the other end hung up (or the connection broke)
    late,    ///< the deadline passed first
  };

  LocalConnection() = default;
  ~LocalConnection() { close(); }
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  /// Connects to the server listening at `server_name`.
  [[nodiscard]] Opened open(const QString& server_name, QDeadlineTimer deadline);

  /// The connection, as peer_is_current_user() takes it (a socket, a pipe
  /// handle); -1 when closed.
  [[nodiscard]] qintptr descriptor() const { return descriptor_; }

  /// Windows: the process id of the pipe's server; 0 when unknown, and
  /// elsewhere.
  [[nodiscard]] unsigned long server_process_id() const;

  /// Writes all of `bytes`.
  [[nodiscard]] Io write(QByteArrayView bytes, QDeadlineTimer deadline);

  /// Reads one byte into `byte`.
  [[nodiscard]] Io read(char& byte, QDeadlineTimer deadline);

  void close();

 private:
  qintptr descriptor_ = -1;
};

#ifdef _WIN32
/// The path of the pipe that serves `server_name` (Qt's rule: a bare name
/// lies under \\.\pipe\).
[[nodiscard]] QString windows_pipe_path(const QString& server_name);
#endif

}  // namespace parvola::host
