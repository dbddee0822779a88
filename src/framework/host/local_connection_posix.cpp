#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/host/local_connection.h"

namespace parvola::host {

namespace {

// What is left of `deadline`, in whole milliseconds, at least 1 while any
// is left, so that no wait turns into one without end.
int remaining_ms(const QDeadlineTimer& deadline) {
  const qint64 left = deadline.remainingTimeNSecs();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<qint64>((left + 999'999) / 1'000'000, 24 * 3600 * 1000));
}

enum class Ready : std::uint8_t { yes, late };

// Waits for `events` on `fd` until the deadline.
Ready wait_for(int fd, short events, const QDeadlineTimer& deadline) {
  while (true) {
    const int left = remaining_ms(deadline);
    if (left == 0) return Ready::late;
    pollfd waiting{fd, events, 0};
    const int ready = ::poll(&waiting, 1, left);
    if (ready > 0) return Ready::yes;  // the call that follows tells an error or a hang-up
    if (ready < 0 && errno != EINTR) return Ready::yes;
  }
}

}  // namespace

LocalConnection::Opened LocalConnection::open(const QString& server_name, QDeadlineTimer deadline) {
  close();
  const QByteArray path = QFile::encodeName(server_name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return Opened::nobody;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Opened::nobody;
  descriptor_ = fd;
  // A connect to a server whose queue is full waits for room, up to the
  // send timeout (none would mean for ever).
  while (true) {
    const int left = remaining_ms(deadline);
    if (left == 0) return Opened::late;
    const timeval timeout{left / 1000, (left % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == ETIMEDOUT || errno == EINPROGRESS) return Opened::late;
    close();
    return Opened::nobody;  // ENOENT, ECONNREFUSED (a socket left behind), ENOTSOCK, EACCES, ...
  }
  // From here on every wait is a poll() with the deadline.
  const timeval none{};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return Opened::connected;
}

unsigned long LocalConnection::server_process_id() const { return 0; }

LocalConnection::Io LocalConnection::write(QByteArrayView bytes, QDeadlineTimer deadline) {
  const int fd = static_cast<int>(descriptor_);
  if (fd < 0) return Io::closed;
  while (!bytes.isEmpty()) {
    // No SIGPIPE: a server that has gone is an answer, not a reason to die.
    const ssize_t sent = ::send(fd, bytes.data(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes = bytes.sliced(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_for(fd, POLLOUT, deadline) == Ready::late) return Io::late;
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return Io::closed;  // EPIPE, ECONNRESET
    }
  }
  return Io::done;
}

LocalConnection::Io LocalConnection::read(char& byte, QDeadlineTimer deadline) {
  const int fd = static_cast<int>(descriptor_);
  if (fd < 0) return Io::closed;
  while (true) {
    const ssize_t got = ::recv(fd, &byte, 1, 0);
    if (got == 1) return Io::done;
    if (got == 0) return Io::closed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Io::closed;  // ECONNRESET
    if (wait_for(fd, POLLIN, deadline) == Ready::late) return Io::late;
  }
}

void LocalConnection::close() {
  if (descriptor_ >= 0) ::close(static_cast<int>(descriptor_));
  descriptor_ = -1;
}

}  // namespace parvola::host
