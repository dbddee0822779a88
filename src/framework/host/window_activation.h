#pragma once

#include <QByteArray>
#include <optional>

#include "framework/host/activation.h"

class QWindow;

namespace parvola::host {

/// Brings `window` to the front for a later launch that asked for it, with
/// the launcher's right to do so (`activation`) where the window system
/// needs one. UI thread only.
///
/// - X11: with a startup id that carries its launcher's time ("…_TIME<t>"),
///   asks the window manager for activation at that time
///   (`_NET_ACTIVE_WINDOW`, source "application"), so that it weighs the
///   launcher's user action against the user's later input rather than this
///   process's own, stale time; without one it raises and asks as Qt does
///   (the window manager decides). A startup id, timed or not, has its
///   startup sequence completed (`remove:`), so that the launcher stops
///   showing it as starting.
/// - Wayland: hands the activation token (else the startup id, which GLib
///   launchers fill with one) to Qt's plugin, which activates with it; a
///   launch that forwarded none leaves none behind for it to reuse.
/// - Windows and others: restores a minimised window (maximised or full
///   screen as it was), raises it and asks for activation. On Windows Qt's
///   plugin then calls SetForegroundWindow() and SetFocus(), which the
///   foreground lock lets through because the launch granted this process
///   the right first (AllowSetForegroundWindow() with this process's id).
///   Qt's QWindowsApplication::AlwaysActivateWindow, which attaches to the
///   foreground thread's input to take the foreground without any right, is
///   left off on purpose: a window comes forward only for the user's own
///   click, and without a right it flashes its taskbar button.
void bring_to_front(QWindow& window, const Activation& activation);

/// Completes this process's own launch once `window`, its first window, is
/// on screen. Qt's X11 plugin completes an X11 startup sequence on first
/// show by itself; under Wayland Qt 6.4 leaves the launch's token unused, so
/// it is used here to activate the window (which ends the launcher's
/// startup sequence), once the window has sent its first picture: some
/// compositors (sway) take activation only for a mapped window. Call it
/// once, right after the first show. UI thread only.
void complete_launch(QWindow& window);

namespace detail {

/// The launcher's X server time in an X11 startup id: the decimal number
/// after its last "_TIME", when it is one and not 0.
[[nodiscard]] std::optional<quint32> startup_id_time(const QByteArray& startup_id);

/// The startup-notification message that completes the sequence
/// `startup_id`: `remove: ID="<id>"`, quoted and escaped as the protocol
/// asks.
[[nodiscard]] QByteArray startup_remove_message(const QByteArray& startup_id);

/// The X11 side of bring_to_front() (window_activation_x11.cpp); false
/// when the application does not run on X11.
bool x11_bring_to_front(QWindow& window, const Activation& activation);

}  // namespace detail

}  // namespace parvola::host
