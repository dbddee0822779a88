#pragma once

#include <QString>
#include <memory>
#include <set>
#include <tuple>

#include "framework/async/broadcast_channel.h"
#include "framework/values/kind.h"

namespace parvola {

/// A message about a space, as it reaches the guest session controller.
/// Abstract family of immutable values; kinds are told apart by their
/// concrete kind.
class SpaceMessage : public values::Value {};

/// Who is present in the space now: the names of the guests present.
class SpacePresenceMessage final : public values::Kind<SpacePresenceMessage, SpaceMessage, "SpacePresenceMessage"> {
 public:
  explicit SpacePresenceMessage(std::set<QString> guests) : guests_(std::move(guests)) {}
  [[nodiscard]] const std::set<QString>& guests() const noexcept { return guests_; }
  [[nodiscard]] auto props() const { return std::tie(guests_); }

 private:
  std::set<QString> guests_;
};

/// The source of the messages about one space.
class SpaceWebSocketService {
 public:
  SpaceWebSocketService(const SpaceWebSocketService&) = delete;
  SpaceWebSocketService& operator=(const SpaceWebSocketService&) = delete;
  virtual ~SpaceWebSocketService();

  /// A broadcast stream of the space's messages: any number of listeners,
  /// each receiving, in order and each in a later task of the UI thread's
  /// event loop, every message that arrives after it subscribed.
  [[nodiscard]] virtual async::Stream<std::shared_ptr<const SpaceMessage>> messages() const = 0;

 protected:
  SpaceWebSocketService() = default;
};

}  // namespace parvola
