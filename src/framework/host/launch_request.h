#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "framework/host/activation.h"
#include "framework/host/app_identity.h"
#include "framework/host/handover_protocol.h"

namespace parvola::host {

/// What the operating system asked for when it started the application:
/// nothing, or one direct link, with the launcher's right to bring a window
/// to the front. Any other argument is refused and the application starts at
/// "/".
struct LaunchRequest {
  /// The location to show first: the link's location, else "/".
  QString route = QStringLiteral("/");
  /// The link as received (UTF-8), when it was taken; empty otherwise.
  /// A second launch hands exactly these bytes to the running instance.
  QByteArray link;
  /// The start of one line for standard error when the arguments were
  /// refused (the host adds what happens instead); empty when they were
  /// taken (or there were none).
  QString refusal;
  /// From the launch's environment; a part that is not acceptable
  /// (handover::acceptable_activation_part()) is left out, with a notice.
  Activation activation;
  /// Whole lines for standard error about what was left out of the
  /// environment.
  QStringList notices;
  /// When the launch started (handover::launch_time()): it orders the links
  /// of launches racing each other, however their hand-overs arrive.
  qint64 launched_at = 0;

  /// Reads this process's launch, at its very start: the time, the
  /// arguments after the program name, and $DESKTOP_STARTUP_ID and
  /// $XDG_ACTIVATION_TOKEN, which stay in the environment (Qt reads the
  /// startup id for the first window).
  [[nodiscard]] static LaunchRequest of_process(int argc, char** argv, const AppIdentity& identity);

  /// Reads the arguments after the program name, each in UTF-8. Exactly
  /// one argument is taken, and only a link of `identity`'s scheme that
  /// location_from_link() takes. Pure.
  [[nodiscard]] static LaunchRequest from_arguments(const QList<QByteArray>& arguments, const AppIdentity& identity);

  /// Takes the launcher's startup id and activation token (empty when
  /// unset), each only when acceptable. Pure.
  void take_activation(QByteArrayView startup_id, QByteArrayView activation_token, const AppIdentity& identity);

  /// The message that hands this launch over to the running instance.
  [[nodiscard]] handover::Message message() const { return {launched_at, link, activation}; }

  /// The arguments after the program name as the operating system passed
  /// them, in UTF-8 (on Windows from the wide command line, so that no
  /// character is lost to the ANSI code page).
  [[nodiscard]] static QList<QByteArray> command_line_arguments(int argc, char** argv);
};

}  // namespace parvola::host
