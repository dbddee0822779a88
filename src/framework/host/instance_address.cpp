#include "framework/host/instance_address.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first.
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace parvola::host {

namespace {

// A short, file-name-safe digest of what tells one desktop session from
// another.
QString session_tag(const QByteArray& session) {
  if (session.isEmpty()) return {};
  return QString::fromLatin1(QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(16));
}

#ifndef Q_OS_WIN
// The directory exists, is a real directory (not a link), belongs to this
// user, and nobody else may enter it.
bool is_private_directory(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::optional<QByteArray> private_directory() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && is_private_directory(runtime)) return runtime;
  const QByteArray fallback = "/tmp/parvola-" + QByteArray::number(static_cast<qulonglong>(::getuid()));
  if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (is_private_directory(fallback)) return fallback;
  return std::nullopt;
}
#else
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
#endif

}  // namespace

InstanceAddress InstanceAddress::in_directory(const QString& directory, const QString& name) {
  const QDir dir(directory);
  return InstanceAddress{dir.filePath(name + QStringLiteral(".sock")), dir.filePath(name + QStringLiteral(".lock"))};
}

std::optional<InstanceAddress> InstanceAddress::for_current_user() {
#ifdef Q_OS_WIN
  const QString sid = user_sid();
  if (sid.isEmpty()) return std::nullopt;
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const QString tag = session_tag((sid + QLatin1Char('/') + QString::number(session)).toUtf8());
  // %TEMP% is the user's own; the pipe itself is created for the user only.
  const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return InstanceAddress{QStringLiteral("parvola-") + tag,
                         QDir(temp).filePath(QStringLiteral("parvola-") + tag + QStringLiteral(".lock"))};
#else
  const std::optional<QByteArray> directory = private_directory();
  if (!directory) return std::nullopt;
  // One instance per display: two sessions of one user each get their own.
  const QByteArray session = qgetenv("WAYLAND_DISPLAY") + '|' + qgetenv("DISPLAY");
  const QString tag = session == "|" ? QString() : session_tag(session);
  const QString name = tag.isEmpty() ? QStringLiteral("parvola") : QStringLiteral("parvola-") + tag;
  return in_directory(QString::fromLocal8Bit(*directory), name);
#endif
}

}  // namespace parvola::host
