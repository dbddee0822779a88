#pragma once

#include <QString>

#include "framework/async/broadcast_channel.h"
#include "framework/host/host.h"

namespace parvola::host {

/// The plain host: a fixed initial route ("/" unless given another), never
/// pushes a location, and keeps the last reported location and title.
class StaticHost final : public Host {
 public:
  explicit StaticHost(QString initial_route = QStringLiteral("/"));

  [[nodiscard]] QString initial_route() const override;
  [[nodiscard]] async::Stream<QString> pushed_routes() const override;
  void report_location(const QString& location) override;
  void set_title(const QString& title) override;

  [[nodiscard]] const QString& location() const { return location_; }
  [[nodiscard]] const QString& title() const { return title_; }

 private:
  QString initial_route_;
  QString location_;
  QString title_;
  async::BroadcastChannel<QString> pushed_;  // nothing is ever added
};

}  // namespace parvola::host
