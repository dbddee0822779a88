#include "framework/host/instance_client.h"

#include <QLocalSocket>

#include "framework/host/instance_server.h"
#include "framework/host/message_reader.h"
#include "framework/host/peer_identity.h"

namespace parvola::host {

namespace {

int remaining_ms(const QDeadlineTimer& deadline) {
  return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

}  // namespace

InstanceClient::Outcome InstanceClient::forward(const QString& server_name, QByteArrayView payload,
                                                QDeadlineTimer deadline) {
  const QByteArray message = MessageReader::encode(payload);
  if (message.isEmpty()) return Outcome::refused;  // too long to send

  QLocalSocket socket;
  socket.connectToServer(server_name);
  if (!socket.waitForConnected(remaining_ms(deadline))) {
    // Still connecting at the deadline: the instance's queue is full and it
    // does not take connections off it.
    if (socket.state() == QLocalSocket::ConnectingState) return Outcome::no_answer;
    return socket.error() == QLocalSocket::SocketTimeoutError ? Outcome::no_answer : Outcome::no_instance;
  }
  // A link is only handed to this user's own instance; whatever else
  // listens under the name is replaced.
  if (!peer_is_current_user(socket.socketDescriptor(), PeerRole::server)) return Outcome::no_instance;

  const auto closed_or_late = [&] {
    return socket.state() == QLocalSocket::ConnectedState ? Outcome::no_answer : Outcome::turned_away;
  };
  socket.write(message);
  // Waiting for the answer also writes the message out: the instance answers
  // only once it has read all of it. (waitForBytesWritten() is no use here:
  // on Windows it fails for a write that completed before it was called.)
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(remaining_ms(deadline))) return closed_or_late();
  }
  char answer = 0;
  if (socket.read(&answer, 1) != 1) return closed_or_late();
  if (answer == InstanceServer::kRefusal) return Outcome::refused;
  if (answer != InstanceServer::kAcknowledgement) return Outcome::no_answer;

  // The acknowledgement came in time: confirm. The byte goes into the
  // socket's buffer at once; an instance that has gone by then (it gave up
  // waiting, and the write fails and aborts the socket) has taken nothing,
  // and this launch tries again.
  socket.write(&InstanceServer::kConfirmation, 1);
  if (!socket.flush() && (socket.bytesToWrite() > 0 || socket.state() != QLocalSocket::ConnectedState)) {
    return Outcome::turned_away;
  }
  // Closing sends what is still buffered first (a named pipe may still hold
  // the byte here); the socket must not be dropped before it has gone.
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(remaining_ms(deadline));
  return Outcome::delivered;
}

}  // namespace parvola::host
