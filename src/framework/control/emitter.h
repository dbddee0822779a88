#pragma once

#include <memory>
#include <stdexcept>
#include <utility>

#include "framework/async/future.h"
#include "framework/control/detail/state_core.h"

namespace parvola::control {

template <typename Event, typename State>
class Controller;

/// The handle through which one handler invocation asks its controller to
/// apply states. Each invocation gets its own; copies share it, so a handler
/// may keep it beyond its own end.
///
/// Calling it with a state applies that state unless the emitter has been
/// cancelled (the controller closed while the invocation was in progress),
/// the controller is closed, or the state equals the current state after a
/// first state was applied; an ignored call is not an error. An emitter whose
/// invocation has finished is completed, not cancelled, and still applies.
/// UI thread only.
template <typename State>
class Emitter {
 public:
  using StatePtr = std::shared_ptr<const State>;

  /// Applies `state` (see above). A null state is a programming error and
  /// throws std::invalid_argument.
  void operator()(StatePtr state) const {
    if (!state) throw std::invalid_argument("a controller cannot emit a null state");
    if (state_->cancelled) return;
    state_->core->apply(std::move(state));
  }

  /// True once the controller closed while this emitter's invocation was
  /// still in progress; every later call is ignored.
  [[nodiscard]] bool is_cancelled() const noexcept { return state_->cancelled; }

  /// True once this emitter's invocation has finished, normally or not.
  [[nodiscard]] bool is_completed() const noexcept { return state_->completed; }

  /// Completes once the emitter is cancelled or completed, whichever comes
  /// first; already complete when one of them has happened.
  [[nodiscard]] async::Future<> done() const {
    if (state_->cancelled || state_->completed) return async::Future<>::ready();
    if (!state_->done) state_->done.emplace();
    return state_->done->future();
  }

 private:
  template <typename, typename>
  friend class Controller;

  explicit Emitter(std::shared_ptr<detail::StateCore<State>> core)
      : state_(std::make_shared<detail::EmitterState<State>>(std::move(core))) {}

  void cancel() const {
    state_->cancelled = true;
    state_->signal_done();
  }

  void complete() const {
    state_->completed = true;
    state_->signal_done();
  }

  std::shared_ptr<detail::EmitterState<State>> state_;
};

}  // namespace parvola::control
