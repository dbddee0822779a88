#include "framework/host/instance_address.h"
#include "framework/host/notices.h"
#include "framework/host/windows_session.h"

namespace parvola::host {

AddressLookup InstanceAddress::for_current_user(const AppIdentity& identity) {
  const WindowsSession session = WindowsSession::of_process();
  if (session.user_sid.isEmpty()) return NoAddress{notice::unknown_user()};
  // The pipe itself is created for the user only.
  return FoundAddress{for_windows_session(identity, session.user_sid, session.session, session.temp_dir), std::nullopt};
}

}  // namespace parvola::host
