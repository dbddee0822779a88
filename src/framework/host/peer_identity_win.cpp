/*
 * Finds the process holding the other end of the pipe and compares its user's SID with that of
 * this process; a step that fails gives false.
 */
#include <windows.h>

#include "framework/host/peer_identity.h"
#include "framework/host/windows_user.h"

namespace parvola::host {

bool peer_is_current_user(qintptr descriptor, PeerRole role) {
  const auto pipe = reinterpret_cast<HANDLE>(descriptor);
  ULONG pid = 0;
  const BOOL found =
      role == PeerRole::client ? GetNamedPipeClientProcessId(pipe, &pid) : GetNamedPipeServerProcessId(pipe, &pid);
  if (found == FALSE) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  QByteArray theirs = process_user_sid(process);
  CloseHandle(process);
  QByteArray ours = process_user_sid(GetCurrentProcess());
  // An empty array holds no SID and must not reach EqualSid, which needs two valid ones.
  return !theirs.isEmpty() && !ours.isEmpty() && EqualSid(theirs.data(), ours.data()) != FALSE;
}

}  // namespace parvola::host
