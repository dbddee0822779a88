// Frame times while a page change cross-fades: the application frame's page
// stack next to a bare Qt window that cross-fades with the same pattern (the
// new page over the old one through a QGraphicsOpacityEffect from 0 to 1,
// emphasized decelerate, same duration, the old page dropped at the end).
//
//   transition_frames [--bare] [--transitions N] [--duration MS]
//
// A frame is a change of what the screen shows of the window's top strip,
// where the pages' titles are, seen by sampling the screen every 4 ms. Over
// N page changes (default 20), alternating a page with a running progress
// indicator and a page with text and a button, it prints how many frames
// each change showed, how many of them were empty (the strip one plain
// colour: neither page's title on the screen), the time from the page
// change to the first frame, and the time between frames while it ran.
// Runs on the platform the environment names: under Xvfb (QT_QPA_PLATFORM=xcb)
// for figures of a real window; offscreen otherwise.
#include <QApplication>
#include <QBasicTimer>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/root_view.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/text_button.h"
#include "framework/ui/top_bar.h"

namespace {

using namespace parvola;
using Clock = QElapsedTimer;

// Watches what the screen shows of a strip of the window (where each page
// has its title) while pages change: a frame is a change of that
// picture, timed when it is first seen. Sampling is every few ms, through
// the platform (an X request under Xvfb), so what counts is what reached
// the screen, not what was asked to paint.
class ScreenSampler final : public QObject {
 public:
  ScreenSampler(QWidget* window, const Clock& clock) : window_(window), clock_(clock) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(4);
    connect(&timer_, &QTimer::timeout, this, [this] { sample(); });
  }

  // Starts watching for `ms`; the frames seen are in `frames` (ms on the
  // clock), whether each was empty in `empty`.
  void watch(qint64 ms) {
    until_ = clock_.elapsed() + ms;
    last_ = grab();
    timer_.start();
  }
  std::vector<qint64> frames;
  std::vector<bool> empty;

 private:
  QImage grab() const { return window_->screen()->grabWindow(window_->winId(), 0, 0, window_->width(), 64).toImage(); }
  void sample() {
    const QImage now = grab();
    if (now != last_) {
      frames.push_back(clock_.elapsed());
      empty.push_back(plain(now));
      last_ = now;
    }
    if (clock_.elapsed() >= until_) timer_.stop();
  }
  // One colour all over: no title in it.
  static bool plain(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != first) return false;
      }
    }
    return true;
  }

  QWidget* window_;
  const Clock& clock_;
  QTimer timer_;
  QImage last_;
  qint64 until_ = 0;
};

// The application frame over a routing configuration that the program drives.
class Routing final : public ui::RoutingConfig {
 public:
  std::vector<ui::Page> pages() override { return current; }
  [[nodiscard]] async::Stream<std::monostate> changes() const override { return channel.stream(); }
  async::Future<bool> handle_back() override { return async::Future<bool>::ready(false); }
  void go(std::vector<ui::Page> pages) {
    current = std::move(pages);
    channel.add({});
  }
  std::vector<ui::Page> current;
  async::BroadcastChannel<std::monostate> channel;
};

ui::Page space_page() {
  return {"/space/:uuid", ui::page_frame({.top_bar = ui::top_bar("Space: 0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11"),
                                          .body = ui::center(ui::progress_indicator())})};
}

ui::Page error_page(int n) {
  return {QString("/nowhere/%1(error)").arg(n),
          ui::page_frame({.top_bar = ui::top_bar("Page Not Found"),
                          .body = ui::center(ui::column({
                              ui::selectable_text(QString("RouteError: no routes for location: /nowhere/%1").arg(n)),
                              ui::text_button("Home", [] {}),
                          }))})};
}

// The bare window's pages: a plain widget with a title, a text or a
// spinner that repaints its square every 16 ms, as Qt programs are written.
class BareSpinner final : public QWidget {
 public:
  BareSpinner() {
    setFixedSize(48, 48);
    timer_.start(16, this);
    clock_.start();
  }

 protected:
  void timerEvent(QTimerEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 4));
    const int angle = static_cast<int>(clock_.elapsed() % 1000) * 360 / 1000;
    painter.drawArc(rect().adjusted(4, 4, -4, -4), -angle * 16, 270 * 16);
  }

 private:
  QBasicTimer timer_;
  QElapsedTimer clock_;
};

QWidget* bare_page(bool spinner, int n) {
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(spinner ? "Space: 0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11" : "Page Not Found");
  title->setFixedHeight(64);
  layout->addWidget(title);
  if (spinner) {
    layout->addWidget(new BareSpinner, 1, Qt::AlignCenter);
  } else {
    layout->addWidget(new QLabel(QString("RouteError: no routes for location: /nowhere/%1").arg(n)), 1,
                      Qt::AlignCenter);
  }
  return page;
}

struct Summary {
  std::vector<double> frames_per_transition, empty_per_transition, first_frame_ms, interval_ms;
};

// Material's emphasized-decelerate curve, as the page stack uses it.
QEasingCurve emphasized_decelerate() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.05, 0.7), QPointF(0.1, 1.0), QPointF(1.0, 1.0));
  return curve;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bool bare = false;
  int transitions = 20;
  int duration_ms = static_cast<int>(ui::kStandardPageTransition.count());
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg = argv[i];
    if (arg == "--bare") {
      bare = true;
    } else if (arg == "--transitions" && i + 1 < argc) {
      transitions = std::max(1, atoi(argv[++i]));
    } else if (arg == "--duration" && i + 1 < argc) {
      duration_ms = std::max(1, atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: transition_frames [--bare] [--transitions N] [--duration MS]\n");
      return 2;
    }
  }
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  Clock clock;
  clock.start();

  // One way to change pages per kind of window.
  std::unique_ptr<QWidget> bare_window;
  QStackedLayout* bare_stack = nullptr;
  auto routing = std::make_shared<Routing>();
  std::unique_ptr<ui::RootView> view;
  QWidget* window = nullptr;
  std::function<void(int)> change;
  if (bare) {
    bare_window = std::make_unique<QWidget>();
    bare_stack = new QStackedLayout(bare_window.get());
    bare_stack->setStackingMode(QStackedLayout::StackAll);
    bare_stack->addWidget(bare_page(true, 0));
    window = bare_window.get();
    change = [&](int n) {
      // Pages left from a change that has not ended go first.
      while (bare_stack->count() > 1) delete bare_stack->widget(0);
      QWidget* page = bare_page(n % 2 == 0, n);
      bare_stack->addWidget(page);
      bare_stack->setCurrentWidget(page);
      page->raise();
      auto* effect = new QGraphicsOpacityEffect(page);
      effect->setOpacity(0);
      page->setGraphicsEffect(effect);
      auto* fade = new QPropertyAnimation(effect, "opacity", page);
      fade->setDuration(duration_ms);
      fade->setStartValue(0.0);
      fade->setEndValue(1.0);
      fade->setEasingCurve(emphasized_decelerate());
      QObject::connect(fade, &QAbstractAnimation::finished, page, [page, stack = bare_stack] {
        page->setGraphicsEffect(nullptr);
        while (stack->count() > 1 && stack->widget(0) != page) delete stack->widget(0);
      });
      fade->start(QAbstractAnimation::DeleteWhenStopped);
    };
  } else {
    routing->current = {space_page()};
    view = std::make_unique<ui::RootView>(
        ui::app_frame({.routing = routing,
                       .title = "Parvola",
                       .theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light),
                       .page_transition = std::chrono::milliseconds(duration_ms)}));
    window = view->window();
    change = [&](int n) { routing->go({n % 2 == 0 ? space_page() : error_page(n)}); };
  }
  window->setWindowTitle("Parvola");
  window->resize(1280, 720);
  window->show();

  ScreenSampler sampler(window, clock);
  Summary summary;
  int done = 0;
  qint64 changed_at = 0;
  QTimer pacer;
  // Each page change waits for the transition and a little more to settle.
  pacer.setInterval(duration_ms + 300);
  auto collect = [&] {
    const qint64 end = changed_at + duration_ms;
    std::vector<qint64> during;
    int empty = 0;
    for (std::size_t i = 0; i < sampler.frames.size(); ++i) {
      const qint64 f = sampler.frames[i];
      if (f < changed_at || f > end) continue;
      during.push_back(f);
      if (sampler.empty[i]) ++empty;
    }
    summary.frames_per_transition.push_back(static_cast<double>(during.size()));
    summary.empty_per_transition.push_back(empty);
    if (!during.empty()) summary.first_frame_ms.push_back(static_cast<double>(during.front() - changed_at));
    for (std::size_t i = 1; i < during.size(); ++i) {
      summary.interval_ms.push_back(static_cast<double>(during[i] - during[i - 1]));
    }
  };
  QObject::connect(&pacer, &QTimer::timeout, [&] {
    if (done > 0) collect();
    if (done == transitions) {
      app.quit();
      return;
    }
    ++done;
    changed_at = clock.elapsed();
    change(done);
    sampler.watch(duration_ms);
  });
  // Let the first page settle before the first change.
  QTimer::singleShot(500, [&] { pacer.start(); });
  app.exec();

  std::printf("%s window, %d transitions of %d ms (%s)\n", bare ? "bare Qt" : "application frame", transitions,
              duration_ms, qPrintable(QGuiApplication::platformName()));
  std::printf("  frames shown during a change: median %.0f, min %.0f, max %.0f\n",
              percentile(summary.frames_per_transition, 0.5), percentile(summary.frames_per_transition, 0),
              percentile(summary.frames_per_transition, 1));
  std::printf("  empty frames (no title on the screen) per change: median %.0f, max %.0f\n",
              percentile(summary.empty_per_transition, 0.5), percentile(summary.empty_per_transition, 1));
  std::printf("  page change to first frame: median %.1f ms, max %.1f ms\n", percentile(summary.first_frame_ms, 0.5),
              percentile(summary.first_frame_ms, 1));
  std::printf("  time between frames: median %.1f ms, p90 %.1f ms, max %.1f ms (%zu intervals)\n",
              percentile(summary.interval_ms, 0.5), percentile(summary.interval_ms, 0.9),
              percentile(summary.interval_ms, 1), summary.interval_ms.size());
  view.reset();
  return 0;
}
