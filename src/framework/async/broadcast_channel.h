#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/async/errors.h"
#include "framework/async/event_loop.h"
#include "framework/async/future.h"
#include "framework/async/subscription.h"
#include "framework/async/uncaught_errors.h"

namespace parvola::async {

template <typename T>
class BroadcastChannel;

namespace detail {

template <typename T>
struct Listener final : ListenerBase {
  std::function<void(const T&)> on_data;
  std::function<void(std::exception_ptr)> on_error;
  std::function<void()> on_done;
};

template <typename T>
class ChannelState final : public ChannelBase, public std::enable_shared_from_this<ChannelState<T>> {
 public:
  using Listeners = std::vector<std::shared_ptr<Listener<T>>>;

  void remove(const ListenerBase* listener) noexcept override {
    std::erase_if(listeners, [listener](const auto& l) { return l.get() == listener; });
  }

  // Runs `deliver(listener)` in one later task for every listener present
  // now and still active then. A listener that throws is reported and the
  // others still get the event.
  template <typename Deliver>
  void post_to_listeners(Deliver deliver) {
    if (listeners.empty()) return;
    EventLoop::post([snapshot = listeners, deliver = std::move(deliver)]() mutable {
      for (const auto& listener : snapshot) {
        if (!listener->active) continue;
        try {
          deliver(*listener);
        } catch (...) {
          report_uncaught(std::current_exception());
        }
      }
    });
  }

  Listeners listeners;
  bool closed = false;
  std::shared_ptr<Completer<>> done;  // set by close()
};

}  // namespace detail

/// The listening side of a broadcast channel. Cheap to copy; keeps the
/// channel's shared state alive, not the channel's writer.
template <typename T>
class Stream {
 public:
  using DataCallback = std::function<void(const T&)>;
  using ErrorCallback = std::function<void(std::exception_ptr)>;
  using DoneCallback = std::function<void()>;

  /// Subscribes. The listener receives, in order and each in a later task,
  /// every value and error added after this call, then the end of the
  /// stream. An error reaching a listener without `on_error` goes to
  /// report_uncaught() and the subscription stays. Listening to a stream
  /// that is already closed only delivers the end, in a later task.
  [[nodiscard]] Subscription listen(DataCallback on_data, ErrorCallback on_error = {},
                                    DoneCallback on_done = {}) const {
    auto listener = std::make_shared<detail::Listener<T>>();
    listener->on_data = std::move(on_data);
    listener->on_error = std::move(on_error);
    listener->on_done = std::move(on_done);
    if (state_->closed) {
      EventLoop::post([listener] {
        if (!listener->active) return;
        listener->active = false;
        if (listener->on_done) listener->on_done();
      });
    } else {
      state_->listeners.push_back(listener);
    }
    return Subscription(state_, listener);
  }

 private:
  friend class BroadcastChannel<T>;
  explicit Stream(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState<T>> state_;
};

/// A stream any number of listeners can subscribe to. Each value goes to the
/// listeners subscribed when it was added, in order, in later tasks of the
/// event loop, never inside add(); a value added while nobody listens is
/// dropped. UI thread only.
template <typename T>
class BroadcastChannel {
 public:
  BroadcastChannel() : state_(std::make_shared<detail::ChannelState<T>>()) {}
  BroadcastChannel(const BroadcastChannel&) = delete;
  BroadcastChannel& operator=(const BroadcastChannel&) = delete;
  BroadcastChannel(BroadcastChannel&&) noexcept = default;
  BroadcastChannel& operator=(BroadcastChannel&&) noexcept = default;

  [[nodiscard]] Stream<T> stream() const { return Stream<T>(state_); }

  /// Throws StateError once the channel is closed.
  void add(T value) {
    ensure_open("add a value to");
    state_->post_to_listeners([value = std::move(value)](detail::Listener<T>& listener) {
      if (listener.on_data) listener.on_data(value);
    });
  }

  /// Sends an error to the listeners. Throws StateError once closed.
  void add_error(std::exception_ptr error) {
    ensure_open("add an error to");
    state_->post_to_listeners([error](detail::Listener<T>& listener) {
      if (listener.on_error) {
        listener.on_error(error);
      } else {
        report_uncaught(error);
      }
    });
  }

  /// Closes the channel. The future completes once the end has reached every
  /// listener (after the values already on their way). Closing again returns
  /// the same future.
  Future<> close() {
    if (state_->closed) return state_->done->future();
    state_->closed = true;
    state_->done = std::make_shared<Completer<>>();
    EventLoop::post([state = state_] {
      auto listeners = std::exchange(state->listeners, {});
      for (const auto& listener : listeners) {
        if (!listener->active) continue;
        listener->active = false;
        try {
          if (listener->on_done) listener->on_done();
        } catch (...) {
          report_uncaught(std::current_exception());
        }
      }
      state->done->complete();
    });
    return state_->done->future();
  }

  [[nodiscard]] bool is_closed() const noexcept { return state_->closed; }
  [[nodiscard]] bool has_listener() const noexcept { return !state_->listeners.empty(); }
  [[nodiscard]] std::size_t listener_count() const noexcept { return state_->listeners.size(); }

 private:
  void ensure_open(const char* what) const {
    if (state_->closed) throw StateError(std::string("cannot ") + what + " a closed broadcast channel");
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

}  // namespace parvola::async
