#pragma once

#include <exception>
#include <string>
#include <vector>

#include "framework/async/uncaught_errors.h"

namespace parvola::testing {

/// Runs the event loop until no task is left, failing the current test if
/// the loop never goes idle (a task that keeps posting itself).
void pump();

/// Collects what reaches the report of uncaught errors while it lives, and
/// restores the previous handler afterwards.
class UncaughtErrors {
 public:
  UncaughtErrors();
  ~UncaughtErrors();
  UncaughtErrors(const UncaughtErrors&) = delete;
  UncaughtErrors& operator=(const UncaughtErrors&) = delete;

  /// The reported errors' descriptions, in order.
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
  async::UncaughtErrorHandler previous_;
};

}  // namespace parvola::testing
