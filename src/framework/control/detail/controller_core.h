#pragma once

#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"
#include "framework/async/subscription.h"
#include "framework/control/detail/state_core.h"
#include "framework/control/emitter.h"

namespace parvola::control::detail {

// Everything of a controller that asynchronous work touches. The controller
// owns it by shared_ptr; a close in progress and every invocation that waits
// hold it too, so they never reach into a controller that has gone away.
template <typename Event, typename State>
struct ControllerCore {
  using EventPtr = std::shared_ptr<const Event>;

  explicit ControllerCore(std::shared_ptr<const State> initial) : state(std::move(initial)) {}

  // The state core shares this object's lifetime (aliasing shared_ptr).
  static std::shared_ptr<StateCore<State>> state_of(const std::shared_ptr<ControllerCore>& core) {
    return {core, &core->state};
  }

  StateCore<State> state;
  async::BroadcastChannel<EventPtr> events;
  std::vector<async::Subscription> registrations;  // one per registered event class
  std::vector<std::type_index> registered;         // those classes
  std::vector<Emitter<State>> in_progress;         // emitters of invocations that wait
  std::optional<async::Future<>> closing;          // set by the first close()
};

}  // namespace parvola::control::detail
