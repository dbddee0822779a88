#pragma once

#include <QString>
#include <memory>
#include <set>
#include <tuple>

#include "framework/values/kind.h"

namespace parvola {

/// The state of a guest's session in a space, as the guest session
/// controller holds and publishes it. Abstract family of immutable values;
/// kinds are told apart by their concrete kind. There are three: not
/// joined, joining and joined; nothing needs a state beyond these yet.
class GuestSessionState : public values::Value {};

/// Not joined. `text` is what the guest has entered so far (their name).
class GuestSessionNotJoined final
    : public values::Kind<GuestSessionNotJoined, GuestSessionState, "GuestSessionNotJoined"> {
 public:
  explicit GuestSessionNotJoined(QString text) : text_(std::move(text)) {}

  /// The shared constant with the empty text: the initial state, and the
  /// state a retry returns to. The same instance on every call.
  [[nodiscard]] static const std::shared_ptr<const GuestSessionNotJoined>& empty();

  [[nodiscard]] const QString& text() const noexcept { return text_; }
  [[nodiscard]] auto props() const { return std::tie(text_); }

 private:
  QString text_;
};

/// A join is under way.
class GuestSessionJoining final : public values::Kind<GuestSessionJoining, GuestSessionState, "GuestSessionJoining"> {
 public:
  /// The shared constant; the same instance on every call.
  [[nodiscard]] static const std::shared_ptr<const GuestSessionJoining>& instance();
};

/// Joined. `guests` are the names of the guests present, as last reported.
class GuestSessionJoined final : public values::Kind<GuestSessionJoined, GuestSessionState, "GuestSessionJoined"> {
 public:
  explicit GuestSessionJoined(std::set<QString> guests) : guests_(std::move(guests)) {}
  [[nodiscard]] const std::set<QString>& guests() const noexcept { return guests_; }
  [[nodiscard]] auto props() const { return std::tie(guests_); }

 private:
  std::set<QString> guests_;
};

}  // namespace parvola
