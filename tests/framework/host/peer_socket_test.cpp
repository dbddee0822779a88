#include "framework/host/peer_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "run_until.h"

namespace parvola::host {
namespace {

using testing::run_until;

// Both ends of a real Unix stream socket: the instance's end (non-blocking,
// as the listener accepts it) goes to a PeerSocket, the launch's end stays
// here as a plain descriptor.
struct Pair {
  Pair() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ours = ends[0];
    theirs = ends[1];
    ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
  }
  ~Pair() { close_theirs(); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;

  void send(const QByteArray& bytes) const {
    ASSERT_EQ(::send(theirs, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL), bytes.size());
  }
  void close_theirs() {
    if (theirs >= 0) ::close(theirs);
    theirs = -1;
  }

  int ours = -1;
  int theirs = -1;
};

// What a socket emitted, in order: "bytes <what read_all() gave> <whether
// it was connected then>", "hung up".
struct Log {
  explicit Log(PeerSocket& socket) {
    QObject::connect(&socket, &PeerSocket::bytes_arrived, [this, &socket] {
      const bool connected = socket.is_connected();
      lines << QStringLiteral("bytes %1 %2")
                   .arg(QString::fromLatin1(socket.read_all()), connected ? "connected" : "disconnected");
    });
    QObject::connect(&socket, &PeerSocket::hung_up, [this] { lines << QStringLiteral("hung up"); });
  }
  [[nodiscard]] bool hung_up() const { return lines.contains(QStringLiteral("hung up")); }
  [[nodiscard]] std::string text() const { return lines.join(QStringLiteral(" | ")).toStdString(); }
  QStringList lines;
};

// Counts SIGPIPE instead of dying of it, while it lives.
class SigpipeCounter {
 public:
  SigpipeCounter() {
    count_ = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { ++count_; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, &before_);
  }
  ~SigpipeCounter() { ::sigaction(SIGPIPE, &before_, nullptr); }
  SigpipeCounter(const SigpipeCounter&) = delete;
  SigpipeCounter& operator=(const SigpipeCounter&) = delete;
  [[nodiscard]] static int count() { return count_; }

 private:
  static inline std::atomic<int> count_{0};
  struct sigaction before_ {};
};

// However the other end goes, what it sent before is handed over first, and
// the hang-up once, after it. Everything here has happened before the event
// loop runs: one read sees the bytes and the end together, and the bytes are
// handed over with the socket known to be disconnected already (a launch's
// confirmation followed by its hang-up is a launch that gave up).
TEST(PeerSocketTest, BytesBeforeAHangUpAreReadFirst) {
  const struct {
    const char* name;
    std::function<void(Pair&)> hang_up;
  } rows[] = {
      {"it closes", [](Pair& pair) { pair.close_theirs(); }},
      // The end of the stream with its descriptor still open: POLLHUP.
      {"it shuts down both ways", [](Pair& pair) { ::shutdown(pair.theirs, SHUT_RDWR); }},
      {"it shuts down its sending side", [](Pair& pair) { ::shutdown(pair.theirs, SHUT_WR); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Pair pair;
    PeerSocket socket(pair.ours);
    Log log(socket);
    pair.send("confirm");
    row.hang_up(pair);
    ASSERT_TRUE(run_until([&] { return log.hung_up(); }));
    EXPECT_EQ(log.text(), "bytes confirm disconnected | hung up");
    EXPECT_FALSE(socket.is_connected());
    EXPECT_EQ(socket.bytes_available(), 0);
  }
}

// Bytes that came in an earlier turn were handed over while connected; the
// hang-up comes on its own later.
TEST(PeerSocketTest, BytesAndAHangUpInTurnsOfTheirOwn) {
  Pair pair;
  PeerSocket socket(pair.ours);
  Log log(socket);
  pair.send("message");
  ASSERT_TRUE(run_until([&] { return !log.lines.isEmpty(); }));
  pair.send("more");
  ASSERT_TRUE(run_until([&] { return log.lines.size() == 2; }));
  pair.close_theirs();
  ASSERT_TRUE(run_until([&] { return log.hung_up(); }));
  EXPECT_EQ(log.text(), "bytes message connected | bytes more connected | hung up");
}

// The other end closed with our answer unread: the kernel says ECONNRESET
// after the bytes it had sent.
TEST(PeerSocketTest, APeerThatResets) {
  {
    // What the kernel does with such a pair, read by hand.
    Pair raw;
    ASSERT_EQ(::send(raw.ours, "r", 1, MSG_NOSIGNAL), 1);
    raw.send("xy");
    raw.close_theirs();
    char got[8];
    ASSERT_EQ(::recv(raw.ours, got, sizeof got, 0), 2);
    ASSERT_EQ(::recv(raw.ours, got, sizeof got, 0), -1);
    ASSERT_EQ(errno, ECONNRESET);
    ::close(raw.ours);
  }
  Pair pair;
  PeerSocket socket(pair.ours);
  Log log(socket);
  ASSERT_TRUE(socket.write_byte('r'));
  pair.send("confirm");
  pair.close_theirs();
  ASSERT_TRUE(run_until([&] { return log.hung_up(); }));
  EXPECT_EQ(log.text(), "bytes confirm disconnected | hung up");
}

// A write to an end that has gone, or one that has no room for even one
// byte, fails at once: no SIGPIPE, no wait. The hang-up is reported from the
// event loop, not from within the write, after what was sent before.
TEST(PeerSocketTest, AFailedWriteIsAHangUp) {
  SigpipeCounter sigpipes;
  const struct {
    const char* name;
    std::function<void(Pair&)> prepare;
    const char* log;
  } rows[] = {
      {"it has closed",
       [](Pair& pair) {
         pair.send("confirm");
         pair.close_theirs();
       },
       "bytes confirm disconnected | hung up"},
      {"it has stopped reading", [](Pair& pair) { ::shutdown(pair.theirs, SHUT_RD); }, "hung up"},
      // It is there, and reads nothing: its queue is full.
      {"it has no room",
       [](Pair& pair) {
         const QByteArray block(4096, 'x');
         while (::send(pair.ours, block.constData(), static_cast<std::size_t>(block.size()), MSG_NOSIGNAL) > 0) {
         }
         ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
         pair.send("confirm");
       },
       "bytes confirm disconnected | hung up"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Pair pair;
    PeerSocket socket(pair.ours);
    Log log(socket);
    row.prepare(pair);
    EXPECT_FALSE(socket.write_byte('s'));
    EXPECT_FALSE(socket.is_connected());
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_FALSE(socket.write_byte('s'));  // no second report
    ASSERT_TRUE(run_until([&] { return log.hung_up(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(log.text(), row.log);
    EXPECT_EQ(SigpipeCounter::count(), 0);
    EXPECT_EQ(socket.descriptor(), pair.ours);  // open until aborted
  }
}

// read_waiting() takes in what is there from within, as the event loop
// would, and never waits.
TEST(PeerSocketTest, ReadWaitingTakesWhatIsThereNow) {
  Pair pair;
  PeerSocket socket(pair.ours);
  Log log(socket);
  socket.read_waiting();
  EXPECT_TRUE(log.lines.isEmpty());
  pair.send("abc");
  socket.read_waiting();
  EXPECT_EQ(log.text(), "bytes abc connected");
  pair.close_theirs();
  socket.read_waiting();
  EXPECT_EQ(log.text(), "bytes abc connected | hung up");
  socket.read_waiting();  // once only
  EXPECT_EQ(log.lines.size(), 2);
}

// More than one read takes, from a peer that sends without pause: all of it,
// in order, then the hang-up.
TEST(PeerSocketTest, ALongStreamArrivesWholeBeforeTheHangUp) {
  Pair pair;
  PeerSocket socket(pair.ours);
  QByteArray received;
  bool hung_up = false;
  QObject::connect(&socket, &PeerSocket::bytes_arrived, [&] {
    EXPECT_FALSE(hung_up);
    received += socket.read_all();
  });
  QObject::connect(&socket, &PeerSocket::hung_up, [&] { hung_up = true; });
  QByteArray sent(1 << 20, '\0');
  for (qsizetype i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  std::unique_ptr<QThread> sender(QThread::create([&] {
    for (qsizetype at = 0; at < sent.size();) {
      const ssize_t n = ::send(pair.theirs, sent.constData() + at, static_cast<std::size_t>(sent.size() - at), 0);
      if (n <= 0) return;
      at += n;
    }
    pair.close_theirs();
  }));
  sender->start();
  ASSERT_TRUE(run_until([&] { return hung_up; }, std::chrono::seconds(60)));
  sender->wait();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

// The descriptor is closed once: by abort(), not again by the destructor
// (by then its number may be another file's). Nothing is emitted after
// abort(), and the other end sees the end of the stream.
TEST(PeerSocketTest, AbortClosesTheDescriptorOnce) {
  Pair pair;
  auto socket = std::make_unique<PeerSocket>(pair.ours);
  Log log(*socket);
  socket->abort();
  EXPECT_EQ(socket->descriptor(), -1);
  EXPECT_FALSE(socket->is_connected());
  EXPECT_FALSE(socket->write_byte('s'));
  char byte = 0;
  EXPECT_EQ(::recv(pair.theirs, &byte, 1, 0), 0);
  EXPECT_EQ(::fcntl(pair.ours, F_GETFD), -1);

  // Another file takes the number.
  const int next = ::dup2(pair.theirs, pair.ours);
  ASSERT_EQ(next, pair.ours);
  socket->abort();
  socket.reset();
  EXPECT_NE(::fcntl(next, F_GETFD), -1) << "the descriptor was closed twice";
  ::close(next);
  EXPECT_TRUE(log.lines.isEmpty());
}

// A slot that aborts on the bytes (the server drops the peer for what it
// sent) hears nothing more, not even the hang-up read with them; a slot that
// deletes the socket is safe too.
TEST(PeerSocketTest, NothingIsEmittedAfterAnAbortInASlot) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "deleted in the slot" : "aborted in the slot");
    Pair pair;
    auto* socket = new PeerSocket(pair.ours);
    int bytes = 0;
    int hang_ups = 0;
    QObject::connect(socket, &PeerSocket::bytes_arrived, [&] {
      ++bytes;
      if (remove) {
        delete socket;
        socket = nullptr;
      } else {
        socket->abort();
      }
    });
    QObject::connect(socket, &PeerSocket::hung_up, [&] { ++hang_ups; });
    pair.send("bad");
    pair.close_theirs();
    ASSERT_TRUE(run_until([&] { return bytes == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(hang_ups, 0);
    delete socket;
  }
}

}  // namespace
}  // namespace parvola::host
