#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/async/detail/future_state.h"

namespace parvola::async {

template <typename T = void>
class Completer;
template <typename T>
class Future;

namespace detail {
/// Calls `observer` inside the call that completes `future` (at once if it
/// has completed), before any continuation is posted. For framework
/// bookkeeping that must not lag a turn behind an outcome, such as marking
/// work finished. `observer` must not throw, and it runs while the code that
/// completes the future (a returning coroutine) is still on the stack, so it
/// must not release what that code still uses. Continuations belong in
/// Future::on_complete().
template <typename T>
void on_settled(const Future<T>& future, std::function<void()> observer);
}  // namespace detail

/// The outcome of asynchronous work: a value (nothing for Future<>) or an
/// error, known once. Copies share the outcome. Continuations and resumed
/// coroutines always run in a later task of the event loop, never inside the
/// call that completes the future.
///
/// A function returning Future<T> may be a coroutine: it starts at once, runs
/// until its first co_await, and its return value (or escaping exception)
/// completes the future. A failed future whose error nobody ever looks at is
/// handed to report_uncaught() when the last copy goes away.
template <typename T = void>
class [[nodiscard]] Future {
 public:
  using value_type = T;
  struct promise_type;

  /// A future already completed with `value`.
  template <typename U = T>
  requires(!std::is_void_v<U>) static Future ready(U value) {
    Future future;
    future.state_->complete(std::move(value));
    return future;
  }

  /// A future already completed with no value.
  static Future ready() requires std::is_void_v<T> {
    Future future;
    future.state_->complete({});
    return future;
  }

  /// A future already failed with `error`.
  static Future failed(std::exception_ptr error) {
    Future future;
    future.state_->fail(std::move(error));
    return future;
  }

  [[nodiscard]] bool is_completed() const noexcept { return state_->completed(); }
  [[nodiscard]] bool has_error() const noexcept { return state_->failed(); }

  /// The error, or null. Reading it counts as handling it.
  [[nodiscard]] std::exception_ptr error() const noexcept { return state_->error(); }

  /// The value; rethrows the error. Only once completed.
  [[nodiscard]] const detail::Stored<T>& value() const { return state_->get(); }

  /// Calls `callback(future)` in a later task once this future completes.
  void on_complete(std::function<void(const Future&)> callback) const {
    state_->on_complete([state = state_, callback = std::move(callback)] { callback(Future(state)); });
  }

  // co_await support: always suspends and resumes in a later task, so an
  // awaiting coroutine never runs inside the code that completed the future.
  struct Awaiter {
    std::shared_ptr<detail::FutureState<T>> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
      state->on_complete([handle] { handle.resume(); });
    }
    T await_resume() const {
      if constexpr (std::is_void_v<T>) {
        state->get();
      } else {
        return state->take();
      }
    }
  };
  Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

 private:
  friend class Completer<T>;
  template <typename U>
  friend void detail::on_settled(const Future<U>& future, std::function<void()> observer);
  Future() : state_(std::make_shared<detail::FutureState<T>>()) {}
  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::FutureState<T>> state_;
};

namespace detail {

template <typename T>
struct PromiseBase {
  std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();
  std::suspend_never initial_suspend() const noexcept { return {}; }
  std::suspend_never final_suspend() const noexcept { return {}; }
  void unhandled_exception() { state->fail(std::current_exception()); }
};

template <typename T>
struct Promise : PromiseBase<T> {
  void return_value(T value) { this->state->complete(std::move(value)); }
};

template <>
struct Promise<void> : PromiseBase<void> {
  void return_void() { this->state->complete({}); }
};

}  // namespace detail

template <typename T>
void detail::on_settled(const Future<T>& future, std::function<void()> observer) {
  future.state_->on_settle(std::move(observer));
}

template <typename T>
struct Future<T>::promise_type : detail::Promise<T> {
  Future get_return_object() { return Future(this->state); }
};

/// The writing side of a Future. Copies share it; the first complete() or
/// fail() decides, a second one throws StateError. When the last copy goes
/// away without completing, the future fails with BrokenPromise, so that no
/// awaiting coroutine is left suspended forever.
template <typename T>
class Completer {
 public:
  Completer() : link_(std::make_shared<Link>()) {}

  [[nodiscard]] Future<T> future() const { return Future<T>(link_->state); }
  [[nodiscard]] bool is_completed() const noexcept { return link_->state->completed(); }

  template <typename U = T>
  requires(!std::is_void_v<U>) void complete(U value) const { link_->state->complete(std::move(value)); }

  void complete() const requires std::is_void_v<T> { link_->state->complete({}); }

  void fail(std::exception_ptr error) const { link_->state->fail(std::move(error)); }

 private:
  struct Link {
    std::shared_ptr<detail::FutureState<T>> state = std::make_shared<detail::FutureState<T>>();
    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
      if (!state->completed()) state->fail(std::make_exception_ptr(BrokenPromise()));
    }
  };
  std::shared_ptr<Link> link_;
};

/// Completes once every future in `futures` has completed: with no value, or
/// with the error of the first failed future in list order. An empty list
/// gives a future that is already complete.
Future<> when_all(std::vector<Future<>> futures);

}  // namespace parvola::async
