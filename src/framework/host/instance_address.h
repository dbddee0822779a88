#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

#include "framework/host/app_identity.h"

namespace parvola::host {

struct FoundAddress;
struct NoAddress;
using AddressLookup = std::variant<FoundAddress, NoAddress>;

/// Where the running instance of one user's desktop session listens, and the
/// lock file that orders launches racing for it.
///
/// On Unix the server name is a link, in a directory private to the user,
/// to the socket of the instance that holds the name (see InstanceClaim);
/// where that directory is for a session is told in unix_session.h. On
/// Windows it is a named pipe whose name is bound to the user's security
/// identifier and logon session.
struct InstanceAddress {
  QString server_name;  ///< for QLocalSocket::connectToServer
  QString lock_path;    ///< for QLockFile

  /// The address of `identity`'s instance for the current user and desktop
  /// session.
  [[nodiscard]] static AddressLookup for_current_user(const AppIdentity& identity);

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

/// Where the instance lives, and, when a place before it was turned down for
/// a reason the user should know (a directory someone else took or could
/// move, one without room), what to tell them.
struct FoundAddress {
  InstanceAddress address;
  /// One whole line for standard error (notices.h).
  std::optional<QString> notice;
  /// Whether an instance listened there when it was looked up; if not, the
  /// place was chosen for a new one.
  bool listening = false;
};

/// No place for the instance: one window per session is off, and the
/// application runs on its own.
struct NoAddress {
  /// Why, in one line, without the application's name: what follows "one
  /// window per session is off: ".
  QString reason;
};

}  // namespace parvola::host
