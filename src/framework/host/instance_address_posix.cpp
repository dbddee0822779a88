#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "framework/host/instance_address.h"

namespace parvola::host {

namespace {

// The directory exists, is a real directory (not a link), belongs to this
// user, and nobody else may enter it.
bool is_private_directory(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::optional<QByteArray> private_directory(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && is_private_directory(runtime)) return runtime;
  const QByteArray fallback = "/tmp/" + name.toUtf8() + '-' + QByteArray::number(static_cast<qulonglong>(::getuid()));
  if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (is_private_directory(fallback)) return fallback;
  return std::nullopt;
}

}  // namespace

std::optional<InstanceAddress> InstanceAddress::for_current_user(const AppIdentity& identity) {
  const std::optional<QByteArray> directory = private_directory(identity.name);
  if (!directory) return std::nullopt;
  // One instance per display: two sessions of one user each get their own.
  const QByteArray session = qgetenv("WAYLAND_DISPLAY") + '|' + qgetenv("DISPLAY");
  const QString tag = session == "|" ? QString() : session_tag(session);
  const QString name = tag.isEmpty() ? identity.name : identity.name + u'-' + tag;
  return in_directory(QString::fromLocal8Bit(*directory), name);
}

}  // namespace parvola::host
