#pragma once

#include <cstddef>
#include <functional>
#include <memory>

class QObject;

namespace parvola::testing {
class EventLoopAccess;
}

namespace parvola::async {

/// The UI thread's task queue, served by Qt's main event loop.
///
/// Tasks run first in first out, each in its own turn, never inside the call
/// that posts them. An exception escaping a task goes to report_uncaught()
/// and the loop goes on; nothing unwinds through Qt. Needs a
/// QCoreApplication (or QApplication) to be running the loop; UI thread only.
class EventLoop {
 public:
  using Task = std::function<void()>;

  EventLoop() = delete;

  /// Queues `task` to run in a later turn of the loop.
  static void post(Task task);

  /// Queues a task that belongs to `owner`: when its turn comes it runs only
  /// if `owner` is still alive, and `owner` is kept alive until it returns;
  /// otherwise it is dropped unrun. An owner that was never set counts as
  /// gone.
  static void post(std::weak_ptr<const void> owner, Task task);

  /// Queues a task that belongs to the QObject `context`: dropped unrun if
  /// `context` has been destroyed by the time its turn comes. A null context
  /// counts as destroyed.
  static void post(const QObject* context, Task task);

  /// Number of tasks queued and not yet run.
  [[nodiscard]] static std::size_t pending() noexcept;

 private:
  // Tests and benchmarks drive the loop by hand through
  // testing::EventLoopAccess (tests/testing/event_loop_access.h).
  friend class parvola::testing::EventLoopAccess;

  /// Runs queued tasks and Qt's posted events until no task is left. Tasks
  /// posted meanwhile run too. Returns false if the queue was still not
  /// empty after `max_rounds` rounds (a task that keeps posting itself),
  /// which a caller treats as a hang.
  [[nodiscard]] static bool run_until_idle(std::size_t max_rounds);
};

}  // namespace parvola::async
