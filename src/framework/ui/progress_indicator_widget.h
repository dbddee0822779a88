#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "framework/theme/progress_indicator_style.h"

class QPainter;

namespace parvola::ui {

/// The widget of the indeterminate circular progress indicator. It fills
/// its own square (opaque paint), so each animation step repaints only that
/// square. Its timer runs only while it is visible and its window is not
/// minimised; the animation time it shows keeps growing across pauses, so a
/// kept indicator never restarts. Screen readers see a busy progress bar.
class ProgressIndicatorWidget final : public QWidget {
  Q_OBJECT

 public:
  /// One run of the motion: 4 expand/collapse cycles.
  static constexpr int kCycleMs = 5400;
  /// Time between animation steps.
  static constexpr int kFrameMs = 16;

  explicit ProgressIndicatorWidget(QWidget* parent = nullptr);
  ~ProgressIndicatorWidget() override;

  void set_style(const theme::ProgressIndicatorStyle& style, const QColor& background);
  [[nodiscard]] const theme::ProgressIndicatorStyle& style_values() const noexcept { return style_; }

  /// Whether the animation timer is running now.
  [[nodiscard]] bool running() const noexcept { return timer_.isActive(); }
  /// Timer ticks so far.
  [[nodiscard]] std::uint64_t ticks() const noexcept { return ticks_; }
  /// Milliseconds of animation shown so far (paused time excluded).
  [[nodiscard]] qint64 animation_time() const;
  /// Goes on from animation time `ms` (for still pictures of a given moment).
  void seek(qint64 ms);
  /// Indicators with a running timer in the whole process.
  [[nodiscard]] static int running_count() noexcept;

  /// Head and tail of the arc at time `ms`, in degrees clockwise from 12
  /// o'clock; head >= tail.
  struct Arc {
    double head;
    double tail;
  };
  [[nodiscard]] static Arc arc_at(qint64 ms);

  /// Paints the indicator as at `ms` into a square of the style's size.
  void paint(QPainter& painter, qint64 ms) const;

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update_running();
  void watch_window();

  theme::ProgressIndicatorStyle style_;
  QColor background_;
  QBasicTimer timer_;
  QElapsedTimer since_start_;
  qint64 shown_before_ = 0;  // animation time accumulated before the current run
  std::uint64_t ticks_ = 0;
  QPointer<QWidget> watched_window_;
};

}  // namespace parvola::ui
