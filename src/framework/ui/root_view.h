#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

#include "framework/ui/component.h"
#include "framework/ui/element.h"
#include "framework/ui/frame_scheduler.h"

namespace parvola::ui {

class RootElement;

/// A component tree mounted into a widget: the root of the element tree,
/// its frame scheduler, and the widget that holds what the tree shows.
/// Destroying it unmounts the tree. UI thread only.
class RootView {
 public:
  /// Mounts `root` now into `host`, or into a new top-level window (an
  /// AppWindow) that this view owns (not shown yet) when `host` is null.
  explicit RootView(ComponentPtr root, QWidget* host = nullptr);
  ~RootView();
  RootView(const RootView&) = delete;
  RootView& operator=(const RootView&) = delete;

  /// The widget the tree is mounted in (the window).
  [[nodiscard]] QWidget* window() const noexcept;
  /// The element of the root component.
  [[nodiscard]] Element* root_element() const noexcept;
  [[nodiscard]] FrameScheduler& scheduler() noexcept { return *scheduler_; }

  /// Hands the root a new description (reconciled like any child).
  void set_root(ComponentPtr root);
  /// Runs the pending frame now.
  void run_frame() { scheduler_->run_frame(); }

 private:
  std::unique_ptr<QWidget> owned_window_;
  QWidget* window_;
  std::shared_ptr<FrameScheduler> scheduler_;
  std::unique_ptr<RootElement> root_;
};

/// The first size of an application's window, in logical pixels (the same
/// at any screen scale), and the least it may be made.
struct WindowSize {
  /// What the window asks for on a screen with room for it.
  QSize preferred{1280, 720};
  /// At most this share of the screen's available width and height.
  qreal screen_share = 0.85;
  /// The least size (empty: what the content asks for).
  QSize minimum;
};

/// Where a window of `size` first goes in `available` (a screen's available
/// geometry): the preferred size, shrunk to the share of the available
/// geometry and grown to the minimum (but never past the available
/// geometry), centred in it.
[[nodiscard]] QRect initial_window_geometry(const WindowSize& size, const QRect& available);

/// Starts the toolkit with `root`: schedules, on the event loop, the
/// mounting of the root into a new top-level window, its sizing (`size`, on
/// the primary screen) and its showing (the first frame), and returns at
/// once. The view lives until the application quits (or QApplication goes).
/// Needs a QApplication.
void run_app(ComponentPtr root, WindowSize size = {});

/// As above, with the window's preferred size; no minimum beyond the
/// content's.
void run_app(ComponentPtr root, QSize preferred);

/// The view run_app() made, once its task has run; null before.
[[nodiscard]] RootView* app_root_view();

/// Runs `task` on the event loop a moment (a tenth of a second) after the
/// window of `window` has drawn its first frame and sent it to the screen,
/// time for the frame to get there first; counted from now when that has
/// happened already. For what the first frame need not wait for. Dropped if
/// the window goes first. UI thread only.
void after_first_frame(QWidget& window, std::function<void()> task);

}  // namespace parvola::ui
