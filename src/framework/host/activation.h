#pragma once

#include <QByteArray>

namespace parvola::host {

/// A launcher's right to bring a window to the front, as a later launch
/// forwards it to the running instance. Both parts are opaque to the host:
/// printable ASCII without spaces, checked and bounded where they enter.
struct Activation {
  /// The launch's $DESKTOP_STARTUP_ID: an X11 startup notification id
  /// ("…_TIME<server time>"), or, from GLib/GTK launchers under Wayland, an
  /// xdg-activation token. Empty when the launch had none.
  QByteArray startup_id;
  /// The launch's $XDG_ACTIVATION_TOKEN. Empty when the launch had none.
  QByteArray activation_token;

  [[nodiscard]] bool empty() const { return startup_id.isEmpty() && activation_token.isEmpty(); }
  friend bool operator==(const Activation&, const Activation&) = default;
};

}  // namespace parvola::host
