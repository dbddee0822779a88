#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "framework/host/desktop_host.h"
#include "framework/host/handover_protocol.h"
#include "framework/host/instance_claim.h"
#include "framework/host/instance_client.h"
#include "framework/host/launch.h"
#include "framework/host/window_activation.h"
#include "run_until.h"
#include "testing/pump.h"
#include "testing/test_host.h"

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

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

}  // namespace

// What the tests read of a host's life.
namespace testing {
struct DesktopHostAccess {
  static DesktopHost::Life life(const DesktopHost& host) { return host.life_; }
};
}  // namespace testing

namespace {

using testing::DesktopHostAccess;
using Life = DesktopHost::Life;

// The request of a launch that starts now.
LaunchRequest request(const QList<QByteArray>& arguments, const Activation& activation = {}) {
  LaunchRequest request = LaunchRequest::from_arguments(arguments, kIdentity);
  request.launched_at = handover::launch_time();
  request.activation = activation;
  return request;
}

// The test program's own application object serves every instance here.
const ApplicationFactory kNoApplication = [] { return std::unique_ptr<QGuiApplication>(); };

// The instance's host of a launch that claimed the address, or null.
std::unique_ptr<DesktopHost> claimed(LaunchOutcome outcome) {
  auto* claim = std::get_if<Claimed>(&outcome);
  return claim != nullptr ? std::move(claim->instance.host) : nullptr;
}

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    address_ = InstanceAddress::in_directory(dir_.path(), kIdentity.name);
    options_.address = address_;
  }

  // A launch in this thread: only for one that becomes the instance.
  [[nodiscard]] LaunchOutcome start(const LaunchRequest& launch) const {
    return host::launch(launch, kIdentity, options_, kNoApplication);
  }

  // A second launch blocks while it hands over its link, as it would in its
  // own process; here it runs on a thread while this loop serves the first.
  LaunchOutcome launch_beside(const LaunchRequest& launch) {
    LaunchOutcome second = Refused{};
    std::unique_ptr<QThread> thread(QThread::create(
        [&, options = options_] { second = host::launch(launch, kIdentity, options, kNoApplication); }));
    thread->start();
    EXPECT_TRUE(run_until([&] { return thread->isFinished(); }));
    return second;
  }

  // A launch beside that must be delivered.
  void expect_delivered(const LaunchRequest& launch, Delivered::Page page = Delivered::Page::this_link) {
    LaunchOutcome outcome = launch_beside(launch);
    const auto* delivered = std::get_if<Delivered>(&outcome);
    ASSERT_NE(delivered, nullptr) << "outcome " << outcome.index();
    EXPECT_EQ(delivered->page, page);
  }

  QTemporaryDir dir_;
  InstanceAddress address_;
  LaunchOptions options_;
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
      server.set_taker([this](const InstanceServer::Handover& handover) {
        const QMutexLocker lock(&mutex_);
        links_ << QString::fromUtf8(handover.message.link);
        return InstanceServer::Taken::shown;
      });
      const InstanceClaim::Result claim =
          InstanceClaim::claim(address, InstanceClaim::published(address), server, std::chrono::seconds(5));
      {
        const QMutexLocker lock(&mutex_);
        claimed_ = std::holds_alternative<std::unique_ptr<InstanceClaim>>(claim);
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
  auto first = claimed(start(request({"parvola://space/first"})));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DesktopHostAccess::life(*first), Life::serving);
  EXPECT_EQ(first->initial_route(), QStringLiteral("/space/first"));
}

TEST_F(DesktopHostTest, ASecondLaunchHandsItsLinkOverAndTheWindowComesForward) {
  auto first = claimed(start(request({})));
  ASSERT_NE(first, nullptr);
  QStringList log;
  std::vector<async::Subscription> keep;
  keep.push_back(
      first->pushed_routes().listen([&log](const QString& route) { log << QStringLiteral("push ") + route; }));
  first->set_activate_handler([&log](const Activation&) { log << QStringLiteral("activate"); });

  expect_delivered(request({"parvola:/space/second?x=1"}));
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  // Both in later tasks, once the launch has its answer: the page, then the window.
  EXPECT_EQ(log, (QStringList{"push /space/second?x=1", "activate"}));

  // Without a link, or with a refused one, a launch only brings the window forward.
  log.clear();
  expect_delivered(request({}));
  expect_delivered(request({"https://example.org/"}));
  ASSERT_TRUE(run_until([&] { return log.size() == 2; }));
  parvola::testing::pump();
  EXPECT_EQ(log, (QStringList{"activate", "activate"}));
}

// The launcher's startup id and activation token reach the handler that
// brings the window forward, with a link or without.
TEST_F(DesktopHostTest, TheLaunchersRightReachesTheActivateHandler) {
  auto first = claimed(start(request({})));
  ASSERT_NE(first, nullptr);
  std::vector<Activation> activations;
  first->set_activate_handler([&activations](const Activation& activation) { activations.push_back(activation); });
  const Activation both{"launcher-7-host-parvola-0_TIME31337", "f00d-cafe"};
  const Activation token_only{{}, "wayland-token"};
  expect_delivered(request({"parvola:/space/a"}, both));
  expect_delivered(request({}, token_only));
  expect_delivered(request({}));
  ASSERT_TRUE(run_until([&] { return activations.size() == 3; }));
  EXPECT_EQ(activations, (std::vector<Activation>{both, token_only, Activation{}}));
}

// The link on show is the one clicked last: a link whose launch started
// before that of the link on show is taken (the window comes forward) but
// not shown, and its launch hears so. The same launch asking again (its
// answer was lost) is not shown twice.
TEST_F(DesktopHostTest, TheLinkClickedLastStaysOnShow) {
  LaunchRequest first_request = request({"parvola:/space/first"});
  auto first = claimed(start(first_request));
  ASSERT_NE(first, nullptr);
  QStringList log;
  std::vector<async::Subscription> keep;
  keep.push_back(
      first->pushed_routes().listen([&log](const QString& route) { log << QStringLiteral("push ") + route; }));
  first->set_activate_handler([&log](const Activation&) { log << QStringLiteral("activate"); });

  LaunchRequest older = request({"parvola:/space/older"});
  older.launched_at = first_request.launched_at - 1;
  expect_delivered(older, Delivered::Page::newer_link);
  LaunchRequest newer = request({"parvola:/space/newer"});
  expect_delivered(newer);
  expect_delivered(newer);  // again: nothing new to show
  LaunchRequest between = request({"parvola:/space/between"});
  between.launched_at = newer.launched_at - 1;
  expect_delivered(between, Delivered::Page::newer_link);
  parvola::testing::pump();
  EXPECT_EQ(log, (QStringList{"activate", "push /space/newer", "activate", "activate"}));
}

TEST_F(DesktopHostTest, WithNoPrivatePlaceItRunsOnItsOwn) {
  options_.address = InstanceAddress::in_directory(dir_.path() + QStringLiteral("/missing/dir"), kIdentity.name);
  LaunchOutcome outcome = start(request({"parvola:/space/a"}));
  auto* alone = std::get_if<OnItsOwn>(&outcome);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(DesktopHostAccess::life(*alone->instance.host), Life::alone);
  EXPECT_EQ(alone->instance.host->initial_route(), QStringLiteral("/space/a"));
}

// An instance that closes the connection unanswered is busy or going away,
// not absent: the launch asks again and does not start a second instance.
TEST_F(DesktopHostTest, ALaunchTurnedAwayAsksAgain) {
  QLocalServer instance;
  ASSERT_TRUE(instance.listen(address_.server_name));
  int connections = 0;
  bool confirmed = false;
  QObject::connect(&instance, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = instance.nextPendingConnection();
    if (++connections <= 2) {
      socket->abort();
      return;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, [socket, &confirmed] {
      const QByteArray bytes = socket->readAll();
      const bool confirmation = bytes == QByteArray(1, handover::kConfirm);
      confirmed = confirmed || confirmation;
      const char answer = static_cast<char>(confirmation ? handover::Answer::shown : handover::Answer::ready);
      socket->write(&answer, 1);
    });
  });
  expect_delivered(request({"parvola:/space/patient"}));
  EXPECT_EQ(connections, 3);
  EXPECT_TRUE(confirmed);
}

// A launch whose link the instance refuses says so and exits with 1; it
// does not take the address.
TEST_F(DesktopHostTest, ALaunchWhoseLinkTheInstanceRefusesEndsWithAnError) {
  QLocalServer instance;
  ASSERT_TRUE(instance.listen(address_.server_name));
  QObject::connect(&instance, &QLocalServer::newConnection, [&] {
    QLocalSocket* socket = instance.nextPendingConnection();
    const char refusal = static_cast<char>(handover::Answer::refused);
    socket->write(&refusal, 1);
    socket->flush();
  });
  const LaunchOutcome launch = launch_beside(request({"parvola:/space/refused"}));
  EXPECT_TRUE(std::holds_alternative<Refused>(launch));
  EXPECT_EQ(exit_code(launch), 1);
}

#ifndef Q_OS_WIN  // stderr is caught through its descriptor; a named pipe is never taken over
// What this process writes to standard error while `run` runs, line by
// line.
QStringList standard_error_of(const std::function<void()>& run) {
  QTemporaryFile caught;
  EXPECT_TRUE(caught.open());
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(caught.handle(), STDERR_FILENO);
  run();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  caught.seek(0);
  return QString::fromLocal8Bit(caught.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// A launch that gives up on the instance says what it does instead, and
// why: it takes over from one that is silent past its patience, and runs
// on its own when the address neither answers nor can be taken in time.
TEST_F(DesktopHostTest, ALaunchThatGivesUpSaysWhatItDoesAndWhy) {
  options_.patience = std::chrono::milliseconds(200);
  options_.give_up = std::chrono::seconds(1);
  {
    SCOPED_TRACE("silent");
    QLocalServer silent;  // takes connections into its queue, never answers
    ASSERT_TRUE(silent.listen(address_.server_name));
    LaunchOutcome outcome = Refused{};
    const QStringList said = standard_error_of([&] { outcome = start(request({"parvola:/space/a"})); });
    EXPECT_TRUE(std::holds_alternative<Claimed>(outcome)) << "outcome " << outcome.index();
    EXPECT_EQ(said, QStringList{"parvola: the window already open has not answered for 200 ms; this launch opens a "
                                "window of its own and takes over"});
  }
  {
    SCOPED_TRACE("hanging up for ever");
    QLocalServer hanging_up;
    QFile::remove(address_.server_name);
    ASSERT_TRUE(hanging_up.listen(address_.server_name));
    QObject::connect(&hanging_up, &QLocalServer::newConnection, [&] { hanging_up.nextPendingConnection()->abort(); });
    LaunchOutcome outcome = Refused{};
    const QStringList said = standard_error_of([&] { outcome = launch_beside(request({"parvola:/space/b"})); });
    EXPECT_TRUE(std::holds_alternative<OnItsOwn>(outcome)) << "outcome " << outcome.index();
    EXPECT_EQ(said, QStringList{"parvola: one window per session is off: no instance took the link and none could "
                                "be started in time; this window runs on its own"});
  }
}
#endif

// The user closes the window while a launch hands its link over: from the
// close on, the instance takes nothing (a link it acted on now would show
// in no window). The launch hears nothing after its confirmation, so it
// asks again, and finds no instance: it starts its own window.
TEST_F(DesktopHostTest, AClosingWindowTakesNoMoreLinks) {
  auto first = claimed(start(request({})));
  ASSERT_NE(first, nullptr);
  QStringList log;
  std::vector<async::Subscription> keep;
  keep.push_back(first->pushed_routes().listen([&log](const QString& route) { log << route; }));
  first->set_activate_handler([&log](const Activation&) { log << QStringLiteral("activate"); });
  QWindow window;
  window.resize(200, 100);
  window.show();

  QLocalSocket launch;
  launch.connectToServer(address_.server_name);
  launch.write(handover::encode(request({"parvola:/space/too-late"}).message()));
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  ASSERT_EQ(launch.readAll(), QByteArray(1, static_cast<char>(handover::Answer::ready)));

  // Qt announces the last window closing only while its event loop runs, and
  // then quits that loop.
  QTimer::singleShot(0, &window, [&window] { window.close(); });
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(std::chrono::seconds(20));
  ASSERT_EQ(QCoreApplication::exec(), 0) << "the window did not close";
  EXPECT_EQ(DesktopHostAccess::life(*first), Life::gone);

  launch.write(QByteArray(1, handover::kConfirm));
  ASSERT_TRUE(run_until([&] { return launch.state() == QLocalSocket::UnconnectedState; }));
  EXPECT_TRUE(launch.readAll().isEmpty());
  parvola::testing::pump();
  EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
  EXPECT_TRUE(InstanceClaim::published(address_).isEmpty());
  InstanceClient::Outcome again = InstanceClient::Outcome::shown;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    again = InstanceClient::hand_over(address_.server_name, QByteArray("x"), std::chrono::seconds(5),
                                      QDeadlineTimer(std::chrono::seconds(5)));
  }));
  thread->start();
  ASSERT_TRUE(run_until([&] { return thread->isFinished(); }));
  EXPECT_EQ(again, InstanceClient::Outcome::no_instance);
}

#ifndef Q_OS_WIN  // a take-over replaces the socket file; a named pipe is never taken over
// Another instance takes the address over while this one runs (this one
// was stopped, and a launch gave up on it): this one stops taking links,
// leaves the name to the other when it closes, and asks to quit.
TEST_F(DesktopHostTest, AnInstanceWhoseAddressIsTakenOverStepsAside) {
  auto first = claimed(start(request({"parvola:/space/first"})));
  ASSERT_NE(first, nullptr);
  int superseded = 0;
  first->set_superseded_handler([&superseded] { ++superseded; });
  QStringList first_log;
  first->set_activate_handler([&first_log](const Activation&) { first_log << QStringLiteral("activate"); });

  InstanceOnAThread second(address_);
  ASSERT_TRUE(second.claimed());
  ASSERT_TRUE(run_until([&] { return superseded == 1; }));
  EXPECT_EQ(DesktopHostAccess::life(*first), Life::gone);

  expect_delivered(request({"parvola:/space/later"}));
  EXPECT_EQ(second.links(), QStringList{"parvola:/space/later"});
  EXPECT_TRUE(first_log.isEmpty());

  // The first instance closing leaves the second reachable.
  first.reset();
  expect_delivered(request({"parvola:/space/after-close"}));
  EXPECT_EQ(second.links(), (QStringList{"parvola:/space/later", "parvola:/space/after-close"}));
  parvola::testing::pump();
  EXPECT_EQ(superseded, 1);
}

// The same once the instance has been watching its address for a while
// (it starts a moment after the instance): the change alone tells it, with
// no launch to ask.
TEST_F(DesktopHostTest, AnInstanceLongRunningStepsAsideWhenItsAddressIsTakenOver) {
  auto first = claimed(start(request({"parvola:/space/first"})));
  ASSERT_NE(first, nullptr);
  int superseded = 0;
  first->set_superseded_handler([&superseded] { ++superseded; });
  QElapsedTimer running;
  running.start();
  ASSERT_TRUE(run_until([&] { return running.elapsed() > 1000; }));
  ASSERT_EQ(DesktopHostAccess::life(*first), Life::serving);

  InstanceOnAThread second(address_);
  ASSERT_TRUE(second.claimed());
  ASSERT_TRUE(run_until([&] { return superseded == 1; }));
  EXPECT_EQ(DesktopHostAccess::life(*first), Life::gone);
}

// A launch that confirms to an instance just as another took the address
// over loses nothing: the instance, stepping aside, acts on nothing and
// hangs up unanswered, at once, without waiting for the new instance (busy
// here) nor holding up its own event loop; the launch, asking again,
// reaches the new instance.
TEST_F(DesktopHostTest, ALinkConfirmedAfterATakeOverGoesToTheNewInstance) {
  auto first = claimed(start(request({"parvola:/space/first"})));
  ASSERT_NE(first, nullptr);
  int superseded = 0;
  first->set_superseded_handler([&superseded] { ++superseded; });
  QStringList first_log;
  first->set_activate_handler([&first_log](const Activation&) { first_log << QStringLiteral("activate"); });

  const LaunchRequest in_between = request({"parvola:/space/in-between"});
  QLocalSocket launch;
  launch.connectToServer(address_.server_name);
  ASSERT_TRUE(run_until([&] { return launch.state() == QLocalSocket::ConnectedState; }));
  launch.write(handover::encode(in_between.message()));
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  ASSERT_EQ(launch.readAll(), QByteArray(1, static_cast<char>(handover::Answer::ready)));

  InstanceOnAThread second(address_, std::chrono::milliseconds(1000));
  ASSERT_TRUE(second.claimed());
  int ticks = 0;
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
  ticking.start(std::chrono::milliseconds(1));
  launch.write(QByteArray(1, handover::kConfirm));
  ASSERT_TRUE(run_until([&] { return launch.state() == QLocalSocket::UnconnectedState && ticks > 1; }));
  EXPECT_TRUE(launch.readAll().isEmpty());
  EXPECT_TRUE(second.links().isEmpty()) << "the link went on to the new instance from the old one";
  ASSERT_TRUE(run_until([&] { return superseded == 1; }));
  EXPECT_TRUE(first_log.isEmpty());

  // As the launch does: it asks again, and waits for the busy instance.
  expect_delivered(in_between);
  EXPECT_EQ(second.links(), QStringList{"parvola:/space/in-between"});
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
