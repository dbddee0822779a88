#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "framework/host/app_identity.h"

namespace parvola::host {

/// What the operating system asked for when it started the application:
/// nothing, or one direct link. Anything else is refused and the
/// application starts at "/".
struct LaunchRequest {
  /// The location to show first: the link's location, else "/".
  QString route = QStringLiteral("/");
  /// The link as received (UTF-8), when it was taken; empty otherwise.
  /// A second launch hands exactly these bytes to the running instance.
  QByteArray link;
  /// One line for standard error when the arguments were refused; empty
  /// when they were taken (or there were none).
  QString refusal;

  /// Reads the arguments after the program name, each in UTF-8. Exactly
  /// one argument is taken, and only a link of `identity`'s scheme that
  /// location_from_link() takes. Pure.
  [[nodiscard]] static LaunchRequest from_arguments(const QList<QByteArray>& arguments, const AppIdentity& identity);

  /// The arguments after the program name as the operating system passed
  /// them, in UTF-8 (on Windows from the wide command line, so that no
  /// character is lost to the ANSI code page).
  [[nodiscard]] static QList<QByteArray> command_line_arguments(int argc, char** argv);
};

}  // namespace parvola::host
