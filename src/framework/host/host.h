#pragma once

#include <QString>

#include "framework/async/broadcast_channel.h"

namespace parvola::host {

/// The operating system side of the application: where the first location
/// comes from, where locations pushed while running arrive, and what the
/// application tells the platform about itself. UI thread only.
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  /// The location to show first; "/" when the platform gave none.
  [[nodiscard]] virtual QString initial_route() const = 0;

  /// Locations the platform pushes while the application runs (for example
  /// a direct link opened while a window is already on show).
  [[nodiscard]] virtual async::Stream<QString> pushed_routes() const = 0;

  /// The location now on show.
  virtual void report_location(const QString& location) = 0;

  /// The application's description (its window title on a desktop).
  virtual void set_title(const QString& title) = 0;
};

}  // namespace parvola::host
