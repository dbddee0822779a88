#pragma once

#include <memory>

#include "framework/async/future.h"

namespace parvola::async {

namespace detail {

// What a subscription needs to know of its listener and its channel,
// whatever the element type.
struct ListenerBase {
  bool active = true;
};

struct ChannelBase {
  virtual ~ChannelBase() = default;
  virtual void remove(const ListenerBase* listener) noexcept = 0;
};

}  // namespace detail

/// A handle on one listener of a stream. Destroying it cancels it;
/// cancelling twice, or after the stream has closed, does nothing. Once
/// cancelled the listener receives nothing more, not even values that were
/// already on their way. Move-only; UI thread only.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::ChannelBase> channel, std::shared_ptr<detail::ListenerBase> listener)
      : channel_(std::move(channel)), listener_(std::move(listener)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      detach();
      channel_ = std::move(other.channel_);
      listener_ = std::move(other.listener_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { detach(); }

  /// Stops deliveries at once. The returned future is already complete:
  /// nothing about cancelling a listener has to wait.
  Future<> cancel() {
    detach();
    return Future<>::ready();
  }

  /// True until cancelled or until the stream has delivered its end.
  [[nodiscard]] bool is_active() const noexcept { return listener_ && listener_->active; }

 private:
  void detach() noexcept {
    if (!listener_) return;
    listener_->active = false;
    if (auto channel = channel_.lock()) channel->remove(listener_.get());
    listener_.reset();
    channel_.reset();
  }

  std::weak_ptr<detail::ChannelBase> channel_;
  std::shared_ptr<detail::ListenerBase> listener_;
};

}  // namespace parvola::async
