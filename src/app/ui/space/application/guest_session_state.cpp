/*
 * Creates the two field-constant states on first call and keeps them for the process, so repeated
 * resets and joins allocate nothing new.
 */
#include "app/ui/space/application/guest_session_state.h"

namespace parvola {

const std::shared_ptr<const GuestSessionNotJoined>& GuestSessionNotJoined::empty() {
  static const auto instance = std::make_shared<const GuestSessionNotJoined>(QString());
  return instance;
}

const std::shared_ptr<const GuestSessionJoining>& GuestSessionJoining::instance() {
  static const auto instance = std::make_shared<const GuestSessionJoining>();
  return instance;
}

}  // namespace parvola
