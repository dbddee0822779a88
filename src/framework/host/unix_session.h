#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "framework/host/app_identity.h"
#include "framework/host/instance_address.h"

namespace parvola::host {

/// What tells one desktop session of a Unix user from another, and where
/// the session's private files may go. Read from the process by
/// of_process(); tests make their own. Unix only.
///
/// The rules that give one address per user and session:
/// - The session is its display: $WAYLAND_DISPLAY when set, else $DISPLAY,
///   normalised (display_key()), so that ":1", ":1.0", "unix:1" and
///   "unix/:1" are one session.
/// - The session's runtime directory is $XDG_RUNTIME_DIR; when it is unset,
///   the one the system makes for each logged-in user (/run/user/<uid>),
///   which is what the variable names in a login session. A launch without
///   the variable (from cron, su or a stripped environment) so finds the
///   instance of a launch with it. The runtime, temporary and cache
///   directories are taken by their canonical paths ("/run/user/1000/", a
///   link to it and "/run/user/1000" are one session) before anything is
///   derived from them.
/// - The places, in order:
///   1. the runtime directory;
///   2. <temp>/<name>-<uid> ($TMPDIR, else /tmp), made 0700 when missing;
///   3. <cache>/<name>-instance ($XDG_CACHE_HOME, else $HOME/.cache), made
///      0700 when missing; for a directory in /tmp taken by another user.
///   A place is private when it is a real directory of the user's (not a
///   link) that nobody else may enter, and where the socket's path fits
///   (108 bytes with its end). A fallback (2 and 3) is private only when
///   nobody else could move it either: each directory above it belongs to
///   the user or root and only they may write in it, or it is sticky.
///   Outside the runtime directory the file names also carry the runtime
///   directory and the host (a shared home), so that each session keeps its
///   own address there.
/// - The instance is in the first private place where an instance listens
///   (one that started there when an earlier place could not hold it, or
///   whose place has filled up since: reaching it needs no new file there).
///   When none listens, a new one goes to the first private place with room
///   for its lock file, its socket and the link to it (not full, not
///   read-only, not out of inodes), or to one where a launch is claiming the
///   address right now.
/// - When no place is left, the application runs on its own and says so.
struct UnixSession {
  QByteArray runtime_dir;      ///< $XDG_RUNTIME_DIR, or /run/user/<uid> when unset
  QByteArray temp_dir;         ///< $TMPDIR, else /tmp
  QByteArray cache_dir;        ///< $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is known
  QByteArray display;          ///< display_key() of the session's display
  QByteArray host_name;        ///< this machine's name
  unsigned long long uid = 0;  ///< the user's id

  /// The session this process runs in.
  [[nodiscard]] static UnixSession of_process();

  /// The display's key: for Wayland "wayland:" and the socket's name; for X
  /// "<host>:<display number>", the host empty for a local display and the
  /// screen number dropped. An X display name that does not parse is kept as
  /// it is. Empty when neither is set. Pure.
  [[nodiscard]] static QByteArray display_key(QByteArrayView wayland_display, QByteArrayView x_display);
};

/// Where `identity`'s instance of `session` lives, by the rules above, with a
/// notice when a place before it was turned down for a reason the user
/// should know; or why there is none. Makes the fallback directories when
/// they are missing and it gets that far; looks for a listening instance by
/// connecting to it (and leaving at once). Any thread.
[[nodiscard]] AddressLookup address_for_session(const UnixSession& session, const AppIdentity& identity);

}  // namespace parvola::host
