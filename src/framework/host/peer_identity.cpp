/*
 * Tells whether the process at the other end runs as the current user, by one of four bodies
 * chosen at compile time. Unix systems compare user numbers, Windows compares the SIDs in the two
 * process tokens, and a failed query gives false. The header must come before the conditions
 * below, as it brings in the Q_OS macros they test.
 */
#include "framework/host/peer_identity.h"

#if defined(Q_OS_WIN)
#include <windows.h>

#include <QByteArray>
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace parvola::host {

#if defined(Q_OS_WIN)
namespace {

// The TOKEN_USER of `process` into `buffer`.
bool token_user(HANDLE process, QByteArray& buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // This call is expected to fail: it is made for the needed size, which stays 0 if even that
  // cannot be told.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(static_cast<qsizetype>(size));
  const bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE;
  CloseHandle(token);
  return ok;
}

}  // namespace
#endif

bool peer_is_current_user([[maybe_unused]] qintptr descriptor, [[maybe_unused]] PeerRole role) {
#if defined(Q_OS_LINUX)
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
#elif defined(Q_OS_UNIX)
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0) return false;
  return uid == ::getuid();
#elif defined(Q_OS_WIN)
  const auto pipe = reinterpret_cast<HANDLE>(descriptor);
  ULONG pid = 0;
  // The role names the other end; asking for the opposite one would return the id of this
  // process's own side.
  const BOOL found =
      role == PeerRole::client ? GetNamedPipeClientProcessId(pipe, &pid) : GetNamedPipeServerProcessId(pipe, &pid);
  if (!found) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  QByteArray theirs;
  QByteArray ours;
  // Each Sid points into its own buffer, so both arrays must outlive the comparison.
  const bool same = token_user(process, theirs) && token_user(GetCurrentProcess(), ours) &&
                    EqualSid(reinterpret_cast<TOKEN_USER*>(theirs.data())->User.Sid,
                             reinterpret_cast<TOKEN_USER*>(ours.data())->User.Sid) != FALSE;
  CloseHandle(process);
  return same;
#else
  return false;
#endif
}

}  // namespace parvola::host
