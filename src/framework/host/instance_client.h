#pragma once

#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <cstdint>

namespace parvola::host {

/// The launching side of the channel to the running instance. Blocks for at
/// most the given timeouts, so it is for start-up only, before the
/// application runs its event loop.
class InstanceClient {
 public:
  enum class Outcome : std::uint8_t {
    delivered,    // the running instance took the message and answered
    no_instance,  // nothing listens there (or a stale address)
    no_answer,    // a peer connected but did not take the message in time
  };

  struct Timeouts {
    std::chrono::milliseconds connect{500};
    std::chrono::milliseconds answer{1500};  // writing and the acknowledgement
  };

  InstanceClient() = delete;

  /// Hands `payload` (a link in UTF-8, or nothing) to the instance listening
  /// at `server_name` and waits for its acknowledgement.
  [[nodiscard]] static Outcome forward(const QString& server_name, QByteArrayView payload, Timeouts timeouts);
  [[nodiscard]] static Outcome forward(const QString& server_name, QByteArrayView payload) {
    return forward(server_name, payload, Timeouts{});
  }
};

}  // namespace parvola::host
