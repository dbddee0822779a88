#include <QLocalSocket>
#include <utility>

#include "framework/host/peer_socket.h"

namespace parvola::host {

// A pipe instance, through Qt's own local socket (which reads and writes
// the pipe with overlapped I/O).
struct PeerSocket::Platform {
  explicit Platform(QLocalSocket* socket) : socket(socket) {}

  QLocalSocket* socket;  // a child
  bool aborted = false;
};

PeerSocket::PeerSocket(QLocalSocket* socket, QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>(socket)) {
  socket->setParent(this);
  connect(socket, &QLocalSocket::readyRead, this, &PeerSocket::bytes_arrived);
  connect(socket, &QLocalSocket::disconnected, this, &PeerSocket::hung_up);
}

PeerSocket::~PeerSocket() { abort(); }

bool PeerSocket::is_connected() const {
  return !platform_->aborted && platform_->socket->state() == QLocalSocket::ConnectedState;
}

qint64 PeerSocket::bytes_available() const { return platform_->aborted ? 0 : platform_->socket->bytesAvailable(); }

QByteArray PeerSocket::read_all() { return platform_->aborted ? QByteArray() : platform_->socket->readAll(); }

void PeerSocket::read_waiting() {
  if (!platform_->aborted) platform_->socket->waitForReadyRead(0);
}

bool PeerSocket::write_byte(char byte) {
  if (!is_connected()) return false;
  QLocalSocket& socket = *platform_->socket;
  const bool written = socket.write(&byte, 1) == 1;
  socket.flush();
  return written;
}

// The socket itself is deleted with this object, not here: abort() may be
// called from a slot of one of its signals.
void PeerSocket::abort() {
  Platform& p = *platform_;
  if (std::exchange(p.aborted, true)) return;
  disconnect(p.socket, nullptr, this, nullptr);
  p.socket->abort();
}

qintptr PeerSocket::descriptor() const { return platform_->aborted ? -1 : platform_->socket->socketDescriptor(); }

}  // namespace parvola::host
