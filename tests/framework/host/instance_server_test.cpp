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

// A peer driven by the event loop: connects, sends what it is given, and
// records the answer and the hang-up.
class Peer {
 public:
  explicit Peer(const QString& name) {
    QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { answer_ += socket_.readAll(); });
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

class InstanceServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    name_ = InstanceAddress::in_directory(dir_.path(), QStringLiteral("parvola")).server_name;
  }

  std::unique_ptr<InstanceServer> serve(InstanceServer::Options options = {}) {
    auto server = std::make_unique<InstanceServer>(QStringLiteral("parvola"), options);
    EXPECT_TRUE(server->listen(name_)) << server->error_string().toStdString();
    QObject::connect(server.get(), &InstanceServer::link_received,
                     [this](const QString& location) { log_ << QStringLiteral("link ") + location; });
    QObject::connect(server.get(), &InstanceServer::activation_requested,
                     [this] { log_ << QStringLiteral("activate"); });
    QObject::connect(server.get(), &InstanceServer::peer_dropped, [this](const QString&) { ++dropped_; });
    return server;
  }

  // A good launch still gets through: the server kept working.
  void expect_a_link_gets_through(InstanceServer& server) {
    log_.clear();
    Peer good(name_);
    good.send(MessageReader::encode("parvola://space/after"));
    ASSERT_TRUE(run_until([&] { return good.gone() && server.peer_count() == 0; }));
    EXPECT_EQ(good.answer(), QByteArray(1, InstanceServer::kAcknowledgement));
    EXPECT_EQ(log_, (QStringList{"link /space/after", "activate"}));
  }

  QTemporaryDir dir_;
  QString name_;
  QStringList log_;
  int dropped_ = 0;
};

TEST_F(InstanceServerTest, TakesALinkAnswersAndAsksForTheWindow) {
  auto server = serve();
  Peer peer(name_);
  peer.send(MessageReader::encode("parvola://space/3f2a?x=1#top"));
  ASSERT_TRUE(run_until([&] { return peer.gone(); }));
  EXPECT_EQ(peer.answer(), QByteArray(1, InstanceServer::kAcknowledgement));
  EXPECT_EQ(log_, (QStringList{"link /space/3f2a?x=1#top", "activate"}));
  EXPECT_EQ(dropped_, 0);
}

TEST_F(InstanceServerTest, AnEmptyMessageOnlyAsksForTheWindow) {
  auto server = serve();
  Peer peer(name_);
  peer.send(MessageReader::encode({}));
  ASSERT_TRUE(run_until([&] { return peer.gone(); }));
  EXPECT_EQ(peer.answer(), QByteArray(1, InstanceServer::kAcknowledgement));
  EXPECT_EQ(log_, QStringList{"activate"});
}

// Each row is a peer that must be dropped without an answer and without
// anything reaching the application.
TEST_F(InstanceServerTest, DropsBadPeersAndKeepsWorking) {
  auto server = serve();
  const struct {
    const char* name;
    QByteArray bytes;
  } rows[] = {
      {"garbage length", QByteArray("\xFF\xFF\xFF\xFFgarbage")},
      {"oversized", MessageReader::encode(QByteArray(8 * 1024, 'a')).replace(2, 1, "\x21")},
      {"bytes after the message", MessageReader::encode("parvola:/space/a") + "more"},
      {"another scheme", MessageReader::encode("file:///etc/passwd")},
      {"an option", MessageReader::encode("--platformpluginpath=/tmp")},
      {"invalid utf-8", MessageReader::encode("parvola:/space/\xFF")},
      {"control character", MessageReader::encode(QByteArray("parvola:/space/a\0b", 18))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int dropped_before = dropped_;
    Peer peer(name_);
    peer.send(row.bytes);
    ASSERT_TRUE(run_until([&] { return peer.gone() && dropped_ > dropped_before; }));
    EXPECT_TRUE(peer.answer().isEmpty());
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
  EXPECT_EQ(good.answer(), QByteArray(1, InstanceServer::kAcknowledgement));
  EXPECT_EQ(log_, (QStringList{"link /space/after", "activate"}));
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

TEST_F(InstanceServerTest, DropsPeersBeyondTheLimitAtOnce) {
  auto server = serve({.peer_timeout = 20s, .max_peers = 2});
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<Peer>(name_));
  ASSERT_TRUE(run_until([&] { return dropped_ == 1 && server->peer_count() == 2; }));
  peers.clear();  // the two served peers leave
  ASSERT_TRUE(run_until([&] { return server->peer_count() == 0; }));
  expect_a_link_gets_through(*server);
}

// The launching side blocks, so it runs on its own thread here, as it would
// in its own process.
TEST_F(InstanceServerTest, ClientDeliversToTheServer) {
  auto server = serve();
  InstanceClient::Outcome outcome = InstanceClient::Outcome::no_instance;
  std::unique_ptr<QThread> launch(QThread::create(
      [&, name = name_] { outcome = InstanceClient::forward(name, QByteArray("parvola:///space/from-client")); }));
  launch->start();
  ASSERT_TRUE(run_until([&] { return launch->isFinished(); }));
  EXPECT_EQ(outcome, InstanceClient::Outcome::delivered);
  EXPECT_EQ(log_, (QStringList{"link /space/from-client", "activate"}));
}

TEST_F(InstanceServerTest, ClientFindsNoInstanceWhereNothingListens) {
  EXPECT_EQ(InstanceClient::forward(name_, QByteArray("parvola:/space/a")), InstanceClient::Outcome::no_instance);
}

TEST_F(InstanceServerTest, ClientGivesUpOnAPeerThatNeverAnswers) {
  QLocalServer mute;  // accepts (the system does) but never reads
  ASSERT_TRUE(mute.listen(name_));
  EXPECT_EQ(InstanceClient::forward(name_, QByteArray("parvola:/space/a"), {.connect = 500ms, .answer = 200ms}),
            InstanceClient::Outcome::no_answer);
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
  EXPECT_EQ(InstanceClient::forward(name_, QByteArray("parvola:/space/a")), InstanceClient::Outcome::no_instance);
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
  EXPECT_EQ(dropped_, 1);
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
