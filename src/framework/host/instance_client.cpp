#include "framework/host/instance_client.h"

#include <optional>

#include "framework/host/handover_protocol.h"
#include "framework/host/local_connection.h"
#include "framework/host/peer_identity.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace parvola::host {

namespace {

// Sends `bytes` and reads one byte of answer into `answer` before
// `deadline`; what became of the hand-over when no answer came.
std::optional<InstanceClient::Outcome> exchange(LocalConnection& connection, QByteArrayView bytes,
                                                const QDeadlineTimer& deadline, char& answer) {
  LocalConnection::Io io = connection.write(bytes, deadline);
  if (io == LocalConnection::Io::done) io = connection.read(answer, deadline);
  switch (io) {
    case LocalConnection::Io::done:
      return std::nullopt;
    case LocalConnection::Io::closed:
      return InstanceClient::Outcome::turned_away;
    case LocalConnection::Io::late:
      break;
  }
  return InstanceClient::Outcome::no_answer;
}

}  // namespace

void InstanceClient::allow_set_foreground_window([[maybe_unused]] unsigned long process_id) {
#ifdef Q_OS_WIN
  // Windows lets a process bring a window forward only while it has the
  // user's last input; this launch, just started by the user, passes that
  // right on. It fails harmlessly when this launch has none to give.
  AllowSetForegroundWindow(process_id);
#endif
}

InstanceClient::Outcome InstanceClient::hand_over(const QString& server_name, QByteArrayView message,
                                                  std::chrono::milliseconds patience, QDeadlineTimer until,
                                                  ForegroundGrant grant) {
  using handover::Answer;
  const auto patience_from_now = [&] {
    const QDeadlineTimer patient(patience);
    return until < patient ? until : patient;
  };
  QDeadlineTimer deadline = patience_from_now();

  LocalConnection connection;  // closed on return: after the last answer the launch hangs up first
  switch (connection.open(server_name, deadline)) {
    case LocalConnection::Opened::connected:
      break;
    case LocalConnection::Opened::nobody:
      return Outcome::no_instance;
    case LocalConnection::Opened::late:
      return Outcome::no_answer;
  }
  // A link is only handed to this user's own instance; whatever else
  // listens under the name is replaced.
  if (!peer_is_current_user(connection.descriptor(), PeerRole::server)) return Outcome::no_instance;
  if (const unsigned long instance = connection.server_process_id(); instance != 0) grant(instance);

  char answer = 0;
  if (const std::optional<Outcome> failed = exchange(connection, message, deadline, answer)) return *failed;
  if (answer == static_cast<char>(Answer::refused)) return Outcome::refused;
  if (answer != static_cast<char>(Answer::ready)) return Outcome::no_answer;  // not one of ours
  // Each answer starts the patience again.
  deadline = patience_from_now();
  const QByteArrayView confirm(&handover::kConfirm, 1);
  if (const std::optional<Outcome> failed = exchange(connection, confirm, deadline, answer)) return *failed;
  if (answer == static_cast<char>(Answer::shown)) return Outcome::shown;
  if (answer == static_cast<char>(Answer::outdated)) return Outcome::outdated;
  return Outcome::no_answer;
}

}  // namespace parvola::host
