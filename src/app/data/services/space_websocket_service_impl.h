#pragma once

#include <exception>
#include <memory>

#include "app/data/services/space_websocket_service.h"
#include "framework/async/broadcast_channel.h"

namespace parvola {

/// The space message service over a message channel of its own.
///
/// The service only carries that channel: it has no connection, so messages
/// arrive only when whatever obtains them hands them to add(). The channel is
/// handed over at construction, owned by the service for its whole life,
/// never replaced (nothing outside can reach it but to read) and never
/// closed by it; after the last listener has gone it stays open with no
/// listener. UI thread only.
class SpaceWebSocketServiceImpl final : public SpaceWebSocketService {
 public:
  using Channel = async::BroadcastChannel<std::shared_ptr<const SpaceMessage>>;

  /// Takes ownership of `channel`, a fresh open channel.
  explicit SpaceWebSocketServiceImpl(Channel channel);

  /// The listening side of the channel.
  [[nodiscard]] async::Stream<std::shared_ptr<const SpaceMessage>> messages() const override;

  /// A message that arrived: delivered to the current listeners in a later
  /// task; one that nobody listens to is dropped.
  void add(std::shared_ptr<const SpaceMessage> message) { channel_.add(std::move(message)); }
  /// A failure of the message source: delivered to the listeners like a
  /// message (one without an error callback reports it as uncaught).
  void add_error(std::exception_ptr error) { channel_.add_error(std::move(error)); }

  /// The channel, to look at (its listeners, whether it is open). Read-only:
  /// replacing it would silently drop every listener.
  [[nodiscard]] const Channel& channel() const noexcept { return channel_; }

 private:
  Channel channel_;
};

}  // namespace parvola
