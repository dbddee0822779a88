#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <optional>

#include "framework/host/instance_claim.h"
#include "framework/host/instance_server.h"
#include "framework/host/notices.h"

namespace parvola::host {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// The link's target, or nothing when it is not a link.
std::optional<QString> link_target(const QString& path) {
  QByteArray target(4096, '\0');
  const ssize_t length = ::readlink(encoded(path).constData(), target.data(), static_cast<std::size_t>(target.size()));
  if (length < 0) return std::nullopt;
  target.truncate(length);
  return QFile::decodeName(target);
}

QString random_hex() {
  return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// "<dir>/<name>.sock" without ".sock".
QString stem(const QString& server_name) { return server_name.chopped(QStringLiteral(".sock").size()); }

}  // namespace

QString InstanceClaim::published(const InstanceAddress& address) {
  struct stat info {};
  if (::lstat(encoded(address.server_name).constData(), &info) != 0) return {};
  if (S_ISLNK(info.st_mode)) return QStringLiteral("link:") + link_target(address.server_name).value_or(QString());
  // Something else under the name (a socket another program left there):
  // its identity, with its change time against a reused inode number.
  return QStringLiteral("file:%1:%2:%3.%4")
      .arg(info.st_dev)
      .arg(info.st_ino)
      .arg(info.st_ctim.tv_sec)
      .arg(info.st_ctim.tv_nsec);
}

InstanceClaim::Result InstanceClaim::publish(const InstanceAddress& address, const QString& expected,
                                             InstanceServer& server) {
  const QString base = stem(address.server_name);
  const QString own_path = base + u'.' + random_hex() + QStringLiteral(".sock");
  const QString own_name = QFileInfo(own_path).fileName();
  if (!server.listen(own_path)) {
    return Failed{notice::cannot_listen(own_path, server.error_string())};
  }
  // A new link beside the name, then moved over it in one step.
  const QString new_link = base + u'.' + random_hex() + QStringLiteral(".link");
  if (::symlink(encoded(own_name).constData(), encoded(new_link).constData()) != 0 ||
      ::rename(encoded(new_link).constData(), encoded(address.server_name).constData()) != 0) {
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(encoded(new_link).constData());
    server.close();
    return Failed{notice::cannot_publish(address.server_name, error)};
  }
  // The socket of the instance the name led to before: it is gone, or it
  // was stopped and finds on waking that the name has moved on.
  const QString link_prefix = QStringLiteral("link:");
  if (expected.startsWith(link_prefix)) {
    const QString previous = expected.mid(link_prefix.size());
    const QString ours = QFileInfo(base).fileName() + u'.';
    if (previous.startsWith(ours) && !previous.contains(u'/') && previous != own_name) {
      ::unlink(encoded(QFileInfo(address.server_name).dir().filePath(previous)).constData());
    }
  }
  return std::unique_ptr<InstanceClaim>(new InstanceClaim(address, own_name));
}

bool InstanceClaim::forsake(const InstanceAddress& address, const QString& expected) {
  // Removing a name needs no room; only a launch racing this one for the
  // same silent instance could have replaced it meanwhile, and it would
  // have found the same place without room.
  if (expected.isEmpty() || published(address) != expected) return false;
  return ::unlink(encoded(address.server_name).constData()) == 0;
}

bool InstanceClaim::is_current() const { return link_target(address_.server_name) == own_name_; }

void InstanceClaim::unpublish() const { ::unlink(encoded(address_.server_name).constData()); }

QString InstanceClaim::directory() const { return QFileInfo(address_.server_name).absolutePath(); }

}  // namespace parvola::host
