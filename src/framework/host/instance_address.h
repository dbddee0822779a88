#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "framework/host/app_identity.h"

namespace parvola::host {

/// Where the running instance of one user's desktop session listens, and the
/// lock file that orders launches racing for it.
///
/// On Linux and other Unix systems the server is a socket file in the user's
/// runtime directory (XDG_RUNTIME_DIR), or else in a private 0700 directory
/// /tmp/<name>-<uid>; a directory that is not the user's own, or that others
/// may enter, is never used. On Windows it is a named pipe whose name is
/// bound to the user's security identifier and logon session.
struct InstanceAddress {
  QString server_name;  // for QLocalServer::listen / QLocalSocket::connectToServer
  QString lock_path;    // for QLockFile

  /// The address of `identity`'s instance for the current user and desktop
  /// session, or nothing when no private place can be found (the
  /// application then runs on its own).
  [[nodiscard]] static std::optional<InstanceAddress> for_current_user(const AppIdentity& identity);

  /// The address inside `directory`, which the caller keeps private, for
  /// files named after `name`.
  [[nodiscard]] static InstanceAddress in_directory(const QString& directory, const QString& name);

  /// The Windows address of `identity`'s instance for the user whose
  /// security identifier is `user_sid` (its text form, "S-1-5-21-...") in
  /// the desktop session numbered `session`: a pipe named after both, so
  /// that each session of each user has its own, and its lock file in
  /// `temp_dir` (the user's own). Pure; for_current_user() on Windows.
  [[nodiscard]] static InstanceAddress for_windows_session(const AppIdentity& identity, const QString& user_sid,
                                                           quint32 session, const QString& temp_dir);

  /// A short, file-name-safe digest of what tells one desktop session from
  /// another; empty for an empty `session`.
  [[nodiscard]] static QString session_tag(const QByteArray& session);
};

}  // namespace parvola::host
