#include "app/data/services/space_websocket_service.h"

namespace parvola {

SpaceWebSocketService::~SpaceWebSocketService() = default;

}  // namespace parvola
