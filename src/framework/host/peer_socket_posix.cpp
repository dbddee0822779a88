#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <utility>

#include "framework/host/peer_socket.h"

namespace parvola::host {

namespace {

// Bytes taken in at one notification: a peer that never stops sending is
// read in pieces, the window's own events in between. Far more than the
// largest message.
constexpr qsizetype kReadPerTurn = 64 * 1024;
constexpr std::size_t kChunk = 4096;

}  // namespace

struct PeerSocket::Platform {
  Platform(PeerSocket& owner, int fd) : owner(owner), fd(fd) {}

  PeerSocket& owner;
  int fd;
  QSocketNotifier* notifier = nullptr;  // a child
  QByteArray buffer;
  bool connected = false;

  // Reads what has arrived, up to kReadPerTurn. False when the stream has
  // ended (a hang-up, or shutdown: for a stream socket POLLHUP comes with
  // the end of the stream) or broken (ECONNRESET: the other end closed with
  // our answer unread); the kernel gives the bytes that came before either
  // first.
  bool pull() {
    char chunk[kChunk];
    qsizetype taken = 0;
    while (taken < kReadPerTurn) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got > 0) {
        buffer.append(chunk, got);
        taken += got;
        continue;
      }
      if (got == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;  // more may be there: the notifier says so again
  }

  // The connection is over: nothing more is read or written. The descriptor
  // stays open (and its number taken) until abort().
  void end() {
    connected = false;
    if (notifier) notifier->setEnabled(false);
  }

  // Tells what a read found: the bytes first, then the hang-up. A slot may
  // abort the socket or delete it.
  void deliver(qsizetype before, bool ended) {
    const QPointer<PeerSocket> alive(&owner);
    if (buffer.size() > before) Q_EMIT owner.bytes_arrived();
    if (ended && alive && fd >= 0) Q_EMIT owner.hung_up();
  }

  void take_in() {
    if (fd < 0 || !connected) return;
    const qsizetype before = buffer.size();
    const bool ended = !pull();
    if (ended) end();
    deliver(before, ended);
  }
};

PeerSocket::PeerSocket(int descriptor, QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>(*this, descriptor)) {
  Platform& p = *platform_;
  if (p.fd < 0) return;
  p.connected = true;
  p.notifier = new QSocketNotifier(p.fd, QSocketNotifier::Read, this);
  connect(p.notifier, &QSocketNotifier::activated, this, [this] { platform_->take_in(); });
}

PeerSocket::~PeerSocket() { abort(); }

bool PeerSocket::is_connected() const { return platform_->connected; }

qint64 PeerSocket::bytes_available() const { return platform_->buffer.size(); }

QByteArray PeerSocket::read_all() { return std::exchange(platform_->buffer, {}); }

void PeerSocket::read_waiting() { platform_->take_in(); }

bool PeerSocket::write_byte(char byte) {
  Platform& p = *platform_;
  if (p.fd < 0 || !p.connected) return false;
  while (true) {
    // MSG_NOSIGNAL: a launch that has gone is a dropped connection, not a
    // signal that ends the instance.
    const ssize_t sent = ::send(p.fd, &byte, 1, MSG_NOSIGNAL);
    if (sent == 1) return true;
    if (sent < 0 && errno == EINTR) continue;
    break;  // EPIPE, ECONNRESET, or EAGAIN: no room even for one byte
  }
  p.end();
  // Reported from the event loop, as every other hang-up: the caller is in
  // the middle of a step. What came before the failure is taken in first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        Platform& q = *platform_;
        if (q.fd < 0) return;
        const qsizetype before = q.buffer.size();
        q.pull();
        q.deliver(before, true);
      },
      Qt::QueuedConnection);
  return false;
}

void PeerSocket::abort() {
  Platform& p = *platform_;
  // The notifier stops first: the event dispatcher must never watch a
  // closed descriptor, or a number another file has taken since. It is
  // deleted with the socket, not here: abort() may be called from a slot of
  // its own signal.
  if (p.notifier) p.notifier->setEnabled(false);
  if (p.fd >= 0) ::close(p.fd);
  p.fd = -1;
  p.connected = false;
  p.buffer.clear();
}

qintptr PeerSocket::descriptor() const { return platform_->fd; }

}  // namespace parvola::host
