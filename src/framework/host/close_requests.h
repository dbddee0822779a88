#pragma once

#include <QString>
#include <memory>

#include "framework/host/app_identity.h"

namespace parvola::host {

/// Lets the application's installer and uninstaller ask this running
/// process to close before they replace or remove its files, as its user
/// would close it: every top-level window is closed, and the application
/// ends when its last window has gone (a window may refuse, and then it
/// stays; the installer gives up at its deadline and says so).
///
/// On Windows it is a message-only window of the class
/// close_request_class(): invisible, in no list of windows, reached by no
/// broadcast; WM_CLOSE posted to it is the request. The installer finds the
/// class's windows with FindWindowEx(HWND_MESSAGE, ...), which sees only the
/// installer's own desktop, and asks only those whose process runs its
/// installation's executable for the same user and session. Elsewhere the
/// package manager replaces files of a running program safely, and this
/// does nothing.
///
/// UI thread only, once the Qt application object exists; requests arrive
/// through Qt's event loop and are acted on in a later turn.
class CloseRequests {
 public:
  explicit CloseRequests(const AppIdentity& identity);
  ~CloseRequests();
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  /// Whether a request can reach this process: false where the platform has
  /// no such door, or when the window could not be made (the installer then
  /// finds this process running and cannot close it).
  [[nodiscard]] bool listening() const;

 private:
  struct Window;
  std::unique_ptr<Window> window_;
};

/// The window class an installer looks for: the application's name and
/// ".CloseRequest" ("parvola.CloseRequest").
[[nodiscard]] inline QString close_request_class(const AppIdentity& identity) {
  return identity.name + QStringLiteral(".CloseRequest");
}

}  // namespace parvola::host
