// One window per user and session, whatever happens: an instance stopped
// while launches come, a burst of launches, a flood of idle connections, the display
// or the runtime directory spelt several ways, odd runtime directories
// (full, read-only, filling up under a running instance), a temporary
// directory another user could change, refused arguments. Real
// launches of the host probe, each in its own process. Unix only: the
// instance is stopped and resumed with signals.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/host/handover_protocol.h"
#include "framework/host/instance_address.h"
#include "launch.h"
#include "run_until.h"
#include "scratch_mounts.h"

namespace parvola::host {
namespace {

using testing::Launch;
using testing::run_until;
using testing::ScratchMount;

// As a debugger, or a machine short of memory, would: the process takes
// nothing off its sockets until it is resumed.
void stop(const Launch& launch) { ASSERT_EQ(::kill(static_cast<pid_t>(launch.pid()), SIGSTOP), 0); }
void resume(const Launch& launch) { ASSERT_EQ(::kill(static_cast<pid_t>(launch.pid()), SIGCONT), 0); }

// The lines of `error` that the host wrote, Qt's own warnings aside (an open
// runtime directory, what the offscreen platform cannot do).
QList<QByteArray> our_lines(const QByteArray& error) {
  QList<QByteArray> lines = error.split('\n');
  lines.removeIf([](const QByteArray& line) { return !line.startsWith("parvola: "); });
  return lines;
}

QProcessEnvironment without_display() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("DISPLAY"));
  return environment;
}

// `name` made in `root` with `mode`; its path.
QString make_directory(const QTemporaryDir& root, const QString& name, mode_t mode) {
  const QString path = QDir(root.path()).filePath(name);
  EXPECT_TRUE(QDir().mkpath(path));
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  return path;
}

// Launches with `temp_dir` as TMPDIR and `cache_dir` as XDG_CACHE_HOME
// (none when empty), and no display.
QProcessEnvironment with_places(const QString& temp_dir, const QString& cache_dir = {}) {
  QProcessEnvironment environment = without_display();
  environment.insert(QStringLiteral("TMPDIR"), temp_dir);
  environment.remove(QStringLiteral("XDG_CACHE_HOME"));
  environment.remove(QStringLiteral("HOME"));
  if (!cache_dir.isEmpty()) environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache_dir);
  return environment;
}

class OneWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime_.isValid()); }

  std::unique_ptr<Launch> launch(const QStringList& arguments, const QProcessEnvironment& environment) {
    return std::make_unique<Launch>(runtime_.path(), arguments, environment);
  }
  std::unique_ptr<Launch> launch(const QStringList& arguments) { return launch(arguments, without_display()); }

  // The launch has handed its link over and exited, or become an instance.
  [[nodiscard]] static bool settled(Launch& launch) {
    return run_until([&] { return !launch.running() || launch.said(QStringLiteral("initial ")); },
                     std::chrono::seconds(60));
  }

  // A launch that must end at once, handing its arguments over.
  void expect_forwarded(const QStringList& arguments) {
    auto later = launch(arguments);
    ASSERT_TRUE(later->wait_for_exit());
    EXPECT_EQ(later->exit_code(), 0);
    EXPECT_TRUE(later->forwarded()) << later->lines().join(u',').toStdString();
  }

  // Where the probes listen, as the host computes it for them.
  [[nodiscard]] QString server_name() const { return testing::probe_server_name(runtime_.path(), without_display()); }

  QTemporaryDir runtime_;
};

// The instance is stopped; a launch gives up on it, starts its own window
// and takes the address, and says so. When the first wakes, it acts on nothing that
// waited for it, steps aside and quits, and its closing leaves the address
// to the new instance.
TEST_F(OneWindow, AStoppedInstanceIsTakenOverAndStepsAsideWhenItWakes) {
  auto first = launch({"parvola://space/first"});
  ASSERT_TRUE(first->wait_for("initial "));
  ASSERT_EQ(first->lines().front(), QStringLiteral("initial /space/first serving"));
  stop(*first);

  auto second = launch({"parvola://space/second"});
  ASSERT_TRUE(settled(*second));
  ASSERT_EQ(second->lines().value(0), QStringLiteral("initial /space/second serving"));

  resume(*first);
  ASSERT_TRUE(first->wait_for_exit());
  EXPECT_EQ(first->exit_code(), 0);
  EXPECT_EQ(first->lines(), (QStringList{"initial /space/first serving", "superseded"}));

  expect_forwarded({"parvola://space/third"});
  EXPECT_TRUE(second->wait_for("pushed /space/third "));
  EXPECT_TRUE(second->running());
  second->kill();
  EXPECT_EQ(our_lines(second->standard_error()),
            QList<QByteArray>{"parvola: the window already open has not answered for 3 s; this launch opens a window "
                              "of its own and takes over"});
}

// Ten launches at once while the instance is stopped: one of them becomes
// the instance, the others hand it their links, and the stopped one steps
// aside when it wakes. One window, holding every link, but for those passed
// over for a link clicked after them (their launches hear so).
TEST_F(OneWindow, ABurstWhileTheInstanceIsStoppedEndsWithOneWindowHoldingEveryLink) {
  auto first = launch({"parvola://space/first"});
  ASSERT_TRUE(first->wait_for("initial "));
  stop(*first);

  std::vector<std::unique_ptr<Launch>> burst;
  QStringList links;
  for (int i = 0; i < 10; ++i) {
    links << QStringLiteral("/space/burst-%1").arg(i);
    burst.push_back(launch({QStringLiteral("parvola:") + links.back()}));
  }
  for (const auto& l : burst) ASSERT_TRUE(settled(*l));
  resume(*first);
  ASSERT_TRUE(first->wait_for_exit());
  EXPECT_TRUE(first->said(QStringLiteral("superseded")));
  EXPECT_FALSE(first->said(QStringLiteral("pushed ")));

  Launch* instance = nullptr;
  QStringList outdated;
  for (qsizetype i = 0; i < links.size(); ++i) {
    Launch& l = *burst[static_cast<std::size_t>(i)];
    if (l.running()) {
      EXPECT_EQ(instance, nullptr) << "two windows";
      instance = &l;
    } else {
      EXPECT_EQ(l.exit_code(), 0);
      EXPECT_TRUE(l.forwarded()) << l.lines().join(u',').toStdString();
      if (l.outdated()) outdated << links[i];
    }
  }
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(run_until([&] { return instance->shown().size() + outdated.size() == links.size(); }));
  QStringList every = instance->shown() + outdated;
  every.sort();
  EXPECT_EQ(every, links);

  // The last link to arrive is the one on show.
  expect_forwarded({"parvola://space/last"});
  ASSERT_TRUE(instance->wait_for("pushed /space/last "));
  EXPECT_EQ(instance->shown().back(), QStringLiteral("/space/last"));
}

// Idle connections of the same user fill the instance's peer table (and
// its queue): a launch still reaches the instance, and no second window
// opens.
TEST_F(OneWindow, AFullPeerTableMakesALaunchWaitNotOpenASecondWindow) {
  auto first = launch({});
  ASSERT_TRUE(first->wait_for("initial "));
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(server_name());
  }
  ASSERT_TRUE(run_until([&] {
    return std::all_of(idle.begin(), idle.end(),
                       [](const auto& s) { return s->state() == QLocalSocket::ConnectedState; });
  }));
  expect_forwarded({"parvola://space/through"});
  EXPECT_TRUE(first->wait_for("pushed /space/through "));
}

// Connections of this user that hold on to the instance, as a program
// stuck in a loop would: `count` of them open at all times, each one the
// instance drops made again at once, from several threads. Idle ones send
// nothing; the others send a whole message and never confirm.
class Flood {
 public:
  enum class Kind : std::uint8_t { idle, unconfirmed };

  Flood(const QString& server_name, Kind kind, int count)
      : path_(QFile::encodeName(server_name)), kind_(kind), count_(count) {
    for (auto& thread : threads_) thread = std::thread([this] { run(); });
  }
  ~Flood() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
    for (const int fd : open_) ::close(fd);
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  /// The connections made (and their messages sent) so far.
  [[nodiscard]] int made() const { return made_; }
  /// Whether all `count` were open at once at some point.
  [[nodiscard]] bool reached() const { return reached_; }

 private:
  static constexpr int kThreads = 4;

  void run() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.constData(), static_cast<std::size_t>(path_.size()));
    const QByteArray message = handover::encode({handover::launch_time(), "parvola://space/never-confirmed", {}});
    while (!stop_) {
      if (close_dropped() >= count_) {
        reached_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the pace of the loop, not a wait for anything
        continue;
      }
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      // A connect waits while the instance's queue is full: not for ever.
      const timeval wait{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        continue;
      }
      if (kind_ == Kind::unconfirmed) {
        (void)::send(fd, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL);
      }
      const std::lock_guard lock(mutex_);
      open_.push_back(fd);
      ++made_;
    }
  }

  // Closes the connections the instance has dropped; how many are left.
  int close_dropped() {
    const std::lock_guard lock(mutex_);
    std::vector<pollfd> polled;
    for (const int fd : open_) polled.push_back({fd, POLLRDHUP, 0});
    ::poll(polled.data(), polled.size(), 0);
    open_.clear();
    for (const pollfd& p : polled) {
      if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        ::close(p.fd);
      } else {
        open_.push_back(p.fd);
      }
    }
    return static_cast<int>(open_.size());
  }

  QByteArray path_;
  Kind kind_;
  int count_;
  std::mutex mutex_;
  std::vector<int> open_;
  std::atomic<int> made_ = 0;
  std::atomic<bool> reached_ = false;
  std::atomic<bool> stop_ = false;
  std::array<std::thread, kThreads> threads_;
};

// However many connections of this user hold on to the instance without a
// hand-over (by the hundred, and past the instance's limit of open files),
// a launch that comes while they pour in hands its link over: the window
// keeps running, and the launch neither takes over nor has anything to say.
// The instance takes every connection.
// A sanitized instance cannot run out of descriptors: the sanitizers' own
// checks need them (UBSan's type check reads memory through a pipe, and
// reports a sound object as invalid when it cannot make one).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARVOLA_TEST_SANITIZED
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define PARVOLA_TEST_SANITIZED
#endif
#ifdef PARVOLA_TEST_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_F(OneWindow, AFloodOfPeersNeverMakesALaunchTakeOver) {
  const struct {
    const char* name;
    Flood::Kind kind;
    int count;
    rlim_t open_files;  // the instance's limit once it runs; 0: its own
  } rows[] = {
      {"40 that never confirm", Flood::Kind::unconfirmed, 40, 0},
      {"1000 idle", Flood::Kind::idle, 1000, 0},
      {"300 idle past 32 open files", Flood::Kind::idle, 300, 32},
      {"40 that never confirm past 32 open files", Flood::Kind::unconfirmed, 40, 32},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.open_files != 0 && kSanitized) {
      std::cout << "skipped under the sanitizers: " << row.name << '\n';
      continue;
    }
    auto first = launch({"parvola://space/first"});
    ASSERT_TRUE(first->wait_for("initial "));
    if (row.open_files != 0) {
      const rlimit limit{row.open_files, row.open_files};
      ASSERT_EQ(::prlimit(static_cast<pid_t>(first->pid()), RLIMIT_NOFILE, &limit, nullptr), 0);
    }
    {
      const Flood flood(server_name(), row.kind, row.count);
      ASSERT_TRUE(run_until([&] { return flood.made() >= std::min(row.count, 30); }));
      auto later = launch({"parvola://space/through"});
      ASSERT_TRUE(settled(*later));
      EXPECT_EQ(later->lines().size(), 1);
      EXPECT_TRUE(later->forwarded()) << later->lines().join(u',').toStdString();
      EXPECT_EQ(later->exit_code(), 0);
      EXPECT_EQ(our_lines(later->standard_error()), QList<QByteArray>{});
      EXPECT_TRUE(first->wait_for("pushed /space/through "));
      EXPECT_TRUE(run_until([&] { return flood.reached(); }, std::chrono::seconds(60)))
          << "the instance took " << flood.made() << " connections";
    }
    EXPECT_TRUE(first->running());
    EXPECT_FALSE(first->said(QStringLiteral("superseded")));
    first->kill();
  }
}

// ":59", ":59.0", "unix:59" and "unix/:59" name one display, so one session.
TEST_F(OneWindow, OneDisplaySpeltSeveralWaysIsOneSession) {
  const QString spellings[] = {":59", ":59.0", "unix:59", "unix/:59"};
  std::unique_ptr<Launch> first;
  for (const QString& display : spellings) {
    SCOPED_TRACE(display.toStdString());
    QProcessEnvironment environment = without_display();
    environment.insert(QStringLiteral("DISPLAY"), display);
    auto l = launch({QStringLiteral("parvola://space/display")}, environment);
    ASSERT_TRUE(settled(*l));
    if (!first) {
      ASSERT_EQ(l->lines().value(0), QStringLiteral("initial /space/display serving"));
      first = std::move(l);
    } else {
      EXPECT_TRUE(l->forwarded()) << l->lines().join(u',').toStdString();
    }
  }
  // Another display is another session.
  QProcessEnvironment other = without_display();
  other.insert(QStringLiteral("DISPLAY"), QStringLiteral(":60"));
  auto second = launch({}, other);
  ASSERT_TRUE(settled(*second));
  EXPECT_EQ(second->lines().value(0), QStringLiteral("initial / serving"));
}

// A launch without XDG_RUNTIME_DIR (from cron, su, a stripped environment)
// finds the instance of a launch that has it, as a login session sets it.
// Needs the user's runtime directory, which a login session makes.
TEST_F(OneWindow, WithAndWithoutXdgRuntimeDirIsOneSession) {
  const QString users = QStringLiteral("/run/user/%1").arg(::getuid());
  struct stat info {};
  if (::lstat(QFile::encodeName(users).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      (info.st_mode & 077) != 0) {
    GTEST_SKIP() << "no private " << users.toStdString() << " here";
  }
  // A display of this test's own, so that nothing else of the user's meets it.
  const QString display = QStringLiteral(":%1").arg(QRandomGenerator::global()->bounded(20000, 60000));
  QProcessEnvironment with = without_display();
  with.insert(QStringLiteral("DISPLAY"), display);
  with.insert(QStringLiteral("XDG_RUNTIME_DIR"), users);
  QProcessEnvironment without = with;
  without.remove(QStringLiteral("XDG_RUNTIME_DIR"));

  Launch first({}, {"parvola://space/with"}, with);
  ASSERT_TRUE(settled(first));
  ASSERT_EQ(first.lines().value(0), QStringLiteral("initial /space/with serving"));
  Launch second({}, {"parvola://space/without"}, without);
  ASSERT_TRUE(settled(second));
  EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
  EXPECT_TRUE(first.wait_for("pushed /space/without "));
  // Killed, the instance leaves its files: they go here.
  first.kill();
  const QDir runtime(users);
  const QString stem = QStringLiteral("parvola-") + InstanceAddress::session_tag(display.toUtf8());
  for (const QString& file : runtime.entryList({stem + QStringLiteral(".*")}, QDir::AllEntries | QDir::System)) {
    QFile::remove(runtime.filePath(file));
  }
}

// Each row is a machine where the runtime directory cannot hold the
// instance: two launches still make one window where a private place is
// left, and say so on standard error when something is amiss.
TEST_F(OneWindow, OddRuntimeDirectoriesGiveOneWindowOrSaySo) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const QDir root(machine.path());
  const auto directory = [&](const QString& name, mode_t mode) {
    EXPECT_TRUE(root.mkpath(name));
    EXPECT_EQ(::chmod(QFile::encodeName(root.filePath(name)).constData(), mode), 0);
    return root.filePath(name);
  };
  const QString uid = QString::number(::getuid());
  enum class Ends : std::uint8_t { one_window, two_windows };
  const struct {
    const char* name;
    QString runtime_dir;
    QString temp_dir;
    QString cache_dir;  // empty: neither XDG_CACHE_HOME nor HOME
    Ends ends;
    const char* notice;  // in the one line each launch writes on standard error; empty: no line
  } rows[] = {
      {"a runtime directory too long for a socket path",
       directory(QStringLiteral("long/runtime-directory-far-too-long-to-hold-a-socket-path-of-the-instance-in-it"),
                 0700),
       directory(QStringLiteral("tmp-a"), 0700),
       {},
       Ends::one_window,
       ""},
      {"a runtime directory others may enter, and the one in the temporary directory taken",
       directory(QStringLiteral("run-open"), 0755), directory(QStringLiteral("tmp-b"), 0700),
       directory(QStringLiteral("cache-b"), 0700), Ends::one_window, "is not a private directory of this user"},
      {"no private place at all",
       directory(QStringLiteral("run-open"), 0755),
       directory(QStringLiteral("tmp-c"), 0700),
       {},
       Ends::two_windows,
       "parvola: "},
  };
  // In the second and third rows another user got there first.
  ASSERT_EQ(::symlink("/", QFile::encodeName(rows[1].temp_dir + "/parvola-" + uid).constData()), 0);
  ASSERT_EQ(::symlink("/", QFile::encodeName(rows[2].temp_dir + "/parvola-" + uid).constData()), 0);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    QProcessEnvironment environment = without_display();
    environment.insert(QStringLiteral("TMPDIR"), row.temp_dir);
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("HOME"));
    if (!row.cache_dir.isEmpty()) environment.insert(QStringLiteral("XDG_CACHE_HOME"), row.cache_dir);
    Launch first(row.runtime_dir, {"parvola://space/first"}, environment);
    ASSERT_TRUE(settled(first));
    Launch second(row.runtime_dir, {"parvola://space/second"}, environment);
    ASSERT_TRUE(settled(second));
    if (row.ends == Ends::one_window) {
      EXPECT_EQ(first.lines().value(0), QStringLiteral("initial /space/first serving"));
      EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
      EXPECT_TRUE(first.wait_for("pushed /space/second "));
    } else {
      EXPECT_EQ(first.lines().value(0), QStringLiteral("initial /space/first alone"));
      EXPECT_EQ(second.lines().value(0), QStringLiteral("initial /space/second alone"));
    }
    for (Launch* l : {&first, &second}) {
      if (l->running()) l->kill();
      const QList<QByteArray> ours = our_lines(l->standard_error());
      if (QByteArray(row.notice).isEmpty()) {
        EXPECT_TRUE(ours.isEmpty()) << ours.join('\n').toStdString();
      } else {
        ASSERT_EQ(ours.size(), 1) << ours.join('\n').toStdString();
        EXPECT_TRUE(ours.front().contains(row.notice)) << ours.front().toStdString();
      }
    }
  }
}

// A runtime directory that cannot take the instance's files: the first
// launch starts the instance in the temporary directory and says why; the
// second reaches it. Each row is a file system mounted as the runtime
// directory.
TEST_F(OneWindow, ARuntimeDirectoryWithoutRoomGivesOneWindowInTheNextPlace) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const struct {
    const char* name;
    QByteArray options;  // empty: a read-only bind mount
    std::function<void(const QString&)> fill;
  } rows[] = {
      {"full", "size=64k,nr_inodes=64,mode=0700", [](const QString& at) { testing::fill_blocks(at); }},
      {"out of inodes", "size=1m,nr_inodes=16,mode=0700", [](const QString& at) { testing::fill_inodes(at); }},
      {"read-only", {}, nullptr},
  };
  int i = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString run = make_directory(machine, QStringLiteral("run-%1").arg(i), 0700);
    const QString temp = make_directory(machine, QStringLiteral("tmp-%1").arg(i++), 0700);
    std::string why_not;
    const std::unique_ptr<ScratchMount> mount =
        row.fill ? ScratchMount::tmpfs(run, row.options, why_not)
                 : ScratchMount::read_only_bind(make_directory(machine, QStringLiteral("source"), 0700), run, why_not);
    if (!mount) GTEST_SKIP() << why_not;
    if (row.fill) row.fill(run);

    Launch first(run, {"parvola://space/first"}, with_places(temp));
    ASSERT_TRUE(settled(first));
    EXPECT_EQ(first.lines().value(0), QStringLiteral("initial /space/first serving"));
    Launch second(run, {"parvola://space/second"}, with_places(temp));
    ASSERT_TRUE(settled(second));
    EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
    EXPECT_TRUE(first.wait_for("pushed /space/second "));
    first.kill();
    const QList<QByteArray> said = our_lines(first.standard_error());
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said.front().startsWith("parvola: " + QFile::encodeName(run) + " cannot hold the instance's files ("))
        << said.front().toStdString();
    EXPECT_TRUE(said.front().endsWith(" instead")) << said.front().toStdString();
  }
}

// The runtime directory fills up, then turns read-only, under a running
// instance: later launches still reach it (handing a link over makes no
// file there). Once it is killed, the next instance starts in the
// temporary directory, and stays the one reached after the runtime
// directory has room again.
TEST_F(OneWindow, AnInstanceStaysTheOneReachedWhateverBecomesOfItsRuntimeDirectory) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const QString run = make_directory(machine, QStringLiteral("run"), 0700);
  const QProcessEnvironment environment = with_places(make_directory(machine, QStringLiteral("tmp"), 0700));
  std::string why_not;
  const auto mount = ScratchMount::tmpfs(run, "size=256k,nr_inodes=64,mode=0700", why_not);
  if (!mount) GTEST_SKIP() << why_not;
  const auto expect_forwarded_to = [&](Launch& instance, const QString& route) {
    Launch later(run, {QStringLiteral("parvola:") + route}, environment);
    ASSERT_TRUE(later.wait_for_exit());
    EXPECT_TRUE(later.forwarded()) << later.lines().join(u',').toStdString();
    EXPECT_TRUE(instance.wait_for(QStringLiteral("pushed %1 ").arg(route)));
  };

  Launch first(run, {"parvola://space/first"}, environment);
  ASSERT_TRUE(first.wait_for("initial "));
  ASSERT_EQ(first.lines().front(), QStringLiteral("initial /space/first serving"));
  testing::fill_blocks(run);
  testing::fill_inodes(run);
  expect_forwarded_to(first, QStringLiteral("/space/full"));
  ASSERT_TRUE(mount->remount_read_only());
  expect_forwarded_to(first, QStringLiteral("/space/read-only"));

  // Killed, it leaves its socket and link in a directory that cannot take
  // another instance's.
  first.kill();
  Launch next(run, {"parvola://space/next"}, environment);
  ASSERT_TRUE(next.wait_for("initial "));
  ASSERT_EQ(next.lines().front(), QStringLiteral("initial /space/next serving"));
  expect_forwarded_to(next, QStringLiteral("/space/elsewhere"));

  ASSERT_TRUE(mount->remount_read_write());
  testing::unfill(run);
  expect_forwarded_to(next, QStringLiteral("/space/room-again"));
}

// The address of an instance in `directory`: the link named after the
// application that leads to its socket; empty when there is none.
QString address_in(const QString& directory) {
  for (const QFileInfo& entry : QDir(directory).entryInfoList({QStringLiteral("parvola*.sock")}, QDir::System)) {
    if (entry.isSymLink()) return entry.filePath();
  }
  return {};
}

// Connections to a socket bound in `directory`, accepted or waiting to be,
// as the kernel lists them: each has the address its server bound.
int connections_into(const QString& directory) {
  QFile table(QStringLiteral("/proc/net/unix"));
  if (!table.open(QIODevice::ReadOnly)) return -1;
  int count = 0;
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    constexpr int kListening = 0x10000;  // __SO_ACCEPTCON
    if (fields.size() >= 8 && fields[7].startsWith(QFile::encodeName(directory) + '/') &&
        (fields[3].toInt(nullptr, 16) & kListening) == 0) {
      ++count;
    }
  }
  return count;
}

// A stopped instance whose runtime directory has filled up since it
// started: a launch gives up on it, as on any instance that does not
// answer, but the directory has no room for the lock and the socket of a
// new one. The launch takes the name from the silent instance (removing a
// name needs no room) and starts in the next place; the old instance steps
// aside when it wakes, and later launches reach the new one.
TEST_F(OneWindow, AStoppedInstanceInAFullRuntimeDirectoryIsTakenOverInTheNextPlace) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const QString run = make_directory(machine, QStringLiteral("run"), 0700);
  const QProcessEnvironment environment = with_places(make_directory(machine, QStringLiteral("tmp"), 0700));
  std::string why_not;
  const auto mount = ScratchMount::tmpfs(run, "size=256k,nr_inodes=64,mode=0700", why_not);
  if (!mount) GTEST_SKIP() << why_not;

  Launch first(run, {"parvola://space/first"}, environment);
  ASSERT_TRUE(first.wait_for("initial "));
  ASSERT_EQ(first.lines().front(), QStringLiteral("initial /space/first serving"));
  testing::fill_blocks(run);
  testing::fill_inodes(run);
  stop(first);
  Launch second(run, {"parvola://space/second"}, environment);
  ASSERT_TRUE(settled(second));
  EXPECT_EQ(second.lines().value(0), QStringLiteral("initial /space/second serving"));
  resume(first);
  ASSERT_TRUE(first.wait_for_exit());
  EXPECT_EQ(first.lines(), (QStringList{"initial /space/first serving", "superseded"}));

  Launch third(run, {"parvola://space/third"}, environment);
  ASSERT_TRUE(third.wait_for_exit());
  EXPECT_TRUE(third.forwarded()) << third.lines().join(u',').toStdString();
  EXPECT_TRUE(second.wait_for("pushed /space/third "));
  second.kill();
  const QList<QByteArray> said = our_lines(second.standard_error());
  ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
  EXPECT_TRUE(said[0].startsWith("parvola: " + QFile::encodeName(run) + " cannot hold the instance's files ("))
      << said[0].toStdString();
  EXPECT_TRUE(said[0].endsWith(" instead")) << said[0].toStdString();
  EXPECT_TRUE(said[1].startsWith("parvola: the window already open has not answered for 3 s")) << said[1].toStdString();
}

// A launch that finds its instance gone looks up again where the instance
// lives: the runtime directory may have room again since that instance
// started in the next place. Here the instance in the temporary directory
// is killed while a launch waits on it, once the runtime directory has room
// again: the launch starts in the runtime directory, where every later
// launch looks first, not in the place it looked up before.
TEST_F(OneWindow, ALaunchWhoseInstanceIsGoneLooksThePlaceUpAgain) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const QString run = make_directory(machine, QStringLiteral("run"), 0700);
  const QString temp = make_directory(machine, QStringLiteral("tmp"), 0700);
  const QProcessEnvironment environment = with_places(temp);
  std::string why_not;
  const auto mount = ScratchMount::tmpfs(run, "size=256k,nr_inodes=64,mode=0700", why_not);
  if (!mount) GTEST_SKIP() << why_not;
  testing::fill_blocks(run);
  testing::fill_inodes(run);

  Launch first(run, {"parvola://space/first"}, environment);
  ASSERT_TRUE(first.wait_for("initial "));
  const QString place = QStringLiteral("%1/parvola-%2").arg(temp).arg(::getuid());
  ASSERT_FALSE(address_in(place).isEmpty());
  ASSERT_EQ(connections_into(place), 0);
  stop(first);
  Launch second(run, {"parvola://space/second"}, environment);
  // It has found the instance, and waits for its answer.
  ASSERT_TRUE(run_until([&] { return connections_into(place) >= 1; }));
  testing::unfill(run);
  first.kill();

  ASSERT_TRUE(settled(second));
  EXPECT_EQ(second.lines().value(0), QStringLiteral("initial /space/second serving"));
  EXPECT_FALSE(address_in(run).isEmpty()) << "the new instance is not in the runtime directory";
  Launch third(run, {"parvola://space/third"}, environment);
  ASSERT_TRUE(third.wait_for_exit());
  EXPECT_TRUE(third.forwarded()) << third.lines().join(u',').toStdString();
  EXPECT_TRUE(second.wait_for("pushed /space/third "));
}

// With a temporary directory that anyone may write in and that is not
// sticky, another user could rename the instance's directory away and the
// next launch would open a second window: the instance lives in the cache
// directory instead, and the launch says why.
TEST_F(OneWindow, AnotherUserCannotSplitTheSessionThroughAnOpenTemporaryDirectory) {
  if (::getuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(machine.path()).constData(), 0711), 0);     // the other user passes through
  const QString run = make_directory(machine, QStringLiteral("run-open"), 0755);  // not private: not used
  const QString temp = make_directory(machine, QStringLiteral("tmp"), 0777);
  const QProcessEnvironment environment = with_places(temp, make_directory(machine, QStringLiteral("cache"), 0700));
  const QString ours = QStringLiteral("%1/parvola-%2").arg(temp).arg(::getuid());

  Launch first(run, {"parvola://space/first"}, environment);
  ASSERT_TRUE(settled(first));
  ASSERT_EQ(first.lines().value(0), QStringLiteral("initial /space/first serving"));
  EXPECT_FALSE(QFileInfo::exists(ours)) << "made where another user may move it";
  testing::rename_as_other_user(ours, temp + QStringLiteral("/moved"));

  Launch second(run, {"parvola://space/second"}, environment);
  ASSERT_TRUE(settled(second));
  EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
  EXPECT_TRUE(first.wait_for("pushed /space/second "));
  first.kill();
  const QList<QByteArray> said = our_lines(first.standard_error());
  ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
  EXPECT_TRUE(said.front().startsWith("parvola: " + QFile::encodeName(ours) + " is not used: others may write in "))
      << said.front().toStdString();
}

// One runtime directory spelt two ways is one session, whether the
// instance lives in it or, when it is not private, in the temporary
// directory under a name derived from it.
TEST_F(OneWindow, OneRuntimeDirectorySpeltTwoWaysIsOneSession) {
  QTemporaryDir machine;
  ASSERT_TRUE(machine.isValid());
  const QString run = make_directory(machine, QStringLiteral("run"), 0700);
  const QString link = QDir(machine.path()).filePath(QStringLiteral("run-link"));
  ASSERT_EQ(::symlink(QFile::encodeName(run).constData(), QFile::encodeName(link).constData()), 0);
  const QString open = make_directory(machine, QStringLiteral("run-open"), 0755);
  const struct {
    const char* name;
    QString first;
    QString second;
  } rows[] = {
      {"the directory and a link to it", run, link},
      {"with and without a trailing slash, not private", open, open + u'/'},
  };
  int i = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QProcessEnvironment environment =
        with_places(make_directory(machine, QStringLiteral("tmp-%1").arg(i++), 0700));
    Launch first(row.first, {"parvola://space/first"}, environment);
    ASSERT_TRUE(settled(first));
    EXPECT_EQ(first.lines().value(0), QStringLiteral("initial /space/first serving"));
    Launch second(row.second, {"parvola://space/second"}, environment);
    ASSERT_TRUE(settled(second));
    EXPECT_TRUE(second.forwarded()) << second.lines().join(u',').toStdString();
    EXPECT_TRUE(first.wait_for("pushed /space/second "));
  }
}

// A refused argument is reported with what happens instead: a new window
// at "/", or the window already open keeping its page.
TEST_F(OneWindow, TheRefusalSaysWhatHappens) {
  auto first = launch({"file:///etc/passwd"});
  ASSERT_TRUE(first->wait_for("initial "));
  auto second = launch({"--platformpluginpath=/tmp/nowhere"});
  ASSERT_TRUE(second->wait_for_exit());
  EXPECT_EQ(second->exit_code(), 0);
  EXPECT_EQ(our_lines(second->standard_error()),
            QList<QByteArray>{"parvola: ignoring the argument: the argument looks like an option, not a link; the "
                              "window already open keeps its page and comes to the front"});
  ASSERT_TRUE(first->wait_for("activated"));
  EXPECT_FALSE(first->said(QStringLiteral("pushed ")));
  first->kill();
  EXPECT_EQ(our_lines(first->standard_error()),
            QList<QByteArray>{"parvola: ignoring the argument: only parvola: links are taken, not file: links; "
                              "starting at /"});
}

}  // namespace
}  // namespace parvola::host
