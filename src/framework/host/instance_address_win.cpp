#include <windows.h>

#include "framework/host/instance_address.h"
// windows.h first.
#include <sddl.h>

#include <QStandardPaths>

namespace parvola::host {

namespace {

// The user's SID as text, or empty.
QString user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  QString sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  QByteArray buffer(static_cast<qsizetype>(size), '\0');
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(user->User.Sid, &text)) {
      sid = QString::fromWCharArray(text);
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

AddressLookup InstanceAddress::for_current_user(const AppIdentity& identity) {
  const QString sid = user_sid();
  if (sid.isEmpty()) return NoAddress{QStringLiteral("the user's security identifier is unknown")};
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  // %TEMP% is the user's own; the pipe itself is created for the user only.
  return FoundAddress{
      for_windows_session(identity, sid, session, QStandardPaths::writableLocation(QStandardPaths::TempLocation)),
      std::nullopt};
}

}  // namespace parvola::host
