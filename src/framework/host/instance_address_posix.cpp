/*
 * Takes the session from the running process and lets address_for_session() choose the place.
 */
#include "framework/host/instance_address.h"
#include "framework/host/unix_session.h"

namespace parvola::host {

AddressLookup InstanceAddress::for_current_user(const AppIdentity& identity) {
  return address_for_session(UnixSession::of_process(), identity);
}

}  // namespace parvola::host
