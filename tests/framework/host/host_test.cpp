#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <memory>
#include <optional>

#include "framework/host/desktop_host.h"
#include "framework/host/instance_claim.h"
#include "framework/host/message_reader.h"
#include "framework/host/window_activation.h"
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
    address_ = InstanceAddress::in_directory(dir_.path(), kIdentity.name);
    options_.address = address_;
  }

  [[nodiscard]] static DesktopHost::Started start(const QList<QByteArray>& arguments,
                                                  const DesktopHost::Options& options) {
    return DesktopHost::start(LaunchRequest::from_arguments(arguments, kIdentity), kIdentity, options);
  }

  // A second launch blocks while it hands over its link, as it would in its
  // own process; here it runs on a thread while this loop serves the first.
  DesktopHost::Started launch_beside(const QList<QByteArray>& arguments) {
    DesktopHost::Started second;
    std::unique_ptr<QThread> launch(QThread::create([&, options = options_] { second = start(arguments, options); }));
    launch->start();
    EXPECT_TRUE(run_until([&] { return launch->isFinished(); }));
    return second;
  }

  QTemporaryDir dir_;
  InstanceAddress address_;
  DesktopHost::Options options_;
};

// An instance on a thread of its own, as another process would run it: it
// claims the address and records the links handed to it, once it has been
// `busy_for` a while after its claim (listening, serving nobody).
class InstanceOnAThread {
 public:
  explicit InstanceOnAThread(const InstanceAddress& address,
                             std::chrono::milliseconds busy_for = std::chrono::milliseconds(0)) {
    thread_.reset(QThread::create([this, address, busy_for] {
      InstanceServer server(kIdentity.scheme);
      QObject::connect(&server, &InstanceServer::handed_over, [this](const QByteArray& link, const QString&) {
        const QMutexLocker lock(&mutex_);
        links_ << QString::fromUtf8(link);
      });
      const InstanceClaim::Result claim =
          InstanceClaim::claim(address, InstanceClaim::published(address), server, std::chrono::seconds(5));
      {
        const QMutexLocker lock(&mutex_);
        claimed_ = claim.outcome == InstanceClaim::Outcome::claimed;
        ready_ = true;
      }
      if (claimed_) {
        QThread::msleep(static_cast<unsigned long>(busy_for.count()));
        QEventLoop loop;  // until the thread is told to quit
        loop.exec();
      }
    }));
    thread_->start();
    EXPECT_TRUE(run_until([this] {
      const QMutexLocker lock(&mutex_);
      return ready_;
    }));
  }
  ~InstanceOnAThread() {
    thread_->quit();
    thread_->wait();
  }
  InstanceOnAThread(const InstanceOnAThread&) = delete;
  InstanceOnAThread& operator=(const InstanceOnAThread&) = delete;

  [[nodiscard]] bool claimed() {
    const QMutexLocker lock(&mutex_);
    return claimed_;
  }
  [[nodiscard]] QStringList links() {
    const QMutexLocker lock(&mutex_);
    return links_;
  }

 private:
  QMutex mutex_;
  bool ready_ = false;
  bool claimed_ = false;
  QStringList links_;
  std::unique_ptr<QThread> thread_;
};

TEST_F(DesktopHostTest, TheFirstLaunchServesAndStartsAtItsLink) {
  auto first = start({"parvola://space/first"}, options_).host;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->is_serving());
  EXPECT_EQ(first->initial_route(), QStringLiteral("/space/first"));
}

TEST_F(DesktopHostTest, ASecondLaunchHandsItsLinkOverAndTheWindowComesForward) {
  auto first = start({}, options_).host;
  ASSERT_NE(first, nullptr);
  QStringList log;
  std::vector<async::Subscription> keep;
  keep.push_back(
      first->pushed_routes().listen([&log](const QString& route) { log << QStringLiteral("push ") + route; }));
  first->set_activate_handler([&log](const Activation&) { log << QStringLiteral("activate"); });

  const DesktopHost::Started second = launch_beside({"parvola:/space/second?x=1"});
  EXPECT_EQ(second.host, nullptr);
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  // The window is asked for at once; the route reaches listeners in a later task.
  EXPECT_EQ(log, (QStringList{"activate", "push /space/second?x=1"}));

  // Without a link, or with a refused one, a launch only brings the window forward.
  log.clear();
  EXPECT_EQ(launch_beside({}).host, nullptr);
  EXPECT_EQ(launch_beside({"https://example.org/"}).host, nullptr);
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  parvola::testing::pump();
  EXPECT_EQ(log, (QStringList{"activate", "activate"}));
}

TEST_F(DesktopHostTest, WithNoPrivatePlaceItRunsOnItsOwn) {
  options_.address = InstanceAddress::in_directory(dir_.path() + QStringLiteral("/missing/dir"), kIdentity.name);
  auto host = start({"parvola:/space/a"}, options_).host;
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(host->is_serving());
  EXPECT_EQ(host->initial_route(), QStringLiteral("/space/a"));
}

// An instance that closes the connection unanswered is busy or going away,
// not absent: the launch asks again and does not start a second instance.
TEST_F(DesktopHostTest, ALaunchTurnedAwayAsksAgain) {
  QLocalServer instance;
  ASSERT_TRUE(instance.listen(address_.server_name));
  int connections = 0;
  QByteArray confirmed;
  QObject::connect(&instance, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = instance.nextPendingConnection();
    if (++connections <= 2) {
      socket->abort();
      return;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, [socket, &confirmed] {
      const QByteArray bytes = socket->readAll();
      if (bytes.endsWith(InstanceServer::kConfirmation)) {
        confirmed = bytes;
      } else {
        socket->write(&InstanceServer::kAcknowledgement, 1);
      }
    });
  });
  const DesktopHost::Started launch = launch_beside({"parvola:/space/patient"});
  EXPECT_EQ(launch.host, nullptr);
  EXPECT_EQ(connections, 3);
  ASSERT_TRUE(run_until([&] { return !confirmed.isEmpty(); }));
}

// A launch whose link the instance refuses says so and exits with 1; it
// does not take the address.
TEST_F(DesktopHostTest, ALaunchWhoseLinkTheInstanceRefusesEndsWithAnError) {
  QLocalServer instance;
  ASSERT_TRUE(instance.listen(address_.server_name));
  QObject::connect(&instance, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = instance.nextPendingConnection();
    socket->write(&InstanceServer::kRefusal, 1);
    socket->flush();
  });
  const DesktopHost::Started launch = launch_beside({"parvola:/space/refused"});
  EXPECT_EQ(launch.host, nullptr);
  EXPECT_EQ(launch.exit_code, 1);
}

#ifndef Q_OS_WIN  // a take-over replaces the socket file; a named pipe is never taken over
// Another instance takes the address over while this one runs (this one
// was stopped, and a launch gave up on it): this one stops taking links,
// leaves the name to the other when it closes, and asks to quit.
TEST_F(DesktopHostTest, AnInstanceWhoseAddressIsTakenOverStepsAside) {
  auto first = start({"parvola:/space/first"}, options_).host;
  ASSERT_NE(first, nullptr);
  int superseded = 0;
  first->set_superseded_handler([&superseded] { ++superseded; });
  QStringList first_log;
  first->set_activate_handler([&first_log](const Activation&) { first_log << QStringLiteral("activate"); });

  InstanceOnAThread second(address_);
  ASSERT_TRUE(second.claimed());
  ASSERT_TRUE(run_until([&] { return superseded == 1; }));
  EXPECT_FALSE(first->is_serving());

  EXPECT_EQ(launch_beside({"parvola:/space/later"}).host, nullptr);
  // The second instance takes the confirmation in its own time.
  EXPECT_TRUE(run_until([&] { return second.links() == QStringList{"parvola:/space/later"}; }));
  EXPECT_TRUE(first_log.isEmpty());

  // The first instance closing leaves the second reachable.
  first.reset();
  EXPECT_EQ(launch_beside({"parvola:/space/after-close"}).host, nullptr);
  EXPECT_TRUE(run_until([&] {
    return second.links() == QStringList{"parvola:/space/later", "parvola:/space/after-close"};
  }));
  parvola::testing::pump();
  EXPECT_EQ(superseded, 1);
}

// A launch that confirmed to an instance just as another took the address
// over loses nothing: the link goes on to the new instance, even when that
// one is busy for longer than a launch's patience (a burst to serve).
TEST_F(DesktopHostTest, ALinkConfirmedAfterATakeOverGoesToTheNewInstance) {
  options_.patience = std::chrono::milliseconds(200);
  auto first = start({"parvola:/space/first"}, options_).host;
  ASSERT_NE(first, nullptr);
  int superseded = 0;
  first->set_superseded_handler([&superseded] { ++superseded; });

  QLocalSocket launch;
  launch.connectToServer(address_.server_name);
  ASSERT_TRUE(run_until([&] { return launch.state() == QLocalSocket::ConnectedState; }));
  launch.write(MessageReader::encode("parvola:/space/in-between"));
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  ASSERT_EQ(launch.readAll(), QByteArray(1, InstanceServer::kAcknowledgement));

  InstanceOnAThread second(address_, std::chrono::milliseconds(1000));
  ASSERT_TRUE(second.claimed());
  launch.write(&InstanceServer::kConfirmation, 1);
  launch.disconnectFromServer();
  ASSERT_TRUE(run_until([&] { return superseded == 1; }));
  EXPECT_TRUE(run_until([&] { return second.links() == QStringList{"parvola:/space/in-between"}; }));
}
#endif

TEST(DesktopHostWindow, BringToFrontRestoresAMinimisedWindow) {
  QWindow window;
  window.resize(200, 100);
  window.showMinimized();
  bring_to_front(window, Activation{});
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.windowStates() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace parvola::host

namespace parvola::host {
namespace {

TEST(WindowActivation, AMaximisedWindowComesBackMaximised) {
  QWindow window;
  window.resize(200, 100);
  window.show();
  window.setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
  bring_to_front(window, Activation{});
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowStates(), Qt::WindowStates(Qt::WindowMaximized));
}

TEST(WindowActivation, TheLaunchersTimeIsTheNumberAfterTheLastTime) {
  const struct {
    const char* id;
    std::optional<quint32> time;
  } cases[] = {
      {"gnome-shell-1234-host-parvola-0_TIME51423", 51423u},
      {"kwin;host;1234;5_TIME4294967295", 4294967295u},  // the largest X time
      {"a_TIME1_TIME77", 77u},                           // the last one counts
      {"x_TIME4294967296", std::nullopt},                // past 32 bits
      {"x_TIME99999999999", std::nullopt},
      {"x_TIME0", std::nullopt},  // CurrentTime is no user action
      {"x_TIME", std::nullopt},
      {"x_TIME12a", std::nullopt},
      {"x_TIME-5", std::nullopt},
      {"x_TIME 5", std::nullopt},
      {"x_TIME0x1F", std::nullopt},
      {"no-time-here", std::nullopt},
      {"", std::nullopt},
      {"8f2d1c0a-wayland-token", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::startup_id_time(QByteArray(c.id)), c.time) << c.id;
  }
}

TEST(WindowActivation, TheRemoveMessageQuotesTheId) {
  EXPECT_EQ(detail::startup_remove_message("id_TIME5"), QByteArray(R"(remove: ID="id_TIME5")"));
  EXPECT_EQ(detail::startup_remove_message(R"(a"b\c)"), QByteArray(R"(remove: ID="a\"b\\c")"));
}

}  // namespace
}  // namespace parvola::host
