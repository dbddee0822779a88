#pragma once

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <cstdint>

namespace parvola::host {

/// The launching side of the channel to the running instance. Blocks until
/// the given deadline at most, so it is for start-up only, before the
/// application runs its event loop (or for an instance that is going away).
///
/// One hand-over: connect, send one MessageReader message, wait for the
/// instance's answer, and confirm an acknowledgement with one byte. The
/// instance acts on the message only once it has the confirmation, so a
/// launch that gave up (its deadline passed, or it was killed) leaves
/// nothing behind.
class InstanceClient {
 public:
  enum class Outcome : std::uint8_t {
    delivered,    ///< the instance acknowledged the message and has the confirmation
    refused,      ///< the instance refused the link
    turned_away,  ///< the instance closed the connection unanswered: busy, or going away; try again
    no_instance,  ///< nothing listens there (or a stale address, or not this user's)
    no_answer,    ///< something listens but did not answer before the deadline
  };

  InstanceClient() = delete;

  /// Hands `payload` (a link in UTF-8, or nothing) to the instance listening
  /// at `server_name`, finishing before `deadline`.
  [[nodiscard]] static Outcome forward(const QString& server_name, QByteArrayView payload, QDeadlineTimer deadline);
};

}  // namespace parvola::host
