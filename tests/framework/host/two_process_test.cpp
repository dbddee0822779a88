// Real launches of the host, each in its own process, as the desktop starts
// them: a first one becomes the instance, later ones hand over their link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/host/handover_protocol.h"
#include "framework/host/instance_address.h"
#include "launch.h"
#include "run_until.h"

namespace parvola::host {
namespace {

using testing::Launch;
using testing::probe_identity;
using testing::run_until;

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime_.isValid()); }

  std::unique_ptr<Launch> launch(const QStringList& arguments) {
    return std::make_unique<Launch>(runtime_.path(), arguments);
  }

  // A launch that must end at once, handing its arguments over.
  void expect_forwarded(const QStringList& arguments) {
    auto second = launch(arguments);
    ASSERT_TRUE(second->wait_for_exit()) << "it said: " << second->lines().join(u'|').toStdString();
    EXPECT_EQ(second->exit_status(), QProcess::NormalExit);
    EXPECT_EQ(second->exit_code(), 0);
    EXPECT_TRUE(second->forwarded()) << second->lines().join(u',').toStdString();
  }

  // Where the probes listen, as the host computes it.
  [[nodiscard]] QString server_name() const {
    return testing::probe_server_name(runtime_.path(), QProcessEnvironment::systemEnvironment());
  }

  QTemporaryDir runtime_;
};

TEST_F(TwoProcesses, ASecondLaunchHandsItsLinkToTheFirstAndExits) {
  auto first = launch({"parvola://space/first"});
  ASSERT_TRUE(first->wait_for("initial "));
  EXPECT_EQ(first->lines().front(), QStringLiteral("initial /space/first serving"));

  expect_forwarded({"parvola:/space/second?x=1#top"});
  ASSERT_TRUE(first->wait_for("pushed /space/second?x=1#top "));
  EXPECT_TRUE(first->wait_for("activated"));

  // No link: the window comes forward and the page stays.
  const auto pushed_before = first->lines().filter(QStringLiteral("pushed ")).size();
  expect_forwarded({});
  ASSERT_TRUE(run_until([&] { return first->lines().filter(QStringLiteral("activated")).size() == 2; }));
  EXPECT_EQ(first->lines().filter(QStringLiteral("pushed ")).size(), pushed_before);
}

// Launches that race with no instance running take turns: one becomes the
// instance, the others hand their links to it. The link clicked last is the
// one on show: a launch that started before the one on show hears that its
// link is outdated.
TEST_F(TwoProcesses, RacingLaunchesMakeOneInstance) {
  // The instance that wins answers once its start-up is done: patience
  // enough for that on a loaded machine (a silent instance has tests of
  // its own).
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOST_PROBE_PATIENCE_MS"), QStringLiteral("20000"));
  std::vector<std::unique_ptr<Launch>> launches;
  for (int i = 0; i < 4; ++i) {
    launches.push_back(std::make_unique<Launch>(
        runtime_.path(), QStringList{QStringLiteral("parvola:/space/race-%1").arg(i)}, environment));
  }
  ASSERT_TRUE(run_until([&] {
    return std::all_of(launches.begin(), launches.end(), [](const auto& l) { return !l->lines().isEmpty(); });
  }));
  Launch* instance = nullptr;
  int shown = 0;
  int outdated = 0;
  for (const auto& l : launches) {
    if (l->lines().front().endsWith(QLatin1String(" serving"))) {
      EXPECT_EQ(instance, nullptr) << "two instances";
      instance = l.get();
    } else {
      EXPECT_TRUE(l->forwarded()) << l->lines().join(u',').toStdString();
      ++(l->outdated() ? outdated : shown);
    }
  }
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(shown + outdated, 3);
  EXPECT_TRUE(run_until([&] { return instance->lines().filter(QStringLiteral("pushed ")).size() == shown; }));
  // Each outdated link was passed over for one shown after it.
  ASSERT_TRUE(run_until([&] { return instance->lines().filter(QStringLiteral("activated")).size() == 3; }));
}

// A later launch hands over before anything of the GUI exists: it needs no
// display, no platform plugin, no fonts. Here its platform plugin does not
// exist, which would end a launch that made a Qt application object. The
// launcher's startup id and activation token go with the link.
TEST_F(TwoProcesses, ASecondLaunchHandsOverWithoutTheGui) {
  auto first = launch({"parvola://space/first"});
  ASSERT_TRUE(first->wait_for("initial "));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-7-host-parvola-0_TIME31337"));
  environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("f00d-cafe"));
  const QString probe = QStringLiteral(HOST_PROBE_PATH);
  const QString no_platform = QStringLiteral("no-such-platform");
  Launch second(runtime_.path(), {"parvola://space/second"}, environment, probe, no_platform);
  ASSERT_TRUE(second.wait_for_exit());
  EXPECT_EQ(second.exit_code(), 0) << second.standard_error().toStdString();
  EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
  ASSERT_TRUE(first->wait_for("pushed /space/second "));
  EXPECT_TRUE(first->wait_for("activated launcher-7-host-parvola-0_TIME31337 f00d-cafe"));

  // A startup id that is not printable ASCII without spaces is not passed
  // on, and the launch says so; the link still is.
  environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("two words"));
  environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
  Launch third(runtime_.path(), {"parvola://space/third"}, environment, probe, no_platform);
  ASSERT_TRUE(third.wait_for_exit());
  EXPECT_EQ(third.exit_code(), 0);
  EXPECT_TRUE(third.forwarded()) << third.lines().join(u',').toStdString();
  const QByteArray error = third.standard_error();
  EXPECT_TRUE(error.contains("ignoring $DESKTOP_STARTUP_ID")) << error.toStdString();
  EXPECT_FALSE(error.contains("two words")) << error.toStdString();
  ASSERT_TRUE(first->wait_for("pushed /space/third "));
  // The window is asked for after the page is pushed, in a later task.
  ASSERT_TRUE(run_until([&] { return first->lines().filter(QStringLiteral("activated")).size() == 2; }));
  EXPECT_EQ(first->lines().filter(QStringLiteral("activated")).back(), QStringLiteral("activated"));
}

TEST_F(TwoProcesses, RefusedArgumentsStillStartTheApplicationAtHome) {
  const QStringList refused[] = {
      {"file:///etc/passwd"},
      {"--platformpluginpath=/tmp/nowhere"},
      {"-platform", "xcb"},
      {"parvola:/space/a", "parvola:/space/b"},
  };
  for (const QStringList& arguments : refused) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    auto alone = launch(arguments);
    ASSERT_TRUE(alone->wait_for("initial "));
    EXPECT_EQ(alone->lines().front(), QStringLiteral("initial / serving"));
    alone->kill();
    const QByteArray error = alone->standard_error();
    // The line starts with the application's name: the probes' own here.
    EXPECT_TRUE(error.startsWith((probe_identity(runtime_.path()).name + QStringLiteral(": ignoring ")).toUtf8()))
        << error.toStdString();
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
  }
}

TEST_F(TwoProcesses, AStaleSocketFromAKilledInstanceIsTakenOver) {
  auto killed = launch({"parvola:/space/killed"});
  ASSERT_TRUE(killed->wait_for("initial "));
  killed->kill();  // SIGKILL: the socket file stays behind
#ifndef Q_OS_WIN   // a named pipe goes with its process; on Windows only the lock file stays
  ASSERT_TRUE(QFileInfo::exists(server_name()));
#endif

  auto next = launch({"parvola:/space/next"});
  ASSERT_TRUE(next->wait_for("initial "));
  EXPECT_EQ(next->lines().front(), QStringLiteral("initial /space/next serving"));
  expect_forwarded({"parvola:/space/third"});
  EXPECT_TRUE(next->wait_for("pushed /space/third "));
}

TEST_F(TwoProcesses, AnInstanceThatDoesNotAnswerLeavesTheLaunchItsOwnWindow) {
  QLocalServer mute;  // accepts connections but never reads them
  ASSERT_TRUE(mute.listen(server_name()));
  auto launch_anyway = launch({"parvola:/space/own"});
  ASSERT_TRUE(launch_anyway->wait_for("initial "));
  EXPECT_EQ(launch_anyway->lines().front(), QStringLiteral("initial /space/own serving"));
}

TEST_F(TwoProcesses, BadPeersAreDroppedAndTheInstanceKeepsServing) {
  auto first = launch({});
  ASSERT_TRUE(first->wait_for("initial "));

  QLocalSocket silent;  // stays connected and says nothing
  silent.connectToServer(server_name());
  ASSERT_TRUE(run_until([&] { return silent.state() == QLocalSocket::ConnectedState; }));

  // Garbage gets no answer; a link of another scheme is refused.
  const struct {
    QByteArray bytes;
    QByteArray answer;
  } bad[] = {
      {QByteArray("\xFF\xFF\xFF\xFFgarbage"), {}},
      {QByteArray("\x00\x01\x00\x00", 4) + QByteArray(8 * 1024, 'a'), {}},
      {handover::encode({handover::launch_time(), "javascript:alert(1)", {}}),
       QByteArray(1, static_cast<char>(handover::Answer::refused))},
  };
  for (const auto& row : bad) {
    QLocalSocket peer;
    bool gone = false;
    QByteArray answer;
    QObject::connect(&peer, &QLocalSocket::disconnected, [&gone] { gone = true; });
    QObject::connect(&peer, &QLocalSocket::readyRead, [&] {
      answer += peer.readAll();
      peer.disconnectFromServer();  // as a launch does, once answered
    });
    peer.connectToServer(server_name());
    peer.write(row.bytes);
    ASSERT_TRUE(run_until([&] { return gone; }));
    answer += peer.readAll();
    EXPECT_EQ(answer, row.answer);
  }

  expect_forwarded({"parvola://space/after-garbage"});
  EXPECT_TRUE(first->wait_for("pushed /space/after-garbage "));
  EXPECT_TRUE(first->lines().filter(QStringLiteral("javascript")).isEmpty());

  // The silent peer, served all along beside the others, is dropped at its timeout.
  ASSERT_TRUE(run_until([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
}

#ifndef Q_OS_WIN  // xdg-open is the Linux desktop's; on Windows the installer's end-to-end run opens links
// The desktop's own way in: with the desktop entry registered as the handler
// of parvola: links, `xdg-open` on a link reaches the running instance. Needs
// an X server (Xvfb) and xdg-utils; skipped where they are missing.
TEST_F(TwoProcesses, XdgOpenReachesTheRunningInstance) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xdg_open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (xvfb.isEmpty() || xdg_open.isEmpty() || xdg_mime.isEmpty()) GTEST_SKIP() << "needs Xvfb and xdg-utils";

  // A display of our own: Xvfb writes its number once it is ready.
  QProcess x_server;
  x_server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  QByteArray display_number;
  ASSERT_TRUE(run_until([&] {
    display_number += x_server.readAllStandardOutput();
    return display_number.contains('\n') || x_server.state() == QProcess::NotRunning;
  }));
  ASSERT_TRUE(display_number.contains('\n')) << "Xvfb did not start";
  const struct StopX {
    QProcess& process;
    ~StopX() {
      process.kill();
      process.waitForFinished();
    }
  } stop_x{x_server};

  // A desktop with nothing but Parvola installed: its entry, the scheme's
  // default handler, and `parvola` on the PATH.
  QTemporaryDir desktop;
  ASSERT_TRUE(desktop.isValid());
  const QDir root(desktop.path());
  ASSERT_TRUE(root.mkpath(QStringLiteral("share/applications")) && root.mkpath(QStringLiteral("config")) &&
              root.mkpath(QStringLiteral("bin")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(PARVOLA_DESKTOP_FILE),
                          root.filePath(QStringLiteral("share/applications/parvola.desktop"))));
  ASSERT_TRUE(QFile::link(QStringLiteral(HOST_PROBE_PATH), root.filePath(QStringLiteral("bin/parvola"))));

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                           "BROWSER", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display_number.trimmed()));
  // No session bus: an address where nothing listens. Left unset, xdg-open's
  // question for the desktop's session manager has libdbus autolaunch a bus
  // through X, which outlives the test.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("share")));
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("share")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("PATH"),
                     root.filePath(QStringLiteral("bin")) + u':' + environment.value(QStringLiteral("PATH")));

  Launch set_default(runtime_.path(), {"default", "parvola.desktop", "x-scheme-handler/parvola"}, environment,
                     xdg_mime);
  ASSERT_TRUE(set_default.wait_for_exit());
  ASSERT_EQ(set_default.exit_code(), 0);

  Launch first(runtime_.path(), {"parvola://space/first"}, environment);
  ASSERT_TRUE(first.wait_for("initial "));
  EXPECT_EQ(first.lines().front(), QStringLiteral("initial /space/first serving"));

  Launch open(runtime_.path(), {"parvola://space/abc?x=1"}, environment, xdg_open);
  ASSERT_TRUE(open.wait_for_exit());
  EXPECT_EQ(open.exit_code(), 0) << open.standard_error().toStdString();
  ASSERT_TRUE(first.wait_for("pushed /space/abc?x=1 "));
  EXPECT_TRUE(first.wait_for("activated"));
}
#endif

}  // namespace
}  // namespace parvola::host
