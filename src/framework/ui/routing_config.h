#pragma once

#include <variant>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"
#include "framework/ui/page.h"

namespace parvola::ui {

/// Where the application frame takes its pages from (the router implements
/// it). UI thread only.
class RoutingConfig {
 public:
  virtual ~RoutingConfig() = default;

  /// The page stack to show now, bottom first. A new list replaces the
  /// whole stack.
  [[nodiscard]] virtual std::vector<Page> pages() = 0;

  /// A notice for each change of pages(); the frame reads pages() again in
  /// its next frame.
  [[nodiscard]] virtual async::Stream<std::monostate> changes() const = 0;

  /// A back request from the host. True if handled; false if there was
  /// nothing to go back to.
  [[nodiscard]] virtual async::Future<bool> handle_back() = 0;
};

}  // namespace parvola::ui
