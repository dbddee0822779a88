#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "framework/host/instance_address.h"
#include "framework/host/unix_session.h"

namespace parvola::host {

namespace {

// The longest file name an instance uses beside its address's name: its own
// socket, "<name>.<16 hex digits>.sock" (see InstanceClaim).
constexpr qsizetype kOwnSocketSuffix = 1 + 16 + 5;

enum class Place : std::uint8_t { usable, taken, missing };

// The directory exists, is a real directory (not a link), belongs to this
// user, and nobody else may enter it.
Place check_private_directory(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return Place::missing;
  const bool usable = S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
  return usable ? Place::usable : Place::taken;
}

// Makes `path` a 0700 directory when nothing is there, then checks it.
Place make_private_directory(const QByteArray& path) {
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return Place::missing;
  return check_private_directory(path);
}

// Whether the sockets of `name` in `directory` fit a socket address.
bool fits(const QByteArray& directory, const QString& name) {
  const qsizetype longest = directory.size() + 1 + QFile::encodeName(name).size() + kOwnSocketSuffix;
  return longest < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path));
}

InstanceAddress address_in(const QByteArray& directory, const QString& name) {
  return InstanceAddress::in_directory(QFile::decodeName(directory), name);
}

}  // namespace

QByteArray UnixSession::display_key(QByteArrayView wayland_display, QByteArrayView x_display) {
  if (!wayland_display.isEmpty()) {
    // A name relative to the runtime directory, or a path: the name tells.
    const qsizetype slash = wayland_display.lastIndexOf('/');
    return "wayland:" + wayland_display.sliced(slash + 1).toByteArray();
  }
  if (x_display.isEmpty()) return {};
  // [protocol/][host]:display[.screen]
  const QByteArray raw = x_display.toByteArray();
  const qsizetype colon = x_display.lastIndexOf(':');
  if (colon < 0) return raw;
  QByteArrayView host = x_display.first(colon);
  QByteArrayView number = x_display.sliced(colon + 1);
  const qsizetype dot = number.indexOf('.');
  const QByteArrayView screen = dot < 0 ? QByteArrayView() : number.sliced(dot + 1);
  if (dot >= 0) number = number.first(dot);
  const auto all_digits = [](QByteArrayView digits) {
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(number) || (dot >= 0 && !all_digits(screen))) return raw;

  QByteArray protocol;
  if (const qsizetype slash = host.indexOf('/'); slash >= 0) {
    protocol = host.first(slash).toByteArray().toLower();
    host = host.sliced(slash + 1);
  }
  QByteArray host_name = host.toByteArray().toLower();
  // "unix:1", "unix/:1" and "local/:1" are the local display ":1".
  if (host_name == "unix" || protocol == "unix" || protocol == "local") host_name.clear();
  while (number.size() > 1 && number.front() == '0') number = number.sliced(1);
  return host_name + ':' + number.toByteArray();
}

UnixSession UnixSession::of_process() {
  UnixSession session;
  session.uid = ::getuid();
  session.runtime_dir = qgetenv("XDG_RUNTIME_DIR");
  if (session.runtime_dir.isEmpty()) session.runtime_dir = "/run/user/" + QByteArray::number(session.uid);
  session.temp_dir = qgetenv("TMPDIR");
  if (!session.temp_dir.startsWith('/')) session.temp_dir = "/tmp";
  session.cache_dir = qgetenv("XDG_CACHE_HOME");
  if (!session.cache_dir.startsWith('/')) {
    const QByteArray home = qgetenv("HOME");
    session.cache_dir = home.startsWith('/') ? home + "/.cache" : QByteArray();
  }
  session.display = display_key(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
  session.host_name = QSysInfo::machineHostName().toUtf8();
  return session;
}

AddressLookup address_for_session(const UnixSession& session, const AppIdentity& identity) {
  const QString display_tag = InstanceAddress::session_tag(session.display);
  const QString name = display_tag.isEmpty() ? identity.name : identity.name + u'-' + display_tag;
  if (session.runtime_dir.startsWith('/') && check_private_directory(session.runtime_dir) == Place::usable &&
      fits(session.runtime_dir, name)) {
    return {address_in(session.runtime_dir, name), {}};
  }

  // Elsewhere the directory may serve several sessions, and a shared home
  // several machines.
  const QString shared_name =
      identity.name + u'-' +
      InstanceAddress::session_tag(session.runtime_dir + '\n' + session.display + '\n' + session.host_name);
  const QString prefix = identity.name + QStringLiteral(": ");

  const QByteArray temp =
      session.temp_dir + '/' + QFile::encodeName(identity.name) + '-' + QByteArray::number(session.uid);
  const Place temp_place = make_private_directory(temp);
  if (temp_place == Place::usable && fits(temp, shared_name)) return {address_in(temp, shared_name), {}};
  const QString taken = temp_place == Place::taken
                            ? prefix + QStringLiteral(
                                           "%1 is not a private directory of this user (someone else may "
                                           "have made it); ")
                                           .arg(QFile::decodeName(temp))
                            : QString();

  if (session.cache_dir.startsWith('/')) {
    const QByteArray cache = session.cache_dir + '/' + QFile::encodeName(identity.name) + "-instance";
    if (QDir().mkpath(QFile::decodeName(session.cache_dir)) && make_private_directory(cache) == Place::usable &&
        fits(cache, shared_name)) {
      QString notice;
      if (!taken.isEmpty())
        notice = taken + QStringLiteral("the instance lives in %1 instead").arg(QFile::decodeName(cache));
      return {address_in(cache, shared_name), notice};
    }
  }
  const QString off = QStringLiteral(
      "one window per session is off: no private directory for the instance's socket; "
      "this window runs on its own");
  return {std::nullopt, taken.isEmpty() ? prefix + off : taken + off};
}

AddressLookup InstanceAddress::for_current_user(const AppIdentity& identity) {
  return address_for_session(UnixSession::of_process(), identity);
}

}  // namespace parvola::host
