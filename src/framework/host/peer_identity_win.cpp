#include <windows.h>

#include <QByteArray>

#include "framework/host/peer_identity.h"

namespace parvola::host {

namespace {

// The TOKEN_USER of `process` into `buffer`.
bool token_user(HANDLE process, QByteArray& buffer) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(static_cast<qsizetype>(size));
  const bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE;
  CloseHandle(token);
  return ok;
}

}  // namespace

bool peer_is_current_user(qintptr descriptor, PeerRole role) {
  const auto pipe = reinterpret_cast<HANDLE>(descriptor);
  ULONG pid = 0;
  const BOOL found =
      role == PeerRole::client ? GetNamedPipeClientProcessId(pipe, &pid) : GetNamedPipeServerProcessId(pipe, &pid);
  if (!found) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return false;
  QByteArray theirs;
  QByteArray ours;
  const bool same = token_user(process, theirs) && token_user(GetCurrentProcess(), ours) &&
                    EqualSid(reinterpret_cast<TOKEN_USER*>(theirs.data())->User.Sid,
                             reinterpret_cast<TOKEN_USER*>(ours.data())->User.Sid) != FALSE;
  CloseHandle(process);
  return same;
}

}  // namespace parvola::host
