#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <memory>

#include "framework/host/desktop_host.h"
#include "run_until.h"
#include "testing/pump.h"
#include "testing/test_host.h"

namespace parvola::host {
namespace {

using testing::run_until;

// The host knows the application only through what it is given.
const AppIdentity kIdentity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};

void collect(const Host& host, std::vector<async::Subscription>& keep, QStringList& into) {
  keep.push_back(host.pushed_routes().listen([&into](const QString& route) { into << route; }));
}

TEST(TestHost, PushesInALaterTaskAndRecordsReports) {
  parvola::testing::TestHost host(QStringLiteral("/space/a"));
  EXPECT_EQ(host.initial_route(), QStringLiteral("/space/a"));
  std::vector<async::Subscription> keep;
  QStringList pushed;
  collect(host, keep, pushed);
  host.push(QStringLiteral("/space/b"));
  EXPECT_TRUE(pushed.isEmpty());
  parvola::testing::pump();
  EXPECT_EQ(pushed, QStringList{"/space/b"});
  host.report_location(QStringLiteral("/space/a"));
  host.report_location(QStringLiteral("/space/b"));
  host.set_title(QStringLiteral("Parvola"));
  EXPECT_EQ(host.reported_locations(), (QStringList{"/space/a", "/space/b"}));
  EXPECT_EQ(host.location(), QStringLiteral("/space/b"));
  EXPECT_EQ(host.title(), QStringLiteral("Parvola"));
}

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    options_.address = InstanceAddress::in_directory(dir_.path(), kIdentity.name);
  }

  [[nodiscard]] static std::unique_ptr<DesktopHost> start(const QList<QByteArray>& arguments,
                                                          const DesktopHost::Options& options) {
    return DesktopHost::start(LaunchRequest::from_arguments(arguments, kIdentity), kIdentity, options);
  }

  // A second launch blocks while it hands over its link, as it would in its
  // own process; here it runs on a thread while this loop serves the first.
  std::unique_ptr<DesktopHost> launch_beside(const QList<QByteArray>& arguments) {
    std::unique_ptr<DesktopHost> second;
    std::unique_ptr<QThread> launch(QThread::create([&, options = options_] { second = start(arguments, options); }));
    launch->start();
    EXPECT_TRUE(run_until([&] { return launch->isFinished(); }));
    return second;
  }

  QTemporaryDir dir_;
  DesktopHost::Options options_;
};

TEST_F(DesktopHostTest, TheFirstLaunchServesAndStartsAtItsLink) {
  auto first = start({"parvola://space/first"}, options_);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->is_serving());
  EXPECT_EQ(first->initial_route(), QStringLiteral("/space/first"));
}

TEST_F(DesktopHostTest, ASecondLaunchHandsItsLinkOverAndTheWindowComesForward) {
  auto first = start({}, options_);
  ASSERT_NE(first, nullptr);
  QStringList log;
  std::vector<async::Subscription> keep;
  keep.push_back(
      first->pushed_routes().listen([&log](const QString& route) { log << QStringLiteral("push ") + route; }));
  first->set_activate_handler([&log] { log << QStringLiteral("activate"); });

  EXPECT_EQ(launch_beside({"parvola:/space/second?x=1"}), nullptr);
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  // The window is asked for at once; the route reaches listeners in a later task.
  EXPECT_EQ(log, (QStringList{"activate", "push /space/second?x=1"}));

  // Without a link, or with a refused one, a launch only brings the window forward.
  log.clear();
  EXPECT_EQ(launch_beside({}), nullptr);
  EXPECT_EQ(launch_beside({"https://example.org/"}), nullptr);
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  parvola::testing::pump();
  EXPECT_EQ(log, (QStringList{"activate", "activate"}));
}

TEST_F(DesktopHostTest, WithNoPrivatePlaceItRunsOnItsOwn) {
  options_.address = InstanceAddress::in_directory(dir_.path() + QStringLiteral("/missing/dir"), kIdentity.name);
  auto host = start({"parvola:/space/a"}, options_);
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(host->is_serving());
  EXPECT_EQ(host->initial_route(), QStringLiteral("/space/a"));
}

TEST(DesktopHostWindow, BringToFrontRestoresAMinimisedWindow) {
  QWindow window;
  window.resize(200, 100);
  window.showMinimized();
  DesktopHost::bring_to_front(window);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowStates() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace parvola::host
