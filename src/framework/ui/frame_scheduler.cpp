#include "framework/ui/frame_scheduler.h"

#include <algorithm>
#include <utility>

#include "framework/async/event_loop.h"
#include "framework/async/uncaught_errors.h"
#include "framework/ui/element.h"

namespace parvola::ui {

std::shared_ptr<FrameScheduler> FrameScheduler::create(QWidget* window) {
  return std::shared_ptr<FrameScheduler>(new FrameScheduler(window));
}

void FrameScheduler::schedule(Element* element) {
  dirty_.push_back(element);
  if (task_posted_) return;
  task_posted_ = true;
  async::EventLoop::post(weak_from_this(), [this] {
    task_posted_ = false;
    run_frame();
  });
}

void FrameScheduler::forget(const Element* element) noexcept {
  std::erase(dirty_, element);
  std::replace(current_.begin(), current_.end(), const_cast<Element*>(element), static_cast<Element*>(nullptr));
}

void FrameScheduler::run_frame() {
  if (in_frame_ || dirty_.empty()) return;
  in_frame_ = true;
  current_ = std::exchange(dirty_, {});
  // Parents first: a parent's rebuild may update a dirty child in place,
  // which then has nothing left to do when its own turn comes.
  std::stable_sort(current_.begin(), current_.end(),
                   [](const Element* a, const Element* b) { return a->depth() < b->depth(); });
  for (auto* element : current_) {
    if (element) element->scheduled_ = false;
  }
  std::size_t rebuilt = 0;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    Element* element = current_[i];
    if (!element || !element->dirty()) continue;
    ++rebuilt;
    // A build that throws is reported; the other elements still rebuild.
    try {
      element->rebuild_if_dirty();
    } catch (...) {
      async::report_uncaught(std::current_exception());
    }
  }
  current_.clear();
  in_frame_ = false;
  ++frames_;
  last_frame_rebuilds_ = rebuilt;
}

}  // namespace parvola::ui
