#include "app/data/services/space_websocket_service_impl.h"

#include <utility>

namespace parvola {

SpaceWebSocketServiceImpl::SpaceWebSocketServiceImpl(Channel channel) : channel_(std::move(channel)) {}

async::Stream<std::shared_ptr<const SpaceMessage>> SpaceWebSocketServiceImpl::messages() const {
  return channel_.stream();
}

}  // namespace parvola
