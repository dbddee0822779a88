#pragma once

#include <QString>
#include <QStringList>

#include "framework/async/broadcast_channel.h"
#include "framework/host/host.h"

namespace parvola::testing {

/// A host for tests: any initial route, locations pushed on demand, and a
/// record of every location and title the application reported.
class TestHost final : public host::Host {
 public:
  explicit TestHost(QString initial_route = QStringLiteral("/"));

  [[nodiscard]] QString initial_route() const override;
  [[nodiscard]] async::Stream<QString> pushed_routes() const override;
  void report_location(const QString& location) override;
  void set_title(const QString& title) override;

  /// Pushes a location as the platform would; listeners get it in a later task.
  void push(const QString& route);

  /// Every reported location, oldest first.
  [[nodiscard]] const QStringList& reported_locations() const { return locations_; }
  /// The last reported location; empty before the first report.
  [[nodiscard]] QString location() const { return locations_.isEmpty() ? QString() : locations_.back(); }
  /// The last title set; empty before the first.
  [[nodiscard]] const QString& title() const { return title_; }
  /// Every title set, oldest first.
  [[nodiscard]] const QStringList& titles() const { return titles_; }

 private:
  QString initial_route_;
  QStringList locations_;
  QString title_;
  QStringList titles_;
  async::BroadcastChannel<QString> pushed_;
};

}  // namespace parvola::testing
