#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

#include "framework/ui/frame_scheduler.h"
#include "framework/ui/progress_indicator_widget.h"

namespace parvola::ui {

/// What tests read and do to a progress indicator beyond its public API.
struct ProgressIndicatorTestAccess {
  /// Animation steps (timer ticks) so far.
  static std::uint64_t ticks(const ProgressIndicatorWidget& indicator) { return indicator.frames_; }
  /// Goes on from animation time `ms` (for still pictures of a given moment).
  static void seek(ProgressIndicatorWidget& indicator, qint64 ms) { indicator.seek(ms); }
  /// Indicators whose animation runs, in the whole process.
  static int running_count() { return ProgressIndicatorWidget::running_count(); }
  /// Draws the next frame now, as a timer tick does.
  static void step(ProgressIndicatorWidget& indicator) { indicator.step(); }
  /// The picture the indicator shows now.
  static const QImage& picture(const ProgressIndicatorWidget& indicator) { return indicator.raster_.image(); }
  /// The indicator's picture as at `ms`, drawn afresh.
  static QImage picture_at(const ProgressIndicatorWidget& indicator, qint64 ms) { return indicator.picture_at(ms); }
};

/// What tests read of a frame scheduler.
struct FrameSchedulerTestAccess {
  /// Frames run so far.
  static std::size_t frames(const FrameScheduler& scheduler) { return scheduler.frames_; }
  /// Elements rebuilt in the last frame.
  static std::size_t last_frame_rebuilds(const FrameScheduler& scheduler) { return scheduler.last_frame_rebuilds_; }
};

}  // namespace parvola::ui
