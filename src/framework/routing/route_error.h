#pragma once

#include <QString>

namespace parvola::routing {

/// The routing error: a location that no route entry matches. Not a failure
/// of the application; the router shows its error page for it and stays
/// usable. An immutable value.
class RouteError {
 public:
  /// The error for `location`, the normalised location in full.
  [[nodiscard]] static RouteError no_routes_for(const QString& location) {
    return RouteError(QStringLiteral("no routes for location: ") + location);
  }

  explicit RouteError(QString message) : message_(std::move(message)) {}

  /// The error kind's name, which opens its description.
  [[nodiscard]] static QString kind_name() { return QStringLiteral("RouteError"); }

  [[nodiscard]] const QString& message() const noexcept { return message_; }

  /// "RouteError: " followed by the message.
  [[nodiscard]] QString description() const { return kind_name() + QStringLiteral(": ") + message_; }

  friend bool operator==(const RouteError&, const RouteError&) = default;

 private:
  QString message_;
};

}  // namespace parvola::routing
