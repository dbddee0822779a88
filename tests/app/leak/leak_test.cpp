// Leaks and growth over long use: the space page opened and closed many
// times through the router, and many events through one guest session
// controller. Resident memory and the live heap after a warm-up and at the
// end may differ by at most kGrowthLimitKb; LeakSanitizer (the sanitizer
// build) reports anything left unreachable at exit.
//
// The counts are small here so that the suite stays fast; scripts/leak.sh
// sets PARVOLA_LEAK_CYCLES and PARVOLA_LEAK_EVENTS for the long run.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QLatin1String>
#include <QString>
#include <QUuid>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/data/services/space_websocket_service_impl.h"
#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "app/ui/space/application/guest_session_bloc.h"
#include "framework/async/broadcast_channel.h"
#include "framework/async/uncaught_errors.h"
#include "framework/host/host.h"
#include "framework/routing/router.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

#if defined(__SANITIZE_ADDRESS__)
#define PARVOLA_LEAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARVOLA_LEAK_ASAN 1
#endif
#endif

#ifdef PARVOLA_LEAK_ASAN
#include <cstddef>
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(Q_OS_WIN)
#include <windows.h>
// windows.h first.
#include <psapi.h>

#include <vector>
#else
#include <malloc.h>
#endif

namespace parvola {
namespace {

using ProviderElement = ui::detail::ProviderElement<GuestSessionBloc>;

constexpr long kGrowthLimitKb = 1024;

// VmRSS of this process in kB (on Windows its working set), or -1 when it
// cannot be read.
long resident_kb() {
#ifdef Q_OS_WIN
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.WorkingSetSize / 1024);
#else
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
#endif
}

int count_from_environment(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

// Bytes in live heap blocks, in kB: what the program holds, apart from the
// allocator's own bookkeeping and free lists.
long heap_kb() {
#ifdef PARVOLA_LEAK_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#elif defined(Q_OS_WIN)
  // The busy blocks of every heap of the process (the C runtime's among them).
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  SIZE_T busy = 0;
  for (const HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    }
    HeapUnlock(heap);
  }
  return static_cast<long>(busy / 1024);
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

struct Memory {
  long resident_kb = -1;
  long heap_kb = -1;
  static Memory now() { return {parvola::resident_kb(), parvola::heap_kb()}; }
};

// Neither the live heap nor resident memory may grow by more than
// kGrowthLimitKb from `before` to `after`. Under AddressSanitizer resident
// memory also holds the sanitizer's own records (allocation stacks, shadow
// memory, the quarantine), which grow with use; there the live heap alone is
// judged and resident memory is shown. So it is on Windows, where the
// working set is the memory manager's to trim and refill (and under Wine
// also holds Wine's own caches), while the heap walk counts every live block.
void check_growth(const char* what, Memory before, Memory after) {
  std::printf(
      "[ leak     ] %s: VmRSS %ld kB after the warm-up, %ld kB at the end (growth %ld kB); "
      "live heap %ld kB, %ld kB (growth %ld kB)\n",
      what, before.resident_kb, after.resident_kb, after.resident_kb - before.resident_kb, before.heap_kb,
      after.heap_kb, after.heap_kb - before.heap_kb);
  std::fflush(stdout);
  EXPECT_LE(after.heap_kb - before.heap_kb, kGrowthLimitKb) << what;
  if (before.resident_kb < 0 || after.resident_kb < 0) return;  // no /proc here
#if !defined(PARVOLA_LEAK_ASAN) && !defined(Q_OS_WIN)
  EXPECT_LE(after.resident_kb - before.resident_kb, kGrowthLimitKb) << what;
#endif
}

// Drops the offscreen platform's warning that it cannot pass size hints on
// (once per page shown: thousands of lines in a long run) and lets every
// other message through, while it lives.
class QuietSizeHints {
 public:
  QuietSizeHints() { previous_ = qInstallMessageHandler(&QuietSizeHints::handle); }
  ~QuietSizeHints() { qInstallMessageHandler(previous_); }
  QuietSizeHints(const QuietSizeHints&) = delete;
  QuietSizeHints& operator=(const QuietSizeHints&) = delete;

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    if (previous_ != nullptr) {
      previous_(type, context, message);
    } else {
      qt_message_output(type, context, message);
    }
  }
  static inline QtMessageHandler previous_ = nullptr;
};

// A host that pushes locations and keeps no record of what it is told (the
// test host remembers every location, which would grow with the cycles).
class QuietHost final : public host::Host {
 public:
  [[nodiscard]] QString initial_route() const override { return QStringLiteral("/"); }
  [[nodiscard]] async::Stream<QString> pushed_routes() const override { return pushed_.stream(); }
  void report_location(const QString& location) override { last_ = location; }
  void set_title(const QString&) override {}
  void push(const QString& location) { pushed_.add(location); }
  [[nodiscard]] const QString& last() const { return last_; }

 private:
  async::BroadcastChannel<QString> pushed_;
  QString last_;
};

TEST(Leak, OpeningAndClosingTheSpacePageLeavesNothingBehind) {
  const int cycles = count_from_environment("PARVOLA_LEAK_CYCLES", 500);
  const int warm_up = std::max(1, cycles / 10);
  testing::UncaughtErrors errors;
  const QuietSizeHints quiet;
  auto host = std::make_shared<QuietHost>();
  testing::UiTester tester(ui::app_frame(parvola_frame_settings(routing::Router::create($appRoutes(), host))));
  tester.pump();

  Memory before;
  qsizetype objects_before = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (cycle == warm_up) {
      before = Memory::now();
      objects_before = tester.window()->findChildren<QObject*>().size();
    }
    const QString location = QStringLiteral("/space/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    host->push(location);
    tester.pump();
    ASSERT_EQ(host->last(), location) << "cycle " << cycle;
    const auto providers = tester.elements_of<ui::Provider<GuestSessionBloc>>();
    ASSERT_EQ(providers.size(), 1u) << "cycle " << cycle;
    const std::weak_ptr<GuestSessionBloc> bloc = static_cast<const ProviderElement&>(*providers[0]).current();
    ASSERT_FALSE(bloc.expired()) << "cycle " << cycle;
    ASSERT_EQ(ui::ProgressIndicatorTestAccess::running_count(), 1) << "cycle " << cycle;

    host->push(QStringLiteral("/"));
    tester.pump();
    ASSERT_EQ(host->last(), "/") << "cycle " << cycle;
    // The page's controller, its service and channel went with the page.
    ASSERT_TRUE(bloc.expired()) << "cycle " << cycle;
    ASSERT_EQ(ui::ProgressIndicatorTestAccess::running_count(), 0) << "cycle " << cycle;
  }
  const Memory after = Memory::now();
  EXPECT_EQ(tester.window()->findChildren<QObject*>().size(), objects_before);
  EXPECT_TRUE(errors.messages().empty());
  std::printf("[ leak     ] %d visits of the space page\n", cycles);
  check_growth("space page visits", before, after);
}

TEST(Leak, ManyEventsThroughOneGuestSessionController) {
  const int events = count_from_environment("PARVOLA_LEAK_EVENTS", 20000);
  const int warm_up = std::max(1, events / 10);
  constexpr int kBatch = 1000;  // events added before the loop runs them
  testing::UncaughtErrors errors;
  auto service = std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{});
  auto bloc = std::make_shared<GuestSessionBloc>(service);
  long published = 0;
  std::shared_ptr<const GuestSessionState> last;
  auto listener = bloc->stream().listen([&](const std::shared_ptr<const GuestSessionState>& state) {
    ++published;
    last = state;
  });

  // Each round of eight: five names, a join, a name that a joining session
  // ignores, and a retry. Seven of the eight publish a state.
  long expected = 0;
  Memory before;
  bool warmed_up = false;
  int sent = 0;
  while (sent < events) {
    if (sent >= warm_up && !warmed_up) {
      before = Memory::now();
      warmed_up = true;
    }
    for (int i = 0; i < kBatch && sent < events; ++i, ++sent) {
      switch (sent % 8) {
        case 5:
          bloc->add(std::make_shared<const JoinRequested>());
          break;
        case 7:
          bloc->add(std::make_shared<const RetryRequested>());
          break;
        default:
          bloc->add(std::make_shared<const NameEntered>(QStringLiteral("guest %1").arg(sent)));
          break;
      }
      if (sent % 8 != 6) ++expected;
    }
    testing::pump();
    ASSERT_EQ(published, expected) << "after " << sent << " events";
  }
  const Memory after = Memory::now();
  ASSERT_TRUE(last);
  EXPECT_EQ(last, bloc->state());

  auto closed = bloc->close();
  testing::pump();
  EXPECT_TRUE(closed.is_completed());
  EXPECT_FALSE(closed.has_error());
  EXPECT_TRUE(bloc->is_closed());
  EXPECT_EQ(service->channel().listener_count(), 0u);
  EXPECT_TRUE(errors.messages().empty());
  std::printf("[ leak     ] %d events, %ld states published\n", events, published);
  check_growth("controller events", before, after);
}

// The failure path: errors on the service's message stream go to the report
// of uncaught errors (the controller's subscription has no error callback)
// and leave the subscription in place; messages from the service become
// events that a not-joined session ignores. Neither may leave anything
// behind.
TEST(Leak, ServiceErrorsAndMessagesLeaveNothingBehind) {
  const int rounds = std::max(1, count_from_environment("PARVOLA_LEAK_EVENTS", 20000) / 2);
  const int warm_up = std::max(1, rounds / 10);
  constexpr int kBatch = 500;
  long reported = 0;
  const auto previous = async::set_uncaught_error_handler([&reported](std::exception_ptr) { ++reported; });
  auto service = std::make_shared<SpaceWebSocketServiceImpl>(SpaceWebSocketServiceImpl::Channel{});
  auto bloc = std::make_shared<GuestSessionBloc>(service);
  long published = 0;
  auto listener = bloc->stream().listen([&published](const std::shared_ptr<const GuestSessionState>&) { ++published; });

  Memory before;
  bool warmed_up = false;
  int sent = 0;
  while (sent < rounds) {
    if (sent >= warm_up && !warmed_up) {
      before = Memory::now();
      warmed_up = true;
    }
    for (int i = 0; i < kBatch && sent < rounds; ++i, ++sent) {
      service->add(std::make_shared<const SpacePresenceMessage>(std::set<QString>{QString::number(sent)}));
      service->add_error(std::make_exception_ptr(std::runtime_error("connection lost")));
    }
    testing::pump();
    ASSERT_EQ(reported, sent);
  }
  const Memory after = Memory::now();
  EXPECT_EQ(published, 0);
  EXPECT_EQ(bloc->state(), GuestSessionNotJoined::empty());
  EXPECT_EQ(service->channel().listener_count(), 1u);  // still listening

  auto closed = bloc->close();
  testing::pump();
  EXPECT_TRUE(closed.is_completed());
  async::set_uncaught_error_handler(previous);
  std::printf("[ leak     ] %d service messages and %d errors\n", rounds, rounds);
  check_growth("service messages and errors", before, after);
}

}  // namespace
}  // namespace parvola
