/*
 * Fills one value from three independent lookups about the running process, so that one failing
 * leaves the others usable.
 */
#include "framework/host/windows_session.h"

#include <windows.h>

#include <QStandardPaths>

#include "framework/host/windows_user.h"

namespace parvola::host {

WindowsSession WindowsSession::of_process() {
  WindowsSession session;
  session.user_sid = sid_text(process_user_sid(GetCurrentProcess()));
  DWORD number = 0;
  // A failed lookup leaves the number at 0.
  if (ProcessIdToSessionId(GetCurrentProcessId(), &number) != FALSE) session.session = number;
  session.temp_dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return session;
}

}  // namespace parvola::host
