#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "framework/theme/progress_indicator_style.h"
#include "framework/ui/detail/arc_raster.h"

class QPainter;

namespace parvola::ui {

class WindowSight;
struct ProgressIndicatorTestAccess;

/// The widget of the indeterminate circular progress indicator.
///
/// It moves at the display's refresh rate, and only while a person can see
/// it: shown, in a window that WindowSight reports seen (not minimised,
/// covered, on another desktop or behind a locked session). Its animation
/// time stands still while it waits, so it goes on from the frame it
/// showed last and a kept indicator never restarts.
///
/// A frame costs little: the arc is drawn into the widget's own picture by
/// detail::ArcRaster, which redraws only the pixels that change (near the
/// arc's two ends), and those pixels go on screen directly
/// (detail::paint_direct) whenever nothing else is drawn over the indicator,
/// otherwise through an ordinary update of just those pixels. The widget
/// fills its own square (opaque paint). Screen readers see a busy progress
/// bar.
class ProgressIndicatorWidget final : public QWidget {
  Q_OBJECT

 public:
  /// One run of the motion: 4 expand/collapse cycles.
  static constexpr int kCycleMs = 5400;

  explicit ProgressIndicatorWidget(QWidget* parent = nullptr);
  ~ProgressIndicatorWidget() override;

  void set_style(const theme::ProgressIndicatorStyle& style, const QColor& background);
  [[nodiscard]] const theme::ProgressIndicatorStyle& style_values() const noexcept { return style_; }

  /// Whether the animation is running now.
  [[nodiscard]] bool running() const noexcept { return timer_.isActive(); }
  /// Milliseconds of animation shown so far (waiting time excluded).
  [[nodiscard]] qint64 animation_time() const;

  /// Head and tail of the arc at time `ms`, in degrees clockwise from 12
  /// o'clock; head >= tail.
  struct Arc {
    double head;
    double tail;
  };
  [[nodiscard]] static Arc arc_at(qint64 ms);

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend struct ProgressIndicatorTestAccess;

  void watch_window();
  void update_running();
  void step();
  void schedule_next();
  void seek(qint64 ms);
  [[nodiscard]] static int running_count() noexcept;
  // The indicator as at `ms`, drawn afresh (for still pictures).
  [[nodiscard]] QImage picture_at(qint64 ms) const;
  // The picture's geometry and colours for the current style and scale.
  void configure_raster();
  [[nodiscard]] qint64 frame_interval_ns() const;

  theme::ProgressIndicatorStyle style_;
  QColor background_;
  detail::ArcRaster raster_;
  QBasicTimer timer_;
  QElapsedTimer since_start_;
  qint64 shown_before_ = 0;   // animation time accumulated before the current run
  qint64 next_frame_ns_ = 0;  // when the next frame is due, on since_start_
  std::uint64_t frames_ = 0;
  bool painted_ = false;  // painted once through a paint event since shown
  QPointer<WindowSight> sight_;
};

}  // namespace parvola::ui
