/*
 * Reads a process's user SID as raw bytes and turns such bytes into text; the empty bytes of a
 * failed read give empty text.
 */
#include "framework/host/windows_user.h"

#include <windows.h>
// windows.h first.
#include <sddl.h>

namespace parvola::host {

QByteArray process_user_sid(void* process) {
  HANDLE token = nullptr;
  if (OpenProcessToken(static_cast<HANDLE>(process), TOKEN_QUERY, &token) == FALSE) return {};
  DWORD size = 0;
  // Called without a buffer, this fails as expected but stores the needed byte count in size.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  QByteArray buffer(static_cast<qsizetype>(size), '\0');
  QByteArray sid;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE) {
    // User.Sid points into buffer, so the SID's bytes are copied out before buffer goes.
    const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.constData())->User.Sid;
    if (IsValidSid(user) != FALSE) sid = QByteArray(static_cast<const char*>(user), GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

QString sid_text(const QByteArray& sid) {
  // Windows wants a writable SID, though it only reads it.
  QByteArray copy = sid;
  if (copy.isEmpty() || IsValidSid(copy.data()) == FALSE) return {};
  LPWSTR text = nullptr;
  if (ConvertSidToStringSidW(copy.data(), &text) == FALSE) return {};
  QString result = QString::fromWCharArray(text);
  // The conversion allocated text, and the caller must release it with LocalFree().
  LocalFree(text);
  return result;
}

}  // namespace parvola::host
