#pragma once

#include <QWidget>
#include <cstddef>
#include <memory>
#include <vector>

namespace parvola::ui {

class Element;
struct FrameSchedulerTestAccess;

/// Collects the elements marked dirty and rebuilds them together in one
/// frame: a single task posted on the event loop however many elements are
/// marked, each element rebuilt once, parents before children. One per
/// mounted tree, held by shared_ptr so that a posted frame task can tell
/// whether its scheduler is still there; UI thread only.
class FrameScheduler : public std::enable_shared_from_this<FrameScheduler> {
 public:
  [[nodiscard]] static std::shared_ptr<FrameScheduler> create(QWidget* window);
  FrameScheduler(const FrameScheduler&) = delete;
  FrameScheduler& operator=(const FrameScheduler&) = delete;

  [[nodiscard]] QWidget* window() const noexcept { return window_; }

  /// Adds a dirty element; posts the frame task if none is pending.
  void schedule(Element* element);
  /// Forgets an element that is being unmounted.
  void forget(const Element* element) noexcept;

  /// Runs the pending frame now (the posted task then finds nothing to do).
  void run_frame();

 private:
  friend struct FrameSchedulerTestAccess;

  explicit FrameScheduler(QWidget* window) : window_(window) {}

  QWidget* window_;
  std::vector<Element*> dirty_;
  std::vector<Element*> current_;  // the frame being run; entries of unmounted elements are null
  bool task_posted_ = false;
  bool in_frame_ = false;
  std::size_t frames_ = 0;               // frames run so far
  std::size_t last_frame_rebuilds_ = 0;  // elements rebuilt in the last one
};

}  // namespace parvola::ui
