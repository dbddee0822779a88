#include "framework/host/instance_server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/host/handover_protocol.h"
#include "framework/host/instance_address.h"
#include "framework/host/instance_client.h"
#include "framework/host/local_connection.h"
#include "framework/host/peer_identity.h"
#include "run_until.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

namespace parvola::host {
namespace {

using namespace std::chrono_literals;
using handover::Answer;
using testing::run_until;

const QByteArray kReady(1, static_cast<char>(Answer::ready));
const QByteArray kRefused(1, static_cast<char>(Answer::refused));
const QByteArray kShown(1, static_cast<char>(Answer::shown));
const QByteArray kOutdated(1, static_cast<char>(Answer::outdated));
const QByteArray kConfirm(1, handover::kConfirm);

// The message of a launch that starts now.
QByteArray message(const QByteArray& link, const Activation& activation = {}) {
  return handover::encode({handover::launch_time(), link, activation});
}

// A peer driven by the event loop: connects, sends what it is given,
// records the answers and the hang-up, confirms "ready" as a launch does
// (unless told not to), and hangs up once it has its last answer.
class Peer {
 public:
  enum class Confirm : std::uint8_t { yes, no };

  explicit Peer(const QString& name, Confirm confirm = Confirm::yes) {
    wire(confirm);
    socket_.connectToServer(name);
  }
  /// A peer on `descriptor`, connected already; it owns it.
  explicit Peer(qintptr descriptor, Confirm confirm = Confirm::yes) {
    wire(confirm);
    socket_.setSocketDescriptor(descriptor);
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  void leave() { socket_.disconnectFromServer(); }
  [[nodiscard]] const QByteArray& answer() const { return answer_; }
  [[nodiscard]] bool gone() const { return gone_; }

 private:
  void wire(Confirm confirm) {
    QObject::connect(&socket_, &QLocalSocket::readyRead, [this, confirm] {
      answer_ += socket_.readAll();
      if (confirm == Confirm::yes && answer_ == kReady) socket_.write(kConfirm);
      if (answer_.endsWith(kShown) || answer_.endsWith(kOutdated) || answer_.endsWith(kRefused)) {
        socket_.disconnectFromServer();
      }
    });
    QObject::connect(&socket_, &QLocalSocket::disconnected, [this] { gone_ = true; });
  }

  QLocalSocket socket_;
  QByteArray answer_;
  bool gone_ = false;
};

class InstanceServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    name_ = InstanceAddress::in_directory(dir_.path(), QStringLiteral("parvola")).server_name;
  }

  // A server whose taker logs what it takes and answers `taken`.
  std::unique_ptr<InstanceServer> serve(InstanceServer::Options options = {}) {
    auto server = std::make_unique<InstanceServer>(QStringLiteral("parvola"), options);
    EXPECT_TRUE(server->listen(name_)) << server->error_string().toStdString();
    server->set_taker([this](const InstanceServer::Handover& handover) {
      log_ << (handover.message.link.isEmpty() ? QStringLiteral("window")
                                               : QStringLiteral("link ") + handover.location);
      return taken_;
    });
    QObject::connect(server.get(), &InstanceServer::peer_dropped, [this](const QString&) { ++dropped_; });
    return server;
  }

  // A good launch still gets through: the server kept working.
  void expect_a_link_gets_through(InstanceServer& server) {
    log_.clear();
    Peer good(name_);
    good.send(message("parvola://space/after"));
    ASSERT_TRUE(run_until([&] { return good.gone() && server.peer_count() == 0; }));
    EXPECT_EQ(good.answer(), kReady + kShown);
    EXPECT_EQ(log_, QStringList{"link /space/after"});
  }

  QTemporaryDir dir_;
  QString name_;
  QStringList log_;
  InstanceServer::Taken taken_ = InstanceServer::Taken::shown;
  int dropped_ = 0;
};

TEST_F(InstanceServerTest, TakesALinkOnceTheLaunchConfirms) {
  auto server = serve();
  Peer peer(name_);
  peer.send(message("parvola://space/3f2a?x=1#top"));
  ASSERT_TRUE(run_until([&] { return peer.gone() && server->peer_count() == 0; }));
  EXPECT_EQ(peer.answer(), kReady + kShown);
  EXPECT_EQ(log_, QStringList{"link /space/3f2a?x=1#top"});
  EXPECT_EQ(dropped_, 0);
}

TEST_F(InstanceServerTest, AnEmptyMessageOnlyAsksForTheWindow) {
  auto server = serve();
  Peer peer(name_);
  peer.send(message({}));
  ASSERT_TRUE(run_until([&] { return peer.gone() && server->peer_count() == 0; }));
  EXPECT_EQ(peer.answer(), kReady + kShown);
  EXPECT_EQ(log_, QStringList{"window"});
}

// The taker's verdict is the launch's last answer; a taker that declines
// (the instance is going away) hangs up on it after its confirmation, so
// that the launch asks again elsewhere.
TEST_F(InstanceServerTest, TheTakersVerdictIsTheLastAnswer) {
  auto server = serve();
  const struct {
    const char* name;
    InstanceServer::Taken taken;
    QByteArray answer;
    int dropped;
  } rows[] = {
      {"shown", InstanceServer::Taken::shown, kReady + kShown, 0},
      {"outdated", InstanceServer::Taken::outdated, kReady + kOutdated, 0},
      {"declined", InstanceServer::Taken::declined, kReady, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    taken_ = row.taken;
    dropped_ = 0;
    Peer peer(name_);
    peer.send(message("parvola://space/verdict"));
    ASSERT_TRUE(run_until([&] { return peer.gone() && server->peer_count() == 0; }));
    EXPECT_EQ(peer.answer(), row.answer);
    EXPECT_EQ(dropped_, row.dropped);
  }
  taken_ = InstanceServer::Taken::shown;
  expect_a_link_gets_through(*server);
}

// A launch that gave up after its message (its patience ran out before the
// answer came, or it was killed) never confirms: nothing is acted on, even
// though the message itself was whole and good.
TEST_F(InstanceServerTest, AMessageWithoutConfirmationIsNotActedOn) {
  auto server = serve();
  const struct {
    const char* name;
    QByteArray after_the_answer;  // what the launch sends once answered, then it leaves
  } rows[] = {
      {"leaves at once", {}},
      {"sends another byte", "x"},
      {"confirms twice", kConfirm + kConfirm},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int dropped_before = dropped_;
    Peer peer(name_, Peer::Confirm::no);
    peer.send(message("parvola://space/given-up"));
    ASSERT_TRUE(run_until([&] { return peer.answer() == kReady; }));
    peer.send(row.after_the_answer);
    peer.leave();
    ASSERT_TRUE(run_until([&] { return dropped_ > dropped_before && server->peer_count() == 0; }));
    EXPECT_TRUE(log_.isEmpty()) << log_.join(u',').toStdString();
  }
  expect_a_link_gets_through(*server);
}

// The confirmation alone, arriving after a long stop of the instance, is
// enough: the launch is still waiting for its last answer.
TEST_F(InstanceServerTest, AConfirmationThatWaitedIsStillActedOn) {
  auto server = serve({.peer_timeout = 200ms});
  QLocalSocket launch;
  launch.connectToServer(name_);
  ASSERT_TRUE(launch.waitForConnected(5000));
  launch.write(message("parvola://space/late"));
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  EXPECT_EQ(launch.readAll(), kReady);
  launch.write(kConfirm);
  launch.flush();
  // The instance does not look at its sockets until well past the peer
  // timeout, as if it had been stopped; the timer and the bytes are both
  // waiting when it wakes.
  QThread::msleep(400);
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  EXPECT_EQ(launch.readAll(), kShown);
  launch.disconnectFromServer();
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
  EXPECT_EQ(log_, QStringList{"link /space/late"});
}

#ifdef Q_OS_UNIX
// A launch that confirms and hangs up at once gave up on its answer (its
// patience ran out as it confirmed, or it was killed) and asks again
// elsewhere: the instance sees both in one read and acts on nothing, or the
// link would be shown twice.
TEST_F(InstanceServerTest, AConfirmationWithTheHangUpIsNotActedOn) {
  auto server = serve();
  QStringList reasons;
  QObject::connect(server.get(), &InstanceServer::peer_dropped, [&](const QString& reason) { reasons << reason; });
  LocalConnection launch;
  ASSERT_EQ(launch.open(name_, QDeadlineTimer(5s)), LocalConnection::Opened::connected);
  ASSERT_EQ(launch.write(message("parvola://space/given-up"), QDeadlineTimer(5s)), LocalConnection::Io::done);
  char answer = 0;
  ASSERT_TRUE(run_until([&] { return launch.read(answer, QDeadlineTimer(0)) == LocalConnection::Io::done; }));
  EXPECT_EQ(answer, kReady.front());
  // Both before the instance runs again.
  ASSERT_EQ(launch.write(kConfirm, QDeadlineTimer(5s)), LocalConnection::Io::done);
  launch.close();
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
  EXPECT_EQ(reasons, QStringList{"the launch gave up before its answer"});
  EXPECT_TRUE(log_.isEmpty()) << log_.join(u',').toStdString();
  expect_a_link_gets_through(*server);
}
#endif

// A message that holds the length of a longer one.
QByteArray with_length(QByteArray bytes, quint32 length) {
  qToBigEndian(length, bytes.data());
  return bytes;
}

// Each row is a peer that must be dropped, with the answer it gets, and
// without anything reaching the application.
TEST_F(InstanceServerTest, DropsBadPeersAndKeepsWorking) {
  auto server = serve();
  QByteArray spaced_activation = message("parvola://space/a", Activation{"id", "tok"});
  spaced_activation.replace("tok", "t k");
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray answer;
  } rows[] = {
      {"garbage length", QByteArray("\xFF\xFF\xFF\xFFgarbage"), {}},
      {"oversized", with_length(message(QByteArray(8 * 1024, 'a')), handover::kMaxBodyBytes + 1), {}},
      {"bytes after the message", message("parvola:/space/a") + "more", {}},
      {"another version", message("parvola:/space/a").replace(4, 1, "\x02"), {}},
      {"an activation with a space", spaced_activation, {}},
      {"a launch from the future",
       handover::encode({handover::launch_time() + 3'600'000'000'000, "parvola:/space/a", {}}),
       {}},
      {"another scheme", message("file:///etc/passwd"), kRefused},
      {"an option", message("--platformpluginpath=/tmp"), kRefused},
      {"invalid utf-8", message("parvola:/space/\xFF"), kRefused},
      {"control character", message(QByteArray("parvola:/space/a\0b", 18)), kRefused},
      {"bidi override", message("parvola://space/abc%E2%80%AEgnp.exe"), kRefused},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int dropped_before = dropped_;
    Peer peer(name_);
    peer.send(row.bytes);
    ASSERT_TRUE(run_until([&] { return peer.gone() && dropped_ > dropped_before; }));
    EXPECT_EQ(peer.answer(), row.answer);
    EXPECT_TRUE(log_.isEmpty()) << log_.join(u',').toStdString();
  }
  expect_a_link_gets_through(*server);
}

TEST_F(InstanceServerTest, DropsAPeerThatLeavesHalfWay) {
  auto server = serve();
  Peer peer(name_);
  peer.send(message("parvola:/space/a").first(10));
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 1; }));
  peer.leave();
  ASSERT_TRUE(run_until([&] { return dropped_ == 1 && server->peer_count() == 0; }));
  EXPECT_TRUE(log_.isEmpty());
  expect_a_link_gets_through(*server);
}

// An instance that no longer holds its address answers nobody: the launch
// finds the connection closed and tries again, where the address leads now.
TEST_F(InstanceServerTest, AClosedGateTurnsLaunchesAwayUnanswered) {
  auto server = serve();
  bool open = false;
  server->set_gate([&open] { return open; });
  Peer turned_away(name_);
  turned_away.send(message("parvola://space/elsewhere"));
  ASSERT_TRUE(run_until([&] { return turned_away.gone(); }));
  EXPECT_TRUE(turned_away.answer().isEmpty());
  EXPECT_TRUE(log_.isEmpty());
  open = true;
  expect_a_link_gets_through(*server);
}

// Slow peers hold no one up: a good launch is served while they wait, and
// they are dropped at their timeout.
TEST_F(InstanceServerTest, ServesOthersWhileSlowPeersWait) {
  // A timeout no machine reaches here: the slow peers are surely still
  // connected when the good launch is served.
  auto server = serve({.peer_timeout = 60s});
  Peer silent(name_);
  Peer dribbling(name_);
  dribbling.send(QByteArray("\0\0", 2));
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 2; }));

  Peer good(name_);
  good.send(message("parvola://space/after"));
  ASSERT_TRUE(run_until([&] { return good.gone(); }));
  EXPECT_EQ(good.answer(), kReady + kShown);
  ASSERT_TRUE(run_until([&] { return log_.size() == 1; }));
  EXPECT_EQ(log_, QStringList{"link /space/after"});
  EXPECT_FALSE(silent.gone());
  EXPECT_FALSE(dribbling.gone());
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 2; }));
  EXPECT_EQ(dropped_, 0);
}

TEST_F(InstanceServerTest, DropsSlowPeersAtTheirTimeout) {
  auto server = serve({.peer_timeout = 200ms});
  Peer silent(name_);
  Peer dribbling(name_);
  dribbling.send(QByteArray("\0\0", 2));

  ASSERT_TRUE(run_until([&] { return silent.gone() && dribbling.gone(); }));
  EXPECT_EQ(dropped_, 2);
  EXPECT_TRUE(silent.answer().isEmpty());
  EXPECT_TRUE(dribbling.answer().isEmpty());
  EXPECT_EQ(server->peer_count(), 0);
  expect_a_link_gets_through(*server);
}

// Every connection is served as it comes, however many others wait on
// their peers: a launch goes past peers that never confirm and idle ones,
// which all stay connected.
TEST_F(InstanceServerTest, ServesEveryPeerAtOnce) {
  constexpr int kUnconfirmed = 40;
  constexpr int kIdle = 200;
  auto server = serve({.peer_timeout = 60s});
  std::vector<std::unique_ptr<Peer>> unconfirmed;
  std::vector<std::unique_ptr<Peer>> idle;
  // The server takes each connection before the next is made: a Windows
  // pipe server keeps only a few pipe instances waiting and makes the next
  // ones in its event loop (a connect that finds them all busy blocks in the
  // client), where a Unix listener's backlog holds them all.
  const auto connect = [&](std::vector<std::unique_ptr<Peer>>& peers, Peer::Confirm confirm) {
    const int before = server->peer_count();
    peers.push_back(std::make_unique<Peer>(name_, confirm));
    return run_until([&] { return server->peer_count() == before + 1; });
  };
  for (int i = 0; i < kUnconfirmed; ++i) {
    ASSERT_TRUE(connect(unconfirmed, Peer::Confirm::no));
    unconfirmed.back()->send(message("parvola://space/never-confirmed"));
  }
  for (int i = 0; i < kIdle; ++i) ASSERT_TRUE(connect(idle, Peer::Confirm::yes));
  ASSERT_TRUE(run_until([&] {
    return server->peer_count() == kUnconfirmed + kIdle &&
           std::all_of(unconfirmed.begin(), unconfirmed.end(), [](const auto& p) { return p->answer() == kReady; });
  }));

  Peer good(name_);
  good.send(message("parvola://space/after"));
  ASSERT_TRUE(run_until([&] { return good.gone() && server->peer_count() == kUnconfirmed + kIdle; }));
  EXPECT_EQ(good.answer(), kReady + kShown);
  EXPECT_EQ(log_, QStringList{"link /space/after"});
  EXPECT_EQ(dropped_, 0);
}

#ifdef Q_OS_UNIX
// The soft limit of open files, lowered so that the next descriptor this
// process asks for is refused, for as long as it lives.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
    // Every descriptor below the lowest free one is taken.
    const int lowest_free = ::dup(0);
    EXPECT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~NoDescriptorLeft() { restore(); }
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;
  void restore() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

// A launch's socket, connected to `name` without a descriptor more.
int connected_socket(int fd, const QString& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Out of descriptors, the instance still takes a launch: the peer least
// likely to be a launch goes (the oldest without a whole message, else the
// oldest that has not confirmed), and with none to give up it waits for a
// descriptor to be freed. Each row: the peers connected before, in order,
// and which of them is dropped.
TEST_F(InstanceServerTest, OutOfDescriptorsTheLeastLikelyLaunchMakesRoom) {
  enum class Kind : std::uint8_t { idle, unconfirmed };
  const struct {
    const char* name;
    std::vector<Kind> peers;
    int dropped;  // index in `peers`; -1: none
  } rows[] = {
      {"idle peers", {Kind::unconfirmed, Kind::idle, Kind::idle}, 1},
      {"peers that never confirm", {Kind::unconfirmed, Kind::unconfirmed}, 0},
      {"no peer", {}, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    dropped_ = 0;
    auto server = serve({.peer_timeout = 60s});
    std::vector<std::unique_ptr<Peer>> peers;
    for (const Kind kind : row.peers) {
      peers.push_back(std::make_unique<Peer>(name_, Peer::Confirm::no));
      if (kind == Kind::unconfirmed) peers.back()->send(message("parvola://space/never-confirmed"));
      ASSERT_TRUE(run_until([&] {
        return server->peer_count() == static_cast<int>(peers.size()) &&
               (kind == Kind::idle || peers.back()->answer() == kReady);
      }));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    std::optional<Peer> good;
    {
      NoDescriptorLeft none;
      ASSERT_EQ(connected_socket(fd, name_), 0);
      good.emplace(fd);
      good->send(message("parvola://space/after"));
      if (row.dropped < 0) {
        // Nothing to drop: the launch waits in the queue until a
        // descriptor is free again.
        QElapsedTimer waited;
        waited.start();
        ASSERT_TRUE(run_until([&] { return waited.elapsed() > 300; }));
        EXPECT_TRUE(good->answer().isEmpty());
        none.restore();
      }
      ASSERT_TRUE(run_until([&] { return good->gone(); }));
    }
    EXPECT_EQ(good->answer(), kReady + kShown);
    EXPECT_EQ(log_, QStringList{"link /space/after"});
    for (std::size_t i = 0; i < peers.size(); ++i) {
      EXPECT_EQ(peers[i]->gone(), static_cast<int>(i) == row.dropped) << "peer " << i;
    }
    EXPECT_EQ(dropped_, row.dropped < 0 ? 0 : 1);
  }
}
#endif

// What stands in for an instance in the client's tests: a plain local
// server that answers each step as its row says.
class StandIn {
 public:
  enum class Step : std::uint8_t { connection, message, confirmation };
  using Reply = std::function<void(QLocalSocket&, Step)>;

  StandIn(const QString& name, Reply reply) : reply_(std::move(reply)) {
    EXPECT_TRUE(server_.listen(name));
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      QLocalSocket* socket = server_.nextPendingConnection();
      sockets_.push_back(socket);
      QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
        received_ += socket->readAll();
        const bool confirmed = received_.size() > 4 && received_.endsWith(handover::kConfirm) &&
                               received_.size() > qFromBigEndian<quint32>(received_.constData()) + 4;
        reply_(*socket, confirmed ? Step::confirmation : Step::message);
      });
      reply_(*socket, Step::connection);
    });
  }
  [[nodiscard]] const QByteArray& received() const { return received_; }

 private:
  QLocalServer server_;
  Reply reply_;
  std::vector<QLocalSocket*> sockets_;
  QByteArray received_;
};

void answer(QLocalSocket& socket, const QByteArray& bytes) {
  socket.write(bytes);
  socket.flush();
}

// The launching side blocks, so it runs on its own thread here, as it would
// in its own process. Each row is an instance (or what stands in its place)
// and what the launch makes of it. None of them depends on timing: each
// ends with an answer, a hang-up, or silence past the patience.
TEST_F(InstanceServerTest, TheClientTellsWhatBecameOfItsLink) {
  using Outcome = InstanceClient::Outcome;
  using Step = StandIn::Step;
  const struct {
    const char* name;
    StandIn::Reply stand_in;  // empty: an instance, or nothing at all
    bool instance;
    Outcome outcome;
  } rows[] = {
      {"nothing listens", {}, false, Outcome::no_instance},
      {"an instance", {}, true, Outcome::shown},
      {"a peer that never answers", [](QLocalSocket&, Step) {}, false, Outcome::no_answer},
      {"a peer that hangs up unanswered",
       [](QLocalSocket& s, Step step) {
         if (step == Step::connection) s.abort();
       },
       false, Outcome::turned_away},
      {"a peer that refuses",
       [](QLocalSocket& s, Step step) {
         if (step == Step::message) answer(s, kRefused);
       },
       false, Outcome::refused},
      // It acknowledged, then gave up before the confirmation or went away:
      // the link was not taken.
      {"a peer that acknowledges and leaves",
       [](QLocalSocket& s, Step step) {
         if (step == Step::connection) {
           answer(s, kReady);
           s.abort();
         }
       },
       false, Outcome::turned_away},
      {"a peer that takes the confirmation and leaves without its last answer",
       [](QLocalSocket& s, Step step) {
         if (step == Step::message) answer(s, kReady);
         if (step == Step::confirmation) s.abort();
       },
       false, Outcome::turned_away},
      {"a peer that takes the confirmation and never answers again",
       [](QLocalSocket& s, Step step) {
         if (step == Step::message) answer(s, kReady);
       },
       false, Outcome::no_answer},
      {"a peer that shows a newer link",
       [](QLocalSocket& s, Step step) {
         if (step == Step::message) answer(s, kReady);
         if (step == Step::confirmation) answer(s, kOutdated);
       },
       false, Outcome::outdated},
      {"a peer that answers something else",
       [](QLocalSocket& s, Step step) {
         if (step == Step::message) answer(s, "?");
       },
       false, Outcome::no_answer},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    std::unique_ptr<InstanceServer> server;
    std::unique_ptr<StandIn> stand_in;
    if (row.instance) server = serve();
    if (row.stand_in) stand_in = std::make_unique<StandIn>(name_, row.stand_in);
    Outcome outcome = Outcome::shown;
    std::unique_ptr<QThread> launch(QThread::create([&, name = name_] {
      outcome = InstanceClient::hand_over(name, message("parvola:///space/from-client"), 500ms, QDeadlineTimer(20s));
    }));
    launch->start();
    ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
    EXPECT_EQ(outcome, row.outcome);
    if (row.instance) {
      ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
      EXPECT_EQ(log_, QStringList{"link /space/from-client"});
    }
  }
}

// The launch's patience counts from the instance's last answer: an instance
// that answers each step within it is waited for, however long the whole
// hand-over takes.
TEST_F(InstanceServerTest, TheClientsPatienceStartsAgainAtEachAnswer) {
  constexpr auto kPatience = 3s;
  QElapsedTimer since_last;
  std::vector<QLocalSocket*> waiting;
  StandIn slow(name_, [&](QLocalSocket& s, StandIn::Step step) {
    if (step == StandIn::Step::connection) since_last.start();
    if (step != StandIn::Step::connection) waiting.push_back(&s);
  });
  // Each answer comes once two thirds of the patience have passed since the
  // one before: the hand-over takes longer than the patience in all.
  const auto answer_late = [&](const QByteArray& bytes) {
    ASSERT_TRUE(run_until([&] { return !waiting.empty(); }));
    ASSERT_TRUE(run_until([&] { return since_last.elapsed() >= 2000; }));
    QLocalSocket* socket = waiting.back();
    waiting.clear();
    since_last.start();
    answer(*socket, bytes);
  };
  InstanceClient::Outcome outcome = InstanceClient::Outcome::no_answer;
  QElapsedTimer whole;
  whole.start();
  std::unique_ptr<QThread> launch(QThread::create([&, name = name_] {
    outcome = InstanceClient::hand_over(name, message("parvola:/space/patient"), kPatience, QDeadlineTimer(60s));
  }));
  launch->start();
  answer_late(kReady);
  answer_late(kShown);
  ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
  EXPECT_EQ(outcome, InstanceClient::Outcome::shown);
  EXPECT_GT(whole.elapsed(), 4000);
}

// An answer that comes after the launch's patience is not confirmed: the
// instance hears only the hang-up.
TEST_F(InstanceServerTest, TheClientDoesNotConfirmALateAnswer) {
  QLocalServer late;
  ASSERT_TRUE(late.listen(name_));
  InstanceClient::Outcome outcome = InstanceClient::Outcome::shown;
  const QByteArray sent = message("parvola:/space/a");
  std::unique_ptr<QThread> launch(QThread::create(
      [&, name = name_] { outcome = InstanceClient::hand_over(name, sent, 200ms, QDeadlineTimer(20s)); }));
  launch->start();
  QLocalSocket* socket = nullptr;
  ASSERT_TRUE(run_until([&] { return socket != nullptr || (socket = late.nextPendingConnection()) != nullptr; }));
  ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
  EXPECT_EQ(outcome, InstanceClient::Outcome::no_answer);
  socket->write(kReady);
  socket->flush();
  ASSERT_TRUE(run_until([&] {
    socket->waitForReadyRead(0);
    return socket->state() == QLocalSocket::UnconnectedState;
  }));
  EXPECT_EQ(socket->readAll(), sent);
}

TEST_F(InstanceServerTest, PeersOfThisUserAreKnownAsSuch) {
  QLocalServer server;
  ASSERT_TRUE(server.listen(name_));
  QLocalSocket client;
  client.connectToServer(name_);
  QLocalSocket* accepted = nullptr;
  ASSERT_TRUE(run_until([&] { return (accepted = server.nextPendingConnection()) != nullptr; }));
  EXPECT_TRUE(peer_is_current_user(accepted->socketDescriptor(), PeerRole::client));
  EXPECT_TRUE(peer_is_current_user(client.socketDescriptor(), PeerRole::server));
  EXPECT_FALSE(peer_is_current_user(-1, PeerRole::client));
}

#ifdef Q_OS_UNIX
// A socket file left behind by a process that was killed: nothing listens,
// the file is still there.
void leave_stale_socket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray bytes = path.toLocal8Bit();
  ASSERT_LT(static_cast<std::size_t>(bytes.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST_F(InstanceServerTest, TakesOverAStaleSocket) {
  leave_stale_socket(name_);
  ASSERT_TRUE(QFileInfo::exists(name_));
  EXPECT_EQ(InstanceClient::hand_over(name_, message("parvola:/space/a"), 5s, QDeadlineTimer(5s)),
            InstanceClient::Outcome::no_instance);
  auto server = serve();
  expect_a_link_gets_through(*server);
}

// Behind the private directory and the socket's own permissions, the server
// still asks the kernel who connected. Here the socket is opened to everyone
// on purpose and another user's process connects: it is dropped unanswered.
// Needs root, to become another user.
TEST_F(InstanceServerTest, DropsAPeerOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto server = serve();
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(name_).constData(), 0777), 0);
  const QByteArray path = QFile::encodeName(name_);
  const QByteArray bytes = message("parvola:/space/other-user");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls from here on. Exit 0: dropped; 1: answered; 2: could not try.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    if (::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) != bytes.size()) {
      ::_exit(0);
    }
    pollfd wait_for{fd, POLLIN, 0};
    char answer = 0;
    if (::poll(&wait_for, 1, 5000) == 1 && ::read(fd, &answer, 1) == 1) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_TRUE(run_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user got an answer; 2: it could not connect";
  ASSERT_TRUE(run_until([&] { return dropped_ == 1; }));
  EXPECT_TRUE(log_.isEmpty());
  expect_a_link_gets_through(*server);
}

TEST_F(InstanceServerTest, TheSocketIsForThisUserOnly) {
  auto server = serve();
  const QFileInfo socket(name_);
  ASSERT_TRUE(socket.exists());
  EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
}
#endif

}  // namespace
}  // namespace parvola::host
