#include <windows.h>

#include "framework/host/instance_claim.h"
#include "framework/host/instance_server.h"
#include "framework/host/local_connection.h"
#include "framework/host/notices.h"

namespace parvola::host {

// A pipe name is free again once its last server handle is closed, so the
// server listens on the name itself. Windows lets a second server create
// instances of a name that another serves: what keeps launches that race
// to one instance is that a claim, under the lock, finds the name served
// already (published() then differs from what the launch saw) and hands
// over instead.

// The name when a server offers it (a pipe instance free, or every one
// busy), else nothing. WaitNamedPipe connects to nothing.
QString InstanceClaim::published(const InstanceAddress& address) {
  const QString path = windows_pipe_path(address.server_name);
  if (WaitNamedPipeW(reinterpret_cast<const wchar_t*>(path.utf16()), 1) != FALSE) return address.server_name;
  return GetLastError() == ERROR_FILE_NOT_FOUND ? QString() : address.server_name;
}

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
