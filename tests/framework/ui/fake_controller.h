#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"

namespace parvola::ui::test {

/// A state for the fake controller; compared by identity in the tests.
struct Status {
  std::string name;
};
using StatusPtr = std::shared_ptr<const Status>;

/// The least a StateSource needs: a current state, a state stream and a
/// close the test completes by hand (or that fails at once).
class FakeController {
 public:
  explicit FakeController(StatusPtr initial, std::vector<std::string>* log = nullptr)
      : state_(std::move(initial)), log_(log) {
    ++alive;
  }
  ~FakeController() {
    --alive;
    if (!closing.is_completed()) closing.complete();  // an unused completer would report a broken promise
  }

  [[nodiscard]] const StatusPtr& state() const { return state_; }
  [[nodiscard]] async::Stream<StatusPtr> stream() const { return states_.stream(); }

  /// Publishes a state (delivered in a later task).
  void publish(StatusPtr state) {
    state_ = state;
    states_.add(std::move(state));
  }

  async::Future<> close() {
    ++closes;
    if (log_) log_->push_back("close");
    if (fail_close) return async::Future<>::failed(std::make_exception_ptr(std::runtime_error("close failed")));
    (void)states_.close();
    return closing.future();
  }

  [[nodiscard]] std::size_t listeners() const { return states_.listener_count(); }

  int closes = 0;
  bool fail_close = false;
  async::Completer<> closing;
  static inline int alive = 0;

 private:
  StatusPtr state_;
  async::BroadcastChannel<StatusPtr> states_;
  std::vector<std::string>* log_;
};

}  // namespace parvola::ui::test
