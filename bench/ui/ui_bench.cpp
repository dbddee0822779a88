#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/event_loop.h"
#include "framework/async/future.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/detail/arc_raster.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "framework/ui/root_view.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "framework/ui/theme_scope.h"
#include "framework/ui/top_bar.h"
#include "testing/event_loop_access.h"

namespace parvola::ui {
namespace {

const theme::Theme& bench_theme() {
  static const theme::Theme theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  return theme;
}

// A stateless component around one text: two components per item.
class Item final : public StatelessComponent {
 public:
  explicit Item(int n) : n_(n) {}
  ComponentPtr build(BuildContext&) const override { return text(QString::number(n_)); }

 private:
  int n_;
};

// 1,000 components under one theme scope and one column: 499 items of two
// components each, the scope and the column.
ComponentPtr thousand_components() {
  std::vector<ComponentPtr> items;
  for (int i = 0; i < 499; ++i) items.push_back(std::make_shared<Item>(i));
  return theme_scope(bench_theme(), column(std::move(items)));
}

// Mounting (element tree and widgets) of a fresh 1,000-component tree into a
// window that is not shown; the unmounting is timed by the next benchmark.
void BM_MountThousandComponents(benchmark::State& state) {
  QWidget host;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = thousand_components();
    state.ResumeTiming();
    auto view = std::make_unique<RootView>(root, &host);
    state.PauseTiming();
    view.reset();
    (void)parvola::testing::EventLoopAccess::run_until_idle();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MountThousandComponents)->Unit(benchmark::kMillisecond);

void BM_UnmountThousandComponents(benchmark::State& state) {
  QWidget host;
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<RootView>(thousand_components(), &host);
    state.ResumeTiming();
    view.reset();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UnmountThousandComponents)->Unit(benchmark::kMillisecond);

struct Status {
  int kind;
};
using StatusPtr = std::shared_ptr<const Status>;

class Controller {
 public:
  [[nodiscard]] const StatusPtr& state() const { return state_; }
  [[nodiscard]] async::Stream<StatusPtr> stream() const { return states_.stream(); }
  async::Future<> close() { return states_.close(); }
  void publish(StatusPtr state) {
    state_ = state;
    states_.add(std::move(state));
  }

 private:
  StatusPtr state_ = std::make_shared<const Status>(Status{0});
  async::BroadcastChannel<StatusPtr> states_;
};

const ComponentPtr& waiting_body() {
  static const ComponentPtr body = center(progress_indicator());
  return body;
}
const ComponentPtr& joined_body() {
  static const ComponentPtr body = center(text("No guests yet"));
  return body;
}

// A shown space page: top bar, provider, state builder over two shared bodies.
struct SpacePage {
  QWidget window;
  std::shared_ptr<Controller> controller;
  std::unique_ptr<RootView> view;

  SpacePage() {
    window.resize(800, 600);
    window.show();
    view = std::make_unique<RootView>(
        theme_scope(
            bench_theme(),
            provider<Controller>([this](BuildContext&) { return controller = std::make_shared<Controller>(); },
                                 page_frame({.top_bar = top_bar("Space: abc"),
                                             .body = state_builder<Controller>([](BuildContext&, const StatusPtr& s) {
                                               return s->kind == 2 ? joined_body() : waiting_body();
                                             })}))),
        &window);
    (void)parvola::testing::EventLoopAccess::run_until_idle();
  }
  ~SpacePage() {
    view.reset();
    (void)parvola::testing::EventLoopAccess::run_until_idle();
  }
};

// One state change that swaps the body (spinner <-> text): delivery, the
// frame, the widgets made and destroyed, and Qt's paint of the result.
void BM_FrameSwappingTheBody(benchmark::State& state) {
  SpacePage page;
  const auto waiting = std::make_shared<const Status>(Status{1});
  const auto joined = std::make_shared<const Status>(Status{2});
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    page.controller->publish(flip ? joined : waiting);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
}
BENCHMARK(BM_FrameSwappingTheBody)->Unit(benchmark::kMicrosecond);

// One state change for which the builder hands back the identical body:
// delivery and the frame; no widget is made or destroyed.
void BM_FrameWithTheIdenticalBody(benchmark::State& state) {
  SpacePage page;
  const auto joining = std::make_shared<const Status>(Status{1});
  const auto widgets_before = page.window.findChildren<QWidget*>().size();
  for (auto _ : state) {
    page.controller->publish(joining);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) state.SkipWithError("loop did not go idle");
  }
  if (page.window.findChildren<QWidget*>().size() != widgets_before) state.SkipWithError("widgets changed");
  state.counters["widgets"] = static_cast<double>(widgets_before);
}
BENCHMARK(BM_FrameWithTheIdenticalBody)->Unit(benchmark::kMicrosecond);

// One frame of the progress indicator, three ways, at 60 frames a second
// through a whole run of the motion, on a 100 % and a 200 % screen (the
// argument is the scale in percent). Which pays:
// - stroked by Qt: the background filled and the antialiased arc stroked
//   from scratch into the square (what the indicator did, and what Qt
//   programs do);
// - incremental: detail::ArcRaster's step, which redraws only the pixels
//   that change (what the indicator does);
// - from a cache: the frames drawn once for the scale, one copied per step
//   (the memory it takes is the counter cache_KiB).
constexpr qint64 kFrameMs = 1000 / 60;

detail::ArcRaster::Geometry raster_geometry(double scale) {
  const auto& style = bench_theme().progress_indicator;
  return {.side = std::round(style.size), .diameter = style.diameter, .stroke = style.stroke_width, .scale = scale};
}

void BM_FrameStrokedByQt(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100;
  const auto& style = bench_theme().progress_indicator;
  const int side = static_cast<int>(std::ceil(style.size * scale));
  QImage image(side, side, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  qint64 t = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, style.size, style.size), bench_theme().page_background);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(style.color, style.stroke_width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal d = style.diameter - style.stroke_width;
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    painter.drawArc(QRectF((style.size - d) / 2, (style.size - d) / 2, d, d),
                    static_cast<int>(std::lround((90.0 - arc.tail) * 16)),
                    static_cast<int>(std::lround(-(arc.head - arc.tail) * 16)));
    t = (t + kFrameMs) % ProgressIndicatorWidget::kCycleMs;
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_FrameStrokedByQt)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_FrameIncremental(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100;
  detail::ArcRaster raster;
  raster.configure(raster_geometry(scale), bench_theme().page_background.rgb(),
                   bench_theme().progress_indicator.color.rgb());
  qint64 t = 0;
  std::size_t visited = 0;
  std::size_t changed = 0;
  for (auto _ : state) {
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    const auto changes = raster.draw(arc.head, arc.tail);
    visited += raster.last_visited();
    for (const QRect& rect : changes) changed += static_cast<std::size_t>(rect.width() * rect.height());
    t = (t + kFrameMs) % ProgressIndicatorWidget::kCycleMs;
  }
  benchmark::DoNotOptimize(raster.image().constBits());
  const auto frames = static_cast<double>(state.iterations());
  state.counters["pixels_looked_at"] = static_cast<double>(visited) / frames;
  state.counters["pixels_sent"] = static_cast<double>(changed) / frames;
  state.counters["square_pixels"] = raster.image().width() * raster.image().height();
}
BENCHMARK(BM_FrameIncremental)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_FrameFromCache(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100;
  std::vector<QImage> frames;
  for (qint64 t = 0; t < ProgressIndicatorWidget::kCycleMs; t += kFrameMs) {
    detail::ArcRaster raster;
    raster.configure(raster_geometry(scale), bench_theme().page_background.rgb(),
                     bench_theme().progress_indicator.color.rgb());
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    (void)raster.draw(arc.head, arc.tail);
    frames.push_back(raster.image());
  }
  QImage target(frames.front().size(), QImage::Format_RGB32);
  std::size_t next = 0;
  for (auto _ : state) {
    const QImage& frame = frames[next];
    std::memcpy(target.bits(), frame.constBits(), static_cast<std::size_t>(frame.sizeInBytes()));
    next = (next + 1) % frames.size();
  }
  benchmark::DoNotOptimize(target.constBits());
  state.counters["cache_KiB"] =
      static_cast<double>(frames.size()) * static_cast<double>(frames.front().sizeInBytes()) / 1024;
}
BENCHMARK(BM_FrameFromCache)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The indicator's first picture: the ring's pixels worked out for the scale,
// then the whole square drawn (what its first paint costs, in the window's
// first frame).
void BM_FirstPicture(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100;
  const auto arc = ProgressIndicatorWidget::arc_at(0);
  for (auto _ : state) {
    detail::ArcRaster raster;
    raster.configure(raster_geometry(scale), bench_theme().page_background.rgb(),
                     bench_theme().progress_indicator.color.rgb());
    (void)raster.draw(arc.head, arc.tail);
    benchmark::DoNotOptimize(raster.image().constBits());
  }
}
BENCHMARK(BM_FirstPicture)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same through Qt: repaint() of the shown indicator in a window (paint
// event, backing store, flush of its own rectangle).
void BM_RepaintProgressIndicatorInWindow(benchmark::State& state) {
  SpacePage page;
  auto* spinner = page.window.findChild<ProgressIndicatorWidget*>();
  if (!spinner) {
    state.SkipWithError("no indicator");
    return;
  }
  for (auto _ : state) spinner->repaint();
}
BENCHMARK(BM_RepaintProgressIndicatorInWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace parvola::ui
