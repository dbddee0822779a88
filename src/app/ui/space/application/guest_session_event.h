#pragma once

#include <QString>
#include <set>
#include <tuple>

#include "framework/values/kind.h"

namespace parvola {

/// An input of the guest session controller. Abstract family of immutable
/// values; each kind has one handler in the controller.
class GuestSessionEvent : public values::Value {};

/// The guest entered `name`.
class NameEntered final : public values::Kind<NameEntered, GuestSessionEvent, "NameEntered"> {
 public:
  explicit NameEntered(QString name) : name_(std::move(name)) {}
  [[nodiscard]] const QString& name() const noexcept { return name_; }
  [[nodiscard]] auto props() const { return std::tie(name_); }

 private:
  QString name_;
};

/// The guest asked to join the space.
class JoinRequested final : public values::Kind<JoinRequested, GuestSessionEvent, "JoinRequested"> {};

/// The guest asked to start over.
class RetryRequested final : public values::Kind<RetryRequested, GuestSessionEvent, "RetryRequested"> {};

/// The space reported who is present: the names of the guests present.
class PresenceReceived final : public values::Kind<PresenceReceived, GuestSessionEvent, "PresenceReceived"> {
 public:
  explicit PresenceReceived(std::set<QString> guests) : guests_(std::move(guests)) {}
  [[nodiscard]] const std::set<QString>& guests() const noexcept { return guests_; }
  [[nodiscard]] auto props() const { return std::tie(guests_); }

 private:
  std::set<QString> guests_;
};

}  // namespace parvola
