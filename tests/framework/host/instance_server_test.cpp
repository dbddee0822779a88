#include "framework/host/instance_server.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "framework/host/instance_address.h"
#include "framework/host/instance_client.h"
#include "framework/host/message_reader.h"
#include "framework/host/peer_identity.h"
#include "run_until.h"

#ifdef Q_OS_UNIX
#include <poll.h>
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
using testing::run_until;

// A peer driven by the event loop: connects, sends what it is given,
// records the answer and the hang-up, and confirms an acknowledgement as a
// launch does (unless told not to).
class Peer {
 public:
  enum class Confirm : std::uint8_t { yes, no };

  explicit Peer(const QString& name, Confirm confirm = Confirm::yes) {
    QObject::connect(&socket_, &QLocalSocket::readyRead, [this, confirm] {
      answer_ += socket_.readAll();
      if (confirm == Confirm::yes && answer_ == QByteArray(1, InstanceServer::kAcknowledgement)) {
        socket_.write(&InstanceServer::kConfirmation, 1);
        socket_.disconnectFromServer();
      }
    });
    QObject::connect(&socket_, &QLocalSocket::disconnected, [this] { gone_ = true; });
    socket_.connectToServer(name);
  }
  void send(const QByteArray& bytes) { socket_.write(bytes); }
  void leave() { socket_.disconnectFromServer(); }
  [[nodiscard]] const QByteArray& answer() const { return answer_; }
  [[nodiscard]] bool gone() const { return gone_; }
  [[nodiscard]] bool connected() const { return socket_.state() == QLocalSocket::ConnectedState; }

 private:
  QLocalSocket socket_;
  QByteArray answer_;
  bool gone_ = false;
};

const QByteArray kAck(1, InstanceServer::kAcknowledgement);
const QByteArray kNak(1, InstanceServer::kRefusal);

class InstanceServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    name_ = InstanceAddress::in_directory(dir_.path(), QStringLiteral("parvola")).server_name;
  }

  std::unique_ptr<InstanceServer> serve(InstanceServer::Options options = {}) {
    auto server = std::make_unique<InstanceServer>(QStringLiteral("parvola"), options);
    EXPECT_TRUE(server->listen(name_)) << server->error_string().toStdString();
    QObject::connect(server.get(), &InstanceServer::handed_over,
                     [this](const QByteArray& link, const QString& location) {
                       log_ << (link.isEmpty() ? QStringLiteral("window") : QStringLiteral("link ") + location);
                     });
    QObject::connect(server.get(), &InstanceServer::peer_dropped, [this](const QString&) { ++dropped_; });
    return server;
  }

  // A good launch still gets through: the server kept working.
  void expect_a_link_gets_through(InstanceServer& server) {
    log_.clear();
    Peer good(name_);
    good.send(MessageReader::encode("parvola://space/after"));
    ASSERT_TRUE(run_until([&] { return good.gone() && server.peer_count() == 0; }));
    EXPECT_EQ(good.answer(), kAck);
    EXPECT_EQ(log_, QStringList{"link /space/after"});
  }

  QTemporaryDir dir_;
  QString name_;
  QStringList log_;
  int dropped_ = 0;
};

TEST_F(InstanceServerTest, TakesALinkOnceTheLaunchConfirms) {
  auto server = serve();
  Peer peer(name_);
  peer.send(MessageReader::encode("parvola://space/3f2a?x=1#top"));
  ASSERT_TRUE(run_until([&] { return peer.gone() && server->peer_count() == 0; }));
  EXPECT_EQ(peer.answer(), kAck);
  EXPECT_EQ(log_, QStringList{"link /space/3f2a?x=1#top"});
  EXPECT_EQ(dropped_, 0);
}

TEST_F(InstanceServerTest, AnEmptyMessageOnlyAsksForTheWindow) {
  auto server = serve();
  Peer peer(name_);
  peer.send(MessageReader::encode({}));
  ASSERT_TRUE(run_until([&] { return peer.gone() && server->peer_count() == 0; }));
  EXPECT_EQ(peer.answer(), kAck);
  EXPECT_EQ(log_, QStringList{"window"});
}

// A launch that gave up after its message (its deadline passed before the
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
      {"confirms twice", QByteArray(2, InstanceServer::kConfirmation)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int dropped_before = dropped_;
    Peer peer(name_, Peer::Confirm::no);
    peer.send(MessageReader::encode("parvola://space/given-up"));
    ASSERT_TRUE(run_until([&] { return peer.answer() == kAck; }));
    peer.send(row.after_the_answer);
    peer.leave();
    ASSERT_TRUE(run_until([&] { return dropped_ > dropped_before && server->peer_count() == 0; }));
    EXPECT_TRUE(log_.isEmpty()) << log_.join(u',').toStdString();
  }
  expect_a_link_gets_through(*server);
}

// The confirmation alone, arriving after a long stop of the instance, is
// enough: the launch has exited by then, sure that its link was taken.
TEST_F(InstanceServerTest, AConfirmationThatWaitedIsStillActedOn) {
  auto server = serve({.peer_timeout = 200ms, .max_peers = 8});
  QLocalSocket launch;
  launch.connectToServer(name_);
  ASSERT_TRUE(launch.waitForConnected(5000));
  launch.write(MessageReader::encode("parvola://space/late"));
  ASSERT_TRUE(run_until([&] { return launch.bytesAvailable() > 0; }));
  EXPECT_EQ(launch.readAll(), kAck);
  launch.write(&InstanceServer::kConfirmation, 1);
  launch.flush();
  // The instance does not look at its sockets until well past the peer
  // timeout, as if it had been stopped; the timer and the bytes are both
  // waiting when it wakes.
  QThread::msleep(400);
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
  EXPECT_EQ(log_, QStringList{"link /space/late"});
}

// Each row is a peer that must be dropped, with the answer it gets, and
// without anything reaching the application.
TEST_F(InstanceServerTest, DropsBadPeersAndKeepsWorking) {
  auto server = serve();
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray answer;
  } rows[] = {
      {"garbage length", QByteArray("\xFF\xFF\xFF\xFFgarbage"), {}},
      {"oversized", MessageReader::encode(QByteArray(8 * 1024, 'a')).replace(2, 1, "\x21"), {}},
      {"bytes after the message", MessageReader::encode("parvola:/space/a") + "more", {}},
      {"another scheme", MessageReader::encode("file:///etc/passwd"), kNak},
      {"an option", MessageReader::encode("--platformpluginpath=/tmp"), kNak},
      {"invalid utf-8", MessageReader::encode("parvola:/space/\xFF"), kNak},
      {"control character", MessageReader::encode(QByteArray("parvola:/space/a\0b", 18)), kNak},
      {"bidi override", MessageReader::encode("parvola://space/abc%E2%80%AEgnp.exe"), kNak},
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
  peer.send(MessageReader::encode("parvola:/space/a").first(10));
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
  turned_away.send(MessageReader::encode("parvola://space/elsewhere"));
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
  auto server = serve({.peer_timeout = 60s, .max_peers = 8});
  Peer silent(name_);
  Peer dribbling(name_);
  dribbling.send(QByteArray("\0\0", 2));
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 2; }));

  Peer good(name_);
  good.send(MessageReader::encode("parvola://space/after"));
  ASSERT_TRUE(run_until([&] { return good.gone(); }));
  EXPECT_EQ(good.answer(), kAck);
  ASSERT_TRUE(run_until([&] { return log_.size() == 1; }));
  EXPECT_EQ(log_, QStringList{"link /space/after"});
  EXPECT_FALSE(silent.gone());
  EXPECT_FALSE(dribbling.gone());
  EXPECT_EQ(server->peer_count(), 2);
  EXPECT_EQ(dropped_, 0);
}

TEST_F(InstanceServerTest, DropsSlowPeersAtTheirTimeout) {
  auto server = serve({.peer_timeout = 200ms, .max_peers = 8});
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

// A full table makes room for a launch by the peer that has waited longest
// without a whole message, however long the timeout; peers that have sent
// theirs keep their slots, and a launch waits in the queue for one.
TEST_F(InstanceServerTest, AFullTableMakesRoomByIdlePeersOrQueues) {
  auto server = serve({.peer_timeout = 60s, .max_peers = 2});
  Peer older_idle(name_);
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 1; }));
  Peer newer_idle(name_);
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 2; }));

  Peer good(name_);
  good.send(MessageReader::encode("parvola://space/after"));
  ASSERT_TRUE(run_until([&] { return good.gone() && log_.size() == 1; }));
  EXPECT_EQ(good.answer(), kAck);
  EXPECT_TRUE(older_idle.gone());
  EXPECT_FALSE(newer_idle.gone());
  EXPECT_EQ(dropped_, 1);

  // Two launches that sent their message and hold on to the answer: the
  // next one waits until a slot is free, then is served.
  newer_idle.leave();
  Peer holding_a(name_, Peer::Confirm::no);
  holding_a.send(MessageReader::encode("parvola://space/a"));
  Peer holding_b(name_, Peer::Confirm::no);
  holding_b.send(MessageReader::encode("parvola://space/b"));
  ASSERT_TRUE(run_until([&] { return holding_a.answer() == kAck && holding_b.answer() == kAck; }));
  Peer queued(name_);
  queued.send(MessageReader::encode("parvola://space/queued"));
  // It is not dropped nor answered while the slots are taken...
  holding_a.send(QByteArray(1, InstanceServer::kConfirmation));
  ASSERT_TRUE(run_until([&] { return log_.size() == 2; }));
  // ...and is served once holding_a is done.
  ASSERT_TRUE(run_until([&] { return queued.gone(); }));
  EXPECT_EQ(queued.answer(), kAck);
  ASSERT_TRUE(run_until([&] { return log_.size() == 3; }));
  EXPECT_EQ(log_, (QStringList{"link /space/after", "link /space/a", "link /space/queued"}));
  EXPECT_FALSE(holding_b.gone());
}

// The launching side blocks, so it runs on its own thread here, as it would
// in its own process. Each row is an instance (or what stands in its place)
// and what the launch makes of it.
TEST_F(InstanceServerTest, TheClientTellsWhatBecameOfItsLink) {
  enum class Stand : std::uint8_t { nothing, real, mute, hangs_up, refuses, acknowledges_and_leaves };
  const struct {
    const char* name;
    Stand stand;
    InstanceClient::Outcome outcome;
  } rows[] = {
      {"nothing listens", Stand::nothing, InstanceClient::Outcome::no_instance},
      {"an instance", Stand::real, InstanceClient::Outcome::delivered},
      {"a peer that never answers", Stand::mute, InstanceClient::Outcome::no_answer},
      {"a peer that hangs up unanswered", Stand::hangs_up, InstanceClient::Outcome::turned_away},
      {"a peer that refuses", Stand::refuses, InstanceClient::Outcome::refused},
      // It gave up waiting for the confirmation: the link was not taken.
      {"a peer that acknowledges and leaves", Stand::acknowledges_and_leaves, InstanceClient::Outcome::turned_away},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log_.clear();
    std::unique_ptr<InstanceServer> server;
    QLocalServer stand_in;
    std::vector<QLocalSocket*> held;
    if (row.stand == Stand::real) server = serve();
    if (row.stand != Stand::nothing && row.stand != Stand::real) {
      ASSERT_TRUE(stand_in.listen(name_));
      QObject::connect(&stand_in, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = stand_in.nextPendingConnection();
        if (row.stand == Stand::mute) held.push_back(socket);
        if (row.stand == Stand::hangs_up) socket->abort();
        if (row.stand == Stand::refuses) {
          socket->write(kNak);
          socket->flush();
        }
        if (row.stand == Stand::acknowledges_and_leaves) {
          socket->write(kAck);
          socket->flush();
          socket->abort();
        }
      });
    }
    InstanceClient::Outcome outcome = InstanceClient::Outcome::delivered;
    std::unique_ptr<QThread> launch(QThread::create([&, name = name_] {
      outcome = InstanceClient::forward(name, QByteArray("parvola:///space/from-client"), QDeadlineTimer(500ms));
    }));
    launch->start();
    ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
    EXPECT_EQ(outcome, row.outcome);
    if (row.stand == Stand::real) {
      ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
      EXPECT_EQ(log_, QStringList{"link /space/from-client"});
    }
    stand_in.close();
  }
}

// An acknowledgement that comes after the launch's deadline is not
// confirmed: the instance hears only the hang-up.
TEST_F(InstanceServerTest, TheClientDoesNotConfirmALateAcknowledgement) {
  QLocalServer late;
  ASSERT_TRUE(late.listen(name_));
  InstanceClient::Outcome outcome = InstanceClient::Outcome::delivered;
  std::unique_ptr<QThread> launch(QThread::create([&, name = name_] {
    outcome = InstanceClient::forward(name, QByteArray("parvola:/space/a"), QDeadlineTimer(200ms));
  }));
  launch->start();
  QLocalSocket* socket = nullptr;
  ASSERT_TRUE(run_until([&] { return socket != nullptr || (socket = late.nextPendingConnection()) != nullptr; }));
  ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
  EXPECT_EQ(outcome, InstanceClient::Outcome::no_answer);
  socket->write(kAck);
  socket->flush();
  ASSERT_TRUE(run_until([&] {
    socket->waitForReadyRead(0);
    return socket->state() == QLocalSocket::UnconnectedState;
  }));
  EXPECT_EQ(socket->readAll(), MessageReader::encode("parvola:/space/a"));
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
  EXPECT_EQ(InstanceClient::forward(name_, QByteArray("parvola:/space/a"), QDeadlineTimer(5s)),
            InstanceClient::Outcome::no_instance);
  auto server = serve();
  ASSERT_TRUE(server->is_listening());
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
  const QByteArray message = MessageReader::encode("parvola:/space/other-user");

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
    if (::send(fd, message.constData(), static_cast<std::size_t>(message.size()), MSG_NOSIGNAL) != message.size()) {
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
