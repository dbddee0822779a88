// The space page's life through the router: a host pushes a space link and
// then "/", 10,000 times, in a shown (offscreen) window. Reports the time per
// cycle and the resident memory before and after.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QWidget>
#include <memory>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/async/broadcast_channel.h"
#include "framework/async/event_loop.h"
#include "framework/host/host.h"
#include "framework/routing/router.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/page_stack_widget.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/root_view.h"
#include "testing/event_loop_access.h"
#include "testing/test_host.h"

namespace parvola {
namespace {

// Resident memory of this process in KiB (VmRSS), or -1.
double rss_kib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble();
  }
  return -1;
}

// A host that pushes routes and keeps no record of what it is told, so that
// the memory figure is the application's alone (TestHost records every
// location and title).
class QuietHost final : public host::Host {
 public:
  [[nodiscard]] QString initial_route() const override { return QStringLiteral("/"); }
  [[nodiscard]] async::Stream<QString> pushed_routes() const override { return pushed_.stream(); }
  void report_location(const QString&) override {}
  void set_title(const QString&) override {}
  void push(const QString& route) { pushed_.add(route); }

 private:
  async::BroadcastChannel<QString> pushed_;
};

// The application's frame over a router on `host`, mounted in a shown window.
template <typename H>
struct App {
  std::shared_ptr<H> host;
  QWidget window;
  std::unique_ptr<ui::RootView> view;

  explicit App(std::shared_ptr<H> h) : host(std::move(h)) {
    window.resize(1280, 720);
    window.show();
    view = std::make_unique<ui::RootView>(
        ui::app_frame(parvola_frame_settings(routing::Router::create($appRoutes(), host))), &window);
    settle();
  }

  // Runs every pending task and frame, and ends page transitions at once.
  void settle() {
    if (!parvola::testing::EventLoopAccess::run_until_idle()) std::abort();
    for (auto* stack : window.findChildren<ui::PageStackWidget*>()) stack->finish_transition();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!parvola::testing::EventLoopAccess::run_until_idle()) std::abort();
  }

  // Progress indicators animating in the window.
  [[nodiscard]] int spinning() const {
    int running = 0;
    for (const auto* spinner : window.findChildren<ui::ProgressIndicatorWidget*>()) running += spinner->running();
    return running;
  }

  // Opens the space page and goes home again.
  void cycle() {
    host->push(QStringLiteral("/space/3f2a9c1e-0b7d-4e55-9a61-2c8d7e4f1b00"));
    settle();
    if (spinning() != 1) std::abort();
    host->push(QStringLiteral("/"));
    settle();
    if (spinning() != 0) std::abort();
  }
};

template <typename H>
void BM_SpacePageOpenAndClose(benchmark::State& state) {
  App<H> app(std::make_shared<H>());
  const double at_start = rss_kib();
  for (int i = 0; i < 200; ++i) app.cycle();  // first-use costs: fonts, caches, pools
  const double before = rss_kib();
  for (auto _ : state) app.cycle();
  const double after = rss_kib();
  state.counters["rss_start_KiB"] = at_start;
  state.counters["rss_before_KiB"] = before;
  state.counters["rss_after_KiB"] = after;
  state.counters["rss_growth_KiB"] = after - before;
}
BENCHMARK_TEMPLATE(BM_SpacePageOpenAndClose, QuietHost)->Iterations(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SpacePageOpenAndClose, testing::TestHost)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

// The same two navigations between home and the error page, for comparison:
// what a page change costs without the space page's controller and spinner.
void BM_ErrorPageOpenAndClose(benchmark::State& state) {
  App<QuietHost> app(std::make_shared<QuietHost>());
  for (auto _ : state) {
    app.host->push(QStringLiteral("/nowhere"));
    app.settle();
    app.host->push(QStringLiteral("/"));
    app.settle();
  }
}
BENCHMARK(BM_ErrorPageOpenAndClose)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

// A host pushing another space while the space page is on show: the page is
// updated in place (new title, same controller).
void BM_SpaceUuidSwitch(benchmark::State& state) {
  App<QuietHost> app(std::make_shared<QuietHost>());
  app.host->push(QStringLiteral("/space/a"));
  app.settle();
  const double before = rss_kib();
  bool odd = false;
  for (auto _ : state) {
    app.host->push(odd ? QStringLiteral("/space/a") : QStringLiteral("/space/b"));
    app.settle();
    odd = !odd;
  }
  state.counters["rss_growth_KiB"] = rss_kib() - before;
}
BENCHMARK(BM_SpaceUuidSwitch)->Iterations(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace parvola
