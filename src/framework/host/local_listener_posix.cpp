#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "framework/host/local_listener.h"
#include "framework/host/peer_socket.h"

namespace parvola::host {

namespace {

// Connections accepted in one turn of the event loop: a flood of them is
// taken in pieces, the window's own events in between.
constexpr int kAcceptsPerTurn = 64;
// How long accepting pauses when no descriptor can be had: something else
// in the process may give one back.
constexpr std::chrono::milliseconds kPauseWhenOut{100};

// The soft limit of open files, as high as the hard limit allows, up to
// `most`. Never lowered.
void raise_open_files_limit(rlim_t most) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? most : std::min(limit.rlim_max, most);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Whether a connection waits in the queue of the listening socket `fd`.
bool waiting(int fd) {
  pollfd queue{fd, POLLIN, 0};
  return ::poll(&queue, 1, 0) > 0 && (queue.revents & POLLIN) != 0;
}

QString error_text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

struct LocalListener::Platform {
  int fd = -1;
  QByteArray path;
  std::unique_ptr<QSocketNotifier> notifier;
  QTimer retry;
  QString error;

  // Takes the connections waiting in the queue, a turn's worth.
  void accept_pending(const Accepted& accepted, const MakeRoom& make_room) {
    for (int i = 0; i < kAcceptsPerTurn && fd >= 0; ++i) {
      const int connection = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (connection >= 0) {
        accepted(new PeerSocket(connection));
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
      // EMFILE, ENFILE, ENOBUFS, ENOMEM: a connection being served makes
      // room, or accepting waits for one to close. The queue keeps the
      // connection meanwhile. The kernel says EMFILE before it looks at the
      // queue: only a connection waiting there is worth another's place.
      const bool out_of_descriptors = errno == EMFILE || errno == ENFILE;
      if (out_of_descriptors && !waiting(fd)) return;
      if (out_of_descriptors && make_room()) continue;
      notifier->setEnabled(false);
      retry.start(kPauseWhenOut);
      return;
    }
  }
};

LocalListener::LocalListener(QObject* context, Accepted accepted, MakeRoom make_room)
    : context_(context),
      accepted_(std::move(accepted)),
      make_room_(std::move(make_room)),
      platform_(std::make_unique<Platform>()) {
  platform_->retry.setSingleShot(true);
  QObject::connect(&platform_->retry, &QTimer::timeout, context_, [this] { room_made(); });
}

LocalListener::~LocalListener() { close(); }

bool LocalListener::listen(const QString& name) {
  close();
  Platform& p = *platform_;
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
    p.error = error_text(ENAMETOOLONG);
    return false;
  }
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    p.error = error_text(errno);
    return false;
  }
  const auto bind = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  bool bound = bind();
  if (!bound && errno == EADDRINUSE) {
    ::unlink(path.constData());
    bound = bind();
  }
  // Nobody can connect before listen(): the socket is the user's alone from
  // its first connection on.
  if (!bound || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    p.error = error_text(errno);
    if (bound) ::unlink(path.constData());
    ::close(fd);
    return false;
  }
  raise_open_files_limit(kMostOpenFiles);
  p.fd = fd;
  p.path = path;
  p.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(p.notifier.get(), &QSocketNotifier::activated, context_,
                   [this] { platform_->accept_pending(accepted_, make_room_); });
  return true;
}

void LocalListener::close() {
  Platform& p = *platform_;
  p.retry.stop();
  p.notifier.reset();
  if (p.fd >= 0) {
    ::close(p.fd);
    ::unlink(p.path.constData());
  }
  p.fd = -1;
  p.path.clear();
}

bool LocalListener::is_listening() const { return platform_->fd >= 0; }

QString LocalListener::error_string() const { return platform_->error; }

void LocalListener::room_made() {
  Platform& p = *platform_;
  if (p.notifier && !p.notifier->isEnabled()) {
    p.retry.stop();
    p.notifier->setEnabled(true);
  }
}

}  // namespace parvola::host
