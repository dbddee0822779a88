#include "framework/host/instance_claim.h"
#include "framework/host/instance_server.h"
#include "framework/host/notices.h"

namespace parvola::host {

// A pipe name is free again once its last server handle is closed, so the
// server listens on the name itself.

QString InstanceClaim::published(const InstanceAddress& /*address*/) { return {}; }

InstanceClaim::Result InstanceClaim::publish(const InstanceAddress& address, const QString& /*expected*/,
                                             InstanceServer& server) {
  if (!server.listen(address.server_name)) {
    return Failed{notice::cannot_listen(address.server_name, server.error_string())};
  }
  return std::unique_ptr<InstanceClaim>(new InstanceClaim(address, address.server_name));
}

bool InstanceClaim::forsake(const InstanceAddress& /*address*/, const QString& /*expected*/) { return false; }

bool InstanceClaim::is_current() const { return true; }

void InstanceClaim::unpublish() const {}

QString InstanceClaim::directory() const { return {}; }

}  // namespace parvola::host
