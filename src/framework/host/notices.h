#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

#include "framework/host/app_identity.h"

/// Every sentence the host writes for the user, on standard error: one line
/// each, starting with the application's name. They name no link and quote
/// nothing another process sent. Pure, except say().
namespace parvola::host::notice {

/// Writes `line` and a newline to standard error at once; nothing for an
/// empty line.
void say(const QString& line);

// The launch's arguments and environment (the start of a line: the launch
// adds what happens instead).
[[nodiscard]] QString too_many_arguments(const AppIdentity& identity, qsizetype count);
[[nodiscard]] QString refused_argument(const AppIdentity& identity, const QString& reason);
/// The launch's `variable` ($DESKTOP_STARTUP_ID, $XDG_ACTIVATION_TOKEN) is
/// not passed on; a whole line.
[[nodiscard]] QString refused_activation(const AppIdentity& identity, const QString& variable);

// What happens instead of a refused argument.
[[nodiscard]] QString starting_at_home(const QString& refusal);
[[nodiscard]] QString window_keeps_its_page(const QString& refusal);

// The launch's hand-over.
[[nodiscard]] QString instance_refused_link(const AppIdentity& identity);
[[nodiscard]] QString newer_link_on_show(const AppIdentity& identity);
[[nodiscard]] QString taking_over(const AppIdentity& identity, std::chrono::milliseconds patience);

// Where the instance lives (Unix, unix_session.h): why a place is not used
// (part of a line)...
[[nodiscard]] QString not_private(const QString& directory);
[[nodiscard]] QString movable_by_its_owner(const QString& directory, const QString& ancestor);
[[nodiscard]] QString movable_by_others(const QString& directory, const QString& ancestor);
[[nodiscard]] QString without_room(const QString& directory, const QString& error);
// ...and where it lives instead, a whole line; or that no place is left
// (why one window per session is off).
[[nodiscard]] QString lives_instead(const AppIdentity& identity, const QStringList& refusals, const QString& directory);
[[nodiscard]] QString no_place_left(const QStringList& refusals);

// One window per session off, and why.
[[nodiscard]] QString one_window_off(const AppIdentity& identity, const QString& why);
[[nodiscard]] QString lock_file_unusable(const QString& path);
[[nodiscard]] QString cannot_listen(const QString& name, const QString& error);
[[nodiscard]] QString cannot_publish(const QString& name, const QString& error);
[[nodiscard]] QString no_instance_in_time();
[[nodiscard]] QString unknown_user();

// The running instance.
[[nodiscard]] QString older_link_ignored(const AppIdentity& identity);

}  // namespace parvola::host::notice
