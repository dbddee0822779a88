#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "framework/host/peer_identity.h"

namespace parvola::host {

// A socket tells the same about both of its ends: the role does not matter.
bool peer_is_current_user(qintptr descriptor, PeerRole /*role*/) {
#if defined(Q_OS_LINUX)
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
#else
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0) return false;
  return uid == ::getuid();
#endif
}

}  // namespace parvola::host
