#include "framework/host/instance_server.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <utility>
#include <variant>

#include "framework/host/direct_link.h"
#include "framework/host/message_reader.h"
#include "framework/host/peer_identity.h"

namespace parvola::host {

// One connection: reads its message, answers, and deletes itself.
class InstanceServer::Peer final : public QObject {
 public:
  Peer(InstanceServer& server, QLocalSocket* socket) : QObject(&server), server_(server), socket_(socket) {
    socket_->setParent(this);
    ++server_.peers_;
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (!answered_) {
        drop(QStringLiteral("the peer was too slow"));
        return;
      }
      socket_->abort();  // answered, but the peer never hung up
      finish();
    });
    connect(socket_, &QLocalSocket::readyRead, this, &Peer::read);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
      if (!answered_) drop(QStringLiteral("the peer left before the end of its message"));
      finish();
    });
    timer_.start(server_.options_.peer_timeout);
    read();  // bytes may have arrived with the connection
  }

  ~Peer() override { --server_.peers_; }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

 private:
  void read() {
    if (done_ || answered_) return;
    const QByteArray bytes = socket_->readAll();
    switch (reader_.feed(bytes)) {
      case MessageReader::Status::incomplete:
        return;
      case MessageReader::Status::invalid:
        drop(reader_.error());
        return;
      case MessageReader::Status::complete:
        take(reader_.payload());
        return;
    }
  }

  void take(const QByteArray& payload) {
    std::optional<QString> location;
    if (!payload.isEmpty()) {
      const LinkResult result = location_from_link(payload, server_.scheme_);
      if (const auto* refusal = std::get_if<LinkRefusal>(&result)) {
        drop(refusal->reason);
        return;
      }
      location = std::get<QString>(result);
    }
    answered_ = true;
    timer_.start(server_.options_.peer_timeout);
    socket_->write(&kAcknowledgement, 1);
    socket_->disconnectFromServer();  // flushes the answer first
    // Signals last. A receiver must not destroy the server from inside them.
    InstanceServer& server = server_;
    if (location) Q_EMIT server.link_received(*location);
    Q_EMIT server.activation_requested();
  }

  void drop(const QString& reason) {
    if (done_) return;
    timer_.stop();
    answered_ = true;
    socket_->abort();
    Q_EMIT server_.peer_dropped(reason);
    finish();
  }

  void finish() {
    if (done_) return;
    done_ = true;
    deleteLater();
  }

  InstanceServer& server_;
  QLocalSocket* socket_;
  MessageReader reader_;
  QTimer timer_;
  bool answered_ = false;  // acknowledged or dropped
  bool done_ = false;
};

InstanceServer::InstanceServer(QString scheme, Options options, QObject* parent)
    : QObject(parent), scheme_(std::move(scheme)), options_(options), server_(std::make_unique<QLocalServer>()) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::accept_pending);
}

InstanceServer::~InstanceServer() {
  // Peers are children and go first; they must not outlive the count.
  const auto children = findChildren<Peer*>(Qt::FindDirectChildrenOnly);
  for (Peer* peer : children) delete peer;
  server_->close();
}

bool InstanceServer::listen(const QString& name) {
  if (server_->listen(name)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

QString InstanceServer::error_string() const { return server_->errorString(); }

bool InstanceServer::is_listening() const { return server_->isListening(); }

void InstanceServer::accept_pending() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (peers_ >= options_.max_peers) {
      socket->abort();
      socket->deleteLater();
      Q_EMIT peer_dropped(QStringLiteral("too many peers at once"));
      continue;
    }
    if (!peer_is_current_user(socket->socketDescriptor(), PeerRole::client)) {
      socket->abort();
      socket->deleteLater();
      Q_EMIT peer_dropped(QStringLiteral("the peer runs as another user"));
      continue;
    }
    new Peer(*this, socket);
  }
}

}  // namespace parvola::host
