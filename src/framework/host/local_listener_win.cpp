/*
 * Listens on a named pipe through QLocalServer and hands over connections on its newConnection
 * signal. The handler empties the pending queue in one go, and each socket leaves wrapped in a
 * PeerSocket.
 */
#include <QLocalServer>
#include <QLocalSocket>

#include "framework/host/local_listener.h"
#include "framework/host/peer_socket.h"

namespace parvola::host {

// Each pipe instance is a handle of its own, and Qt's server keeps a few
// waiting: the owner is handed every connection as it comes.
struct LocalListener::Platform {
  QLocalServer server;
};

LocalListener::LocalListener(QObject* context, Accepted accepted, MakeRoom make_room)
    : context_(context),
      accepted_(std::move(accepted)),
      make_room_(std::move(make_room)),
      platform_(std::make_unique<Platform>()) {
  // Set before listen(), because the access rights are fixed when the pipe is created.
  platform_->server.setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(&platform_->server, &QLocalServer::newConnection, context_, [this] {
    while (QLocalSocket* socket = platform_->server.nextPendingConnection()) {
      // The server is the parent of the sockets it returns: without this, destroying the server
      // would delete a connection the owner still holds.
      socket->setParent(nullptr);
      accepted_(new PeerSocket(socket));
    }
  });
}

LocalListener::~LocalListener() { close(); }

bool LocalListener::listen(const QString& name) {
  QLocalServer& server = platform_->server;
  if (server.listen(name)) return true;
  if (server.serverError() != QAbstractSocket::AddressInUseError) return false;
  QLocalServer::removeServer(name);
  return server.listen(name);
}

void LocalListener::close() { platform_->server.close(); }

bool LocalListener::is_listening() const { return platform_->server.isListening(); }

QString LocalListener::error_string() const { return platform_->server.errorString(); }

void LocalListener::room_made() {}

}  // namespace parvola::host
