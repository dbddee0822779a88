#pragma once

#include <chrono>
#include <functional>

namespace parvola::host::testing {

/// Runs Qt's event loop, waiting for events (sockets, processes, timers),
/// until `done` holds. A watchdog gives up after `watchdog`: returns false.
/// Objects deleted later are deleted on the way.
[[nodiscard]] bool run_until(const std::function<bool()>& done,
                             std::chrono::milliseconds watchdog = std::chrono::seconds(20));

}  // namespace parvola::host::testing
