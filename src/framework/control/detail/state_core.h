#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"
#include "framework/values/value.h"

namespace parvola::control::detail {

// What a controller and every emitter it hands out share: the current state,
// the applied flag and the state stream. Emitters hold it by shared_ptr, so
// an emit never touches a controller that has gone away.
template <typename State>
struct StateCore {
  using StatePtr = std::shared_ptr<const State>;

  explicit StateCore(StatePtr initial) : current(std::move(initial)) {}

  [[nodiscard]] bool closed() const noexcept { return states.is_closed(); }

  // Makes `state` current at once and publishes it in a later task, unless
  // the controller is closed or `state` equals the current state after a
  // first state was applied. The initial state does not count as applied,
  // so the first emit of a controller's life is published even when equal.
  void apply(StatePtr state) {
    if (closed()) return;
    if (applied && values::equal(state, current)) return;
    current = state;
    applied = true;
    states.add(std::move(state));
  }

  StatePtr current;
  bool applied = false;
  async::BroadcastChannel<StatePtr> states;
};

// One invocation's emitter: its flags and its "done" signal, which fires
// once the emitter is cancelled or its invocation has finished.
template <typename State>
struct EmitterState {
  explicit EmitterState(std::shared_ptr<StateCore<State>> core) : core(std::move(core)) {}
  EmitterState(const EmitterState&) = delete;
  EmitterState& operator=(const EmitterState&) = delete;
  ~EmitterState() { signal_done(); }

  void signal_done() {
    if (done && !done->is_completed()) done->complete();
  }

  std::shared_ptr<StateCore<State>> core;
  bool cancelled = false;
  bool completed = false;
  std::optional<async::Completer<>> done;  // made only when someone waits for it
};

}  // namespace parvola::control::detail
