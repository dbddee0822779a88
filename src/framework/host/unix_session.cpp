#include "framework/host/unix_session.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>

#include "framework/host/notices.h"

namespace parvola::host {

namespace {

QString shown(const QByteArray& path) { return QFile::decodeName(path); }

// The longest file name an instance uses beside its address's name: its own
// socket, "<name>.<16 hex digits>.sock" (see InstanceClaim).
constexpr qsizetype kOwnSocketSuffix = 1 + 16 + 5;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QByteArray directory_of(const InstanceAddress& address) {
  return encoded(QFileInfo(address.server_name).absolutePath());
}

// An absolute path with its links resolved and without ".", ".." or extra
// slashes; one that does not resolve (it is missing) is only cleaned up.
// A relative path stays as it is: it never names a place.
QByteArray canonical(const QByteArray& path) {
  if (!path.startsWith('/')) return path;
  if (char* resolved = ::realpath(path.constData(), nullptr)) {
    QByteArray result(resolved);
    std::free(resolved);  // NOLINT: realpath() allocates with malloc()
    return result;
  }
  return encoded(QDir::cleanPath(QFile::decodeName(path)));
}

// Why a place cannot hold the instance; `why` is empty where there is
// nothing the user needs to hear (the runtime directory unset, missing or
// too long are ordinary).
struct Refusal {
  QString why;
};

// Each directory above `directory` belongs to the user or root and nobody
// else may write in it, or it is sticky: nobody else can rename `directory`
// away or put another in its place.
std::optional<Refusal> movable_by_others(const QByteArray& directory, uid_t uid) {
  QByteArray ancestor = directory;
  while (ancestor != "/") {
    const qsizetype slash = ancestor.lastIndexOf('/');
    ancestor = slash <= 0 ? QByteArray("/") : ancestor.first(slash);
    struct stat info {};
    // A link here means the path changed since it was resolved.
    if (::lstat(ancestor.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return Refusal{};
    if (info.st_uid != uid && info.st_uid != 0)
      return Refusal{notice::movable_by_its_owner(shown(directory), shown(ancestor))};
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
      return Refusal{notice::movable_by_others(shown(directory), shown(ancestor))};
    }
  }
  return std::nullopt;
}

enum class Making : std::uint8_t { look_only, make_missing };

// A place the instance may live in.
struct Place {
  enum class Kind : std::uint8_t {
    runtime,    // the directory itself
    temporary,  // a directory of the application's own in it
    cache,      // the same, and the cache directory is made when missing
  };
  Kind kind;
  QByteArray base;  // as the session names it: the runtime, temporary or cache directory
  QByteArray leaf;  // a fallback's own directory inside `base`
  QString name;     // the stem of the instance's file names
};

// The address in `place` when it is private, else why not. With
// make_missing a fallback directory (and the cache directory above it) is
// made when missing.
std::variant<InstanceAddress, Refusal> examine(const Place& place, uid_t uid, Making making) {
  if (!place.base.startsWith('/')) return Refusal{};
  const bool fallback = place.kind != Place::Kind::runtime;
  if (place.kind == Place::Kind::cache && making == Making::make_missing &&
      !QDir().mkpath(QFile::decodeName(place.base))) {
    return Refusal{};
  }
  const QByteArray base = canonical(place.base);
  const QByteArray directory = fallback ? (base.endsWith('/') ? base : base + '/') + place.leaf : base;
  if (fallback) {
    if (std::optional<Refusal> refusal = movable_by_others(directory, uid)) return *refusal;
    if (making == Making::make_missing) ::mkdir(directory.constData(), 0700);
  }
  struct stat info {};
  if (::lstat(directory.constData(), &info) != 0) return Refusal{};
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return Refusal{fallback ? notice::not_private(shown(directory)) : QString()};
  }
  const qsizetype longest = directory.size() + 1 + encoded(place.name).size() + kOwnSocketSuffix;
  if (longest >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) return Refusal{};
  return InstanceAddress::in_directory(QFile::decodeName(directory), place.name);
}

// A socket address for `path`, which fits (examine() made sure).
sockaddr_un socket_address(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(),
              std::min(static_cast<std::size_t>(path.size()), sizeof(address.sun_path) - 1));
  return address;
}

// Whether an instance listens at `address`: it takes the connection, or its
// queue is full (it is busy or stopped). The connection is closed at once.
bool listening(const InstanceAddress& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_un target = socket_address(encoded(address.server_name));
  const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0 ||
                        errno == EAGAIN || errno == EINPROGRESS;
  ::close(fd);
  return answered;
}

// Whether a live process of this machine holds the lock of `address`: a
// launch is claiming the place right now, so the place had room for it.
bool claim_underway(const InstanceAddress& address) {
  const QLockFile lock(address.lock_path);
  qint64 pid = 0;
  QString host;
  QString application;
  if (!lock.getLockInfo(&pid, &host, &application)) return false;
  if (pid <= 0 || host != QSysInfo::machineHostName()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether the directory of `address` can take what an instance makes there,
// all at once: its lock file with a few bytes in it, its own socket and a
// new link to it. The error that stopped it (a full, read-only or
// inode-less file system), or nothing.
std::optional<int> lacks_room(const InstanceAddress& address) {
  const QByteArray stem = encoded(address.server_name).chopped(5) + '.' +
                          QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
  const QByteArray file = stem + ".room";
  const QByteArray socket = stem + ".sock";
  const QByteArray link = stem + ".link";
  std::optional<int> error;
  const auto failed = [&] {
    if (!error) error = errno != 0 ? errno : ENOSPC;
  };

  const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // About what a lock file holds: its owner's pid, name and host.
  const std::array<char, 256> content{};
  errno = 0;
  if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) failed();
  if (::close(fd) != 0) failed();

  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    failed();
  } else {
    const sockaddr_un at = socket_address(socket);
    if (!error && ::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof(at)) != 0) failed();
    ::close(listener);
  }
  if (!error && ::symlink("room", link.constData()) != 0) failed();

  ::unlink(link.constData());
  ::unlink(socket.constData());
  ::unlink(file.constData());
  return error;
}

// The places of `session`'s instance, in order.
std::vector<Place> places_of(const UnixSession& session, const AppIdentity& identity) {
  const QByteArray runtime_dir = canonical(session.runtime_dir);
  const QString display_tag = InstanceAddress::session_tag(session.display);
  // Elsewhere the directory may serve several sessions, and a shared home
  // several machines.
  const QString shared_name =
      identity.name + u'-' +
      InstanceAddress::session_tag(runtime_dir + '\n' + session.display + '\n' + session.host_name);
  const QByteArray app = QFile::encodeName(identity.name);
  std::vector<Place> places{
      {Place::Kind::runtime,
       runtime_dir,
       {},
       display_tag.isEmpty() ? identity.name : identity.name + u'-' + display_tag},
      {Place::Kind::temporary, session.temp_dir, app + '-' + QByteArray::number(session.uid), shared_name},
  };
  if (session.cache_dir.startsWith('/')) {
    places.push_back({Place::Kind::cache, session.cache_dir, app + "-instance", shared_name});
  }
  return places;
}

// An instance already running in one of `places`, wherever the rules put
// it when it started.
std::optional<FoundAddress> running_instance(const std::vector<Place>& places, uid_t uid, const AppIdentity& identity) {
  QStringList refusals;
  for (const Place& place : places) {
    const auto verdict = examine(place, uid, Making::look_only);
    if (const auto* refusal = std::get_if<Refusal>(&verdict)) {
      if (!refusal->why.isEmpty()) refusals << refusal->why;
    } else if (const auto& address = std::get<InstanceAddress>(verdict); listening(address)) {
      if (refusals.isEmpty()) return FoundAddress{address, std::nullopt, true};
      return FoundAddress{address, notice::lives_instead(identity, refusals, shown(directory_of(address))), true};
    }
  }
  return std::nullopt;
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
  const std::vector<Place> places = places_of(session, identity);
  const auto uid = static_cast<uid_t>(session.uid);
  if (std::optional<FoundAddress> running = running_instance(places, uid, identity)) return *running;

  // None: the first place that can hold a new one.
  QStringList refusals;
  for (const Place& place : places) {
    const auto verdict = examine(place, uid, Making::make_missing);
    if (const auto* refusal = std::get_if<Refusal>(&verdict)) {
      if (!refusal->why.isEmpty()) refusals << refusal->why;
      continue;
    }
    const auto& address = std::get<InstanceAddress>(verdict);
    const QByteArray directory = directory_of(address);
    // Another launch may have taken the last room here a moment ago: it is
    // the instance, or about to be.
    if (const std::optional<int> error = lacks_room(address);
        error && !claim_underway(address) && !listening(address)) {
      refusals << notice::without_room(shown(directory), QString::fromLocal8Bit(std::strerror(*error)));
      continue;
    }
    if (refusals.isEmpty()) return FoundAddress{address, std::nullopt};
    return FoundAddress{address, notice::lives_instead(identity, refusals, shown(directory))};
  }
  return NoAddress{notice::no_place_left(refusals)};
}

}  // namespace parvola::host
