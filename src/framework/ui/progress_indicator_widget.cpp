#include "framework/ui/progress_indicator_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "framework/cpu/vector_state.h"
#include "framework/ui/detail/accessible_factory.h"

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

const QEasingCurve& fast_out_slow_in() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return c;
  }();
  return curve;
}

double progress(int t, int delay) {
  const double f = static_cast<double>(t - delay) / kMoveMs;
  return f <= 0 ? 0 : (f >= 1 ? 1 : fast_out_slow_in().valueForProgress(f));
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

int ProgressIndicatorWidget::running_count() noexcept { return g_running; }

void ProgressIndicatorWidget::set_style(const theme::ProgressIndicatorStyle& style, const QColor& background) {
  const bool resize = style.size != style_.size || minimumWidth() == 0;
  style_ = style;
  background_ = background;
  if (resize) {
    const int side = static_cast<int>(std::lround(style_.size));
    setFixedSize(side, side);
  }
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
  if (timer_.isActive()) since_start_.start();
  update();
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

void ProgressIndicatorWidget::paint(QPainter& painter, qint64 ms) const {
  painter.fillRect(QRectF(0, 0, width(), height()), background_);
  // Qt's AVX fill leaves the vector state dirty; the easing, the arc's
  // geometry and Qt's stroking of it below are floating-point work that
  // would pay for that (see clear_upper_vector_state).
  cpu::clear_upper_vector_state();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(style_.color, style_.stroke_width);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // The arc's outer diameter includes the stroke; the pen runs on its middle.
  const qreal d = style_.diameter - style_.stroke_width;
  const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
  const Arc arc = arc_at(ms);
  // Qt counts in 1/16 degree, counter-clockwise from 3 o'clock.
  painter.drawArc(circle, static_cast<int>(std::lround((90.0 - arc.tail) * 16)),
                  static_cast<int>(std::lround(-(arc.head - arc.tail) * 16)));
}

void ProgressIndicatorWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  paint(painter, animation_time());
}

void ProgressIndicatorWidget::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) {
    QWidget::timerEvent(event);
    return;
  }
  ++ticks_;
  update();
}

void ProgressIndicatorWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  watch_window();
  update_running();
}

void ProgressIndicatorWidget::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  update_running();
}

void ProgressIndicatorWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange) watch_window();
}

bool ProgressIndicatorWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_window_ &&
      (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
    update_running();
  }
  return QWidget::eventFilter(watched, event);
}

void ProgressIndicatorWidget::watch_window() {
  QWidget* top = window();
  if (top == watched_window_ || top == this) return;
  if (watched_window_) watched_window_->removeEventFilter(this);
  watched_window_ = top;
  top->installEventFilter(this);
}

void ProgressIndicatorWidget::update_running() {
  const QWidget* top = window();
  const bool should_run = isVisible() && top && !(top->windowState() & Qt::WindowMinimized);
  if (should_run == timer_.isActive()) return;
  if (should_run) {
    since_start_.start();
    timer_.start(kFrameMs, Qt::PreciseTimer, this);
    ++g_running;
  } else {
    shown_before_ += since_start_.elapsed();
    timer_.stop();
    --g_running;
  }
}

}  // namespace parvola::ui
