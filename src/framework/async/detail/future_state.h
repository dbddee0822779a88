#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/async/errors.h"
#include "framework/async/event_loop.h"
#include "framework/async/uncaught_errors.h"

namespace parvola::async::detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The shared heart of a future: its outcome and who waits for it. Single
// threaded; every waiter is resumed in a later task of the event loop.
template <typename T>
class FutureState {
 public:
  FutureState() = default;
  FutureState(const FutureState&) = delete;
  FutureState& operator=(const FutureState&) = delete;

  ~FutureState() {
    // A failure that nobody looked at must not vanish.
    if (error_ && !observed_) report_uncaught(error_);
  }

  [[nodiscard]] bool completed() const noexcept { return completed_; }
  [[nodiscard]] bool failed() const noexcept { return completed_ && error_ != nullptr; }

  void complete(Stored<T> value) {
    if (completed_) throw StateError("future already completed");
    value_.emplace(std::move(value));
    finish();
  }

  void fail(std::exception_ptr error) {
    if (completed_) throw StateError("future already completed");
    error_ = error ? error : std::make_exception_ptr(std::logic_error("empty error"));
    finish();
  }

  // Runs `observer` inside the call that completes this state, before any
  // waiter is posted (at once when it is already complete). An observer
  // only notes that the outcome is known: it must not throw, and it does
  // not count as looking at the error.
  void on_settle(std::function<void()> observer) {
    if (completed_) {
      observer();
    } else {
      observers_.push_back(std::move(observer));
    }
  }

  // Runs `waiter` in a later task once the outcome is known (at once posted
  // when it already is). Registering a waiter counts as looking at the error.
  void on_complete(std::function<void()> waiter) {
    observed_ = true;
    if (completed_) {
      EventLoop::post(std::move(waiter));
    } else {
      waiters_.push_back(std::move(waiter));
    }
  }

  [[nodiscard]] std::exception_ptr error() noexcept {
    observed_ = true;
    return error_;
  }

  // The value, or the error thrown. Only after completion.
  const Stored<T>& get() {
    observed_ = true;
    if (!completed_) throw StateError("future not completed yet");
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }

  Stored<T> take() {
    observed_ = true;
    if (!completed_) throw StateError("future not completed yet");
    if (error_) std::rethrow_exception(error_);
    return std::move(*value_);
  }

 private:
  void finish() {
    completed_ = true;
    for (auto& observer : std::exchange(observers_, {})) observer();
    for (auto& waiter : waiters_) EventLoop::post(std::move(waiter));
    waiters_.clear();
  }

  bool completed_ = false;
  bool observed_ = false;
  std::optional<Stored<T>> value_;
  std::exception_ptr error_;
  std::vector<std::function<void()>> observers_;
  std::vector<std::function<void()>> waiters_;
};

}  // namespace parvola::async::detail
