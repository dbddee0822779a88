#pragma once

#include <memory>

#include "app/data/services/space_websocket_service.h"
#include "framework/async/broadcast_channel.h"

namespace parvola {

/// The space message service over a message channel of its own.
///
/// The service only carries that channel: it has no connection, so messages
/// arrive only when whatever obtains them adds them to channel(). The
/// channel is handed over at construction, owned by the service for its
/// whole life and never closed by it; after the last listener has gone it
/// stays open with no listener. UI thread only.
class SpaceWebSocketServiceImpl final : public SpaceWebSocketService {
 public:
  using Channel = async::BroadcastChannel<std::shared_ptr<const SpaceMessage>>;

  /// Takes ownership of `channel`, a fresh open channel.
  explicit SpaceWebSocketServiceImpl(Channel channel);

  /// The listening side of the channel.
  [[nodiscard]] async::Stream<std::shared_ptr<const SpaceMessage>> messages() const override;

  /// The channel that messages are added to. Adding to it delivers to the
  /// current listeners in a later task; a message nobody listens to is
  /// dropped.
  [[nodiscard]] Channel& channel() noexcept { return channel_; }
  [[nodiscard]] const Channel& channel() const noexcept { return channel_; }

 private:
  Channel channel_;
};

}  // namespace parvola
