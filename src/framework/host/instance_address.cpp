/*
 * Composes the server name and lock path as a pair sharing one stem; nothing is created on disk.
 */
#include "framework/host/instance_address.h"

#include <QCryptographicHash>
#include <QDir>

namespace parvola::host {

InstanceAddress InstanceAddress::in_directory(const QString& directory, const QString& name) {
  const QDir dir(directory);
  // The Unix InstanceClaim chops ".sock" off to name its own sockets, so the suffix must stay.
  return InstanceAddress{dir.filePath(name + QStringLiteral(".sock")), dir.filePath(name + QStringLiteral(".lock"))};
}

InstanceAddress InstanceAddress::for_windows_session(const AppIdentity& identity, const QString& user_sid,
                                                     quint32 session, const QString& temp_dir) {
  // The slash keeps "S-1-5-2" with session 11 apart from "S-1-5-21" with session 1.
  const QString name = identity.name + u'-' + session_tag((user_sid + u'/' + QString::number(session)).toUtf8());
  return InstanceAddress{name, QDir(temp_dir).filePath(name + QStringLiteral(".lock"))};
}

QString InstanceAddress::session_tag(const QByteArray& session) {
  if (session.isEmpty()) return {};
  return QString::fromLatin1(QCryptographicHash::hash(session, QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace parvola::host
