#include "framework/host/instance_client.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include "framework/host/instance_server.h"
#include "framework/host/message_reader.h"
#include "framework/host/peer_identity.h"

namespace parvola::host {

InstanceClient::Outcome InstanceClient::forward(const QString& server_name, QByteArrayView payload, Timeouts timeouts) {
  const QByteArray message = MessageReader::encode(payload);
  if (message.isEmpty()) return Outcome::no_answer;  // too long to send

  QLocalSocket socket;
  socket.connectToServer(server_name);
  if (!socket.waitForConnected(static_cast<int>(timeouts.connect.count()))) return Outcome::no_instance;
  // A link is only handed to this user's own instance, whoever else managed
  // to listen under the name.
  if (!peer_is_current_user(socket.socketDescriptor(), PeerRole::server)) return Outcome::no_answer;

  const QDeadlineTimer deadline(timeouts.answer);
  socket.write(message);
  // Waiting for the answer also writes the message out: the instance answers
  // only once it has read all of it. (waitForBytesWritten() is no use here:
  // on Windows it fails for a write that completed before it was called.)
  while (socket.bytesAvailable() < 1) {
    if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      return Outcome::no_answer;
    }
  }
  char answer = 0;
  if (socket.read(&answer, 1) != 1 || answer != InstanceServer::kAcknowledgement) return Outcome::no_answer;
  return Outcome::delivered;
}

}  // namespace parvola::host
