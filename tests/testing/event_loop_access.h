#pragma once

#include <cstddef>

#include "framework/async/event_loop.h"

namespace parvola::testing {

/// What tests and benchmarks may do with the event loop that the
/// application never does: drive it by hand.
class EventLoopAccess {
 public:
  EventLoopAccess() = delete;

  /// Runs queued tasks and Qt's posted events until no task is left; tasks
  /// posted meanwhile run too. Returns false if the queue was still not
  /// empty after `max_rounds` rounds (a task that keeps posting itself),
  /// which a caller treats as a hang.
  [[nodiscard]] static bool run_until_idle(std::size_t max_rounds = 100'000) {
    return async::EventLoop::run_until_idle(max_rounds);
  }
};

}  // namespace parvola::testing
