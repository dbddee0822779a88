#pragma once

#include <QString>
#include <QtGlobal>

namespace parvola::host {

/// What tells one Windows desktop session of a user from another, and where
/// the session's lock file may go: InstanceAddress::for_windows_session()
/// makes the address of it. Read from the process by of_process(). Windows
/// only.
struct WindowsSession {
  QString user_sid;     ///< the user's security identifier, in its text form; empty when unknown
  quint32 session = 0;  ///< the number of the logon session the process runs in
  QString temp_dir;     ///< %TEMP%, the user's own

  /// The session this process runs in.
  [[nodiscard]] static WindowsSession of_process();
};

}  // namespace parvola::host
