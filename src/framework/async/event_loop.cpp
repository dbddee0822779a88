#include "framework/async/event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

#include "framework/async/uncaught_errors.h"

namespace parvola::async {
namespace {

// One Qt event stands for "the queue has work". Tasks posted while a batch
// runs wait for the next batch, so Qt gets to paint and read input between
// batches even when tasks keep posting tasks.
class Dispatcher final : public QObject {
 public:
  static Dispatcher& instance() {
    static auto* dispatcher = new Dispatcher;  // lives as long as the process
    return *dispatcher;
  }

  void post(EventLoop::Task task) {
    queue_.push_back(std::move(task));
    schedule();
  }

  [[nodiscard]] std::size_t pending() const noexcept { return queue_.size(); }

  // See EventLoop::run_until_idle.
  bool drain_by_hand(std::size_t max_rounds) {
    const bool outer = !draining_by_hand_;
    draining_by_hand_ = true;
    bool idle = false;
    for (std::size_t round = 0; round < max_rounds && !idle; ++round) {
      run_batch();
      // Let Qt deliver what the tasks caused (updates, deferred deletes,
      // timers that are due) before deciding that nothing is left.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      idle = queue_.empty();
    }
    if (outer) {
      draining_by_hand_ = false;
      if (!idle) schedule();  // hands what is left back to Qt
    }
    return idle;
  }

  void run_batch() {
    scheduled_ = false;
    for (std::size_t n = queue_.size(); n > 0 && !queue_.empty(); --n) {
      EventLoop::Task task = std::move(queue_.front());
      queue_.pop_front();
      try {
        task();
      } catch (...) {
        report_uncaught(std::current_exception());
      }
    }
    if (!queue_.empty()) schedule();
  }

 protected:
  void customEvent(QEvent* event) override {
    if (event->type() == kRunEvent) run_batch();
  }

 private:
  static inline const auto kRunEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

  void schedule() {
    if (scheduled_ || draining_by_hand_) return;
    scheduled_ = true;
    QCoreApplication::postEvent(this, new QEvent(kRunEvent));
  }

  std::deque<EventLoop::Task> queue_;
  bool scheduled_ = false;
  // While drain_by_hand() drives the queue, Qt is not asked to serve it too;
  // otherwise Qt's own delivery could run an endless chain of tasks inside
  // one call and defeat the watchdog.
  bool draining_by_hand_ = false;
};

}  // namespace

void EventLoop::post(Task task) { Dispatcher::instance().post(std::move(task)); }

void EventLoop::post(std::weak_ptr<const void> owner, Task task) {
  post([owner = std::move(owner), task = std::move(task)] {
    if (const auto alive = owner.lock()) task();
  });
}

void EventLoop::post(const QObject* context, Task task) {
  post([context = QPointer<const QObject>(context), task = std::move(task)] {
    if (context) task();
  });
}

std::size_t EventLoop::pending() noexcept { return Dispatcher::instance().pending(); }

bool EventLoop::run_until_idle(std::size_t max_rounds) { return Dispatcher::instance().drain_by_hand(max_rounds); }

}  // namespace parvola::async
