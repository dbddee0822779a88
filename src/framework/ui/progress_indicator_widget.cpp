#include "framework/ui/progress_indicator_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "framework/ui/detail/accessible_factory.h"
#include "framework/ui/detail/direct_paint.h"
#include "framework/ui/window_sight.h"

namespace parvola::ui {
namespace {

int g_running = 0;

// Four expand/collapse cycles per run: each cycle's head moves on 250
// degrees (expand), then its tail follows (collapse), over a constant
// rotation of 1520 degrees per run; every move takes 667 ms with the
// fast-out-slow-in curve.
constexpr std::array<int, 4> kExpandDelayMs = {0, 1350, 2700, 4050};
constexpr std::array<int, 4> kCollapseDelayMs = {667, 2017, 3367, 4717};
constexpr int kMoveMs = 667;
constexpr double kCycleDegrees = 250;
constexpr double kRotationDegrees = 1520;
constexpr double kMinArcDegrees = 20;  // a short arc stays visible when collapsed

// The fast-out-slow-in curve: the cubic Bézier from (0, 0) to (1, 1) with
// control points (0.4, 0) and (0.2, 1). Its x is solved for the curve's
// parameter by Newton's method (bisection where the slope is flat), then y
// read there: a few dozen operations, exact to 1e-9.
double fast_out_slow_in(double x) {
  constexpr double x1 = 0.4, y1 = 0.0, x2 = 0.2, y2 = 1.0;
  const auto bezier = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  const auto slope = [](double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
  };
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(t, x1, x2) - x;
    if (std::abs(error) < 1e-9) return bezier(t, y1, y2);
    const double d = slope(t, x1, x2);
    if (std::abs(d) < 1e-6) break;
    t = std::clamp(t - error / d, 0.0, 1.0);
  }
  double low = 0, high = 1;
  t = x;
  for (int i = 0; i < 40; ++i) {
    const double at = bezier(t, x1, x2);
    if (std::abs(at - x) < 1e-9) break;
    (at < x ? low : high) = t;
    t = (low + high) / 2;
  }
  return bezier(t, y1, y2);
}

double progress(int t, int delay) {
  const double f = static_cast<double>(t - delay) / kMoveMs;
  return f <= 0 ? 0 : (f >= 1 ? 1 : fast_out_slow_in(f));
}

// Screen readers see a progress bar that is busy.
class ProgressIndicatorAccessible final : public QAccessibleWidget {
 public:
  explicit ProgressIndicatorAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.busy = true;
    return s;
  }
};

// The logical rectangles of the widget that hold the changed device pixels.
QRegion logical_region(const detail::ArcRaster::Changes& changes, qreal scale) {
  QRegion region;
  for (const QRect& rect : changes) region += detail::logical_rect(rect, scale);
  return region;
}

}  // namespace

ProgressIndicatorWidget::ProgressIndicatorWidget(QWidget* parent) : QWidget(parent) {
  detail::install_accessible<ProgressIndicatorWidget>(
      [](QWidget* widget) -> QAccessibleInterface* { return new ProgressIndicatorAccessible(widget); });
  // We fill our own square: Qt then repaints only it on each step, not the
  // parent underneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleDescription(QStringLiteral("busy"));
  set_style(style_, background_);
}

ProgressIndicatorWidget::~ProgressIndicatorWidget() {
  if (timer_.isActive()) {
    timer_.stop();
    --g_running;
  }
}

void ProgressIndicatorWidget::set_style(const theme::ProgressIndicatorStyle& style, const QColor& background) {
  const bool resize = style.size != style_.size || minimumWidth() == 0;
  style_ = style;
  background_ = background;
  if (resize) {
    const int side = static_cast<int>(std::lround(style_.size));
    setFixedSize(side, side);
  }
  configure_raster();
  update();
}

QSize ProgressIndicatorWidget::sizeHint() const {
  const int side = static_cast<int>(std::lround(style_.size));
  return {side, side};
}

qint64 ProgressIndicatorWidget::animation_time() const {
  return shown_before_ + (timer_.isActive() ? since_start_.elapsed() : 0);
}

void ProgressIndicatorWidget::seek(qint64 ms) {
  shown_before_ = ms;
  if (timer_.isActive()) {
    since_start_.start();
    next_frame_ns_ = 0;
  }
  configure_raster();
  const Arc arc = arc_at(animation_time());
  const auto changes = raster_.draw(arc.head, arc.tail);
  if (!changes.empty()) update(logical_region(changes, raster_.image().devicePixelRatio()));
}

int ProgressIndicatorWidget::running_count() noexcept { return g_running; }

QImage ProgressIndicatorWidget::picture_at(qint64 ms) const {
  detail::ArcRaster raster;
  raster.configure(raster_.geometry(), background_.rgb(), style_.color.rgb());
  const Arc arc = arc_at(ms);
  (void)raster.draw(arc.head, arc.tail);
  return raster.image();
}

ProgressIndicatorWidget::Arc ProgressIndicatorWidget::arc_at(qint64 ms) {
  const int t = static_cast<int>(ms % kCycleMs);
  double head = kRotationDegrees * t / kCycleMs;
  double tail = head;
  for (std::size_t c = 0; c < kExpandDelayMs.size(); ++c) {
    head += progress(t, kExpandDelayMs[c]) * kCycleDegrees;
    tail += progress(t, kCollapseDelayMs[c]) * kCycleDegrees;
  }
  return {head, tail - kMinArcDegrees};
}

void ProgressIndicatorWidget::configure_raster() {
  const detail::ArcRaster::Geometry geometry{
      .side = static_cast<double>(width()),
      .diameter = style_.diameter,
      .stroke = style_.stroke_width,
      .scale = devicePixelRatioF(),
  };
  raster_.configure(geometry, background_.rgb(), style_.color.rgb());
}

void ProgressIndicatorWidget::paintEvent(QPaintEvent* event) {
  configure_raster();
  if (raster_.stale()) {
    const Arc arc = arc_at(animation_time());
    (void)raster_.draw(arc.head, arc.tail);
    // The whole picture is new: what this event leaves out comes next.
    if (!event->region().contains(rect())) update();
  }
  painted_ = true;
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), raster_.image());
}

void ProgressIndicatorWidget::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  step();
  schedule_next();
}

// The picture keeps the scale it was configured with: when the window's
// scale changes, direct painting declines, and the repaint that the change
// brings reconfigures the picture.
void ProgressIndicatorWidget::step() {
  ++frames_;
  const Arc arc = arc_at(animation_time());
  const auto changes = raster_.draw(arc.head, arc.tail);
  if (changes.empty()) return;
  if (painted_ && detail::paint_direct(*this, raster_.image(), std::span(changes.begin(), changes.count))) return;
  update(logical_region(changes, raster_.image().devicePixelRatio()));
}

qint64 ProgressIndicatorWidget::frame_interval_ns() const {
  const QScreen* on = screen();
  qreal rate = on ? on->refreshRate() : 60;
  if (!(rate >= 20 && rate <= 1000)) rate = 60;  // a screen that does not say
  return static_cast<qint64>(1e9 / rate);
}

// Frames fall due one display refresh apart, counted from the start of the
// run, so that rounding each wait to whole milliseconds does not drift; a
// late frame moves the count on rather than hurrying the next one.
void ProgressIndicatorWidget::schedule_next() {
  const qint64 interval = frame_interval_ns();
  const qint64 now = since_start_.nsecsElapsed();
  next_frame_ns_ += interval;
  if (next_frame_ns_ < now + interval / 4) next_frame_ns_ = now + interval;
  const auto wait_ms = std::max<qint64>(1, (next_frame_ns_ - now + 500'000) / 1'000'000);
  timer_.start(static_cast<int>(wait_ms), Qt::PreciseTimer, this);
}

void ProgressIndicatorWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watch_window();
  update_running();
}

void ProgressIndicatorWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  painted_ = false;
  update_running();
}

void ProgressIndicatorWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) {
    painted_ = false;
    watch_window();
    update_running();
  }
}

void ProgressIndicatorWidget::watch_window() {
  WindowSight& sight = WindowSight::of(*this);
  if (&sight == sight_) return;
  if (sight_) disconnect(sight_, nullptr, this, nullptr);
  sight_ = &sight;
  connect(sight_, &WindowSight::changed, this, &ProgressIndicatorWidget::update_running);
}

void ProgressIndicatorWidget::update_running() {
  const bool should_run = isVisible() && sight_ && sight_->seen();
  if (should_run == timer_.isActive()) return;
  if (should_run) {
    since_start_.start();
    next_frame_ns_ = 0;
    schedule_next();
    ++g_running;
  } else {
    shown_before_ += since_start_.elapsed();
    timer_.stop();
    --g_running;
  }
}

}  // namespace parvola::ui
