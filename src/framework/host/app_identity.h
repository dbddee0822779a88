#pragma once

#include <QString>

namespace parvola::host {

/// What the host layer knows of the application it serves, handed over by
/// the application's entry point.
struct AppIdentity {
  /// The URI scheme of the application's direct links, in lowercase
  /// ("example" for example: links).
  QString scheme;
  /// The application's short name, in lowercase and safe in a file name: it
  /// starts each line written to standard error and names the instance's
  /// socket, lock file and pipe.
  QString name;
};

}  // namespace parvola::host
