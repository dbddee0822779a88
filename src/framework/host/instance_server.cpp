#include "framework/host/instance_server.h"

#include <QTimer>
#include <algorithm>
#include <utility>
#include <variant>

#include "framework/host/direct_link.h"
#include "framework/host/peer_identity.h"
#include "framework/host/peer_socket.h"

namespace parvola::host {

// One connection, through the steps of the protocol: reads its message,
// answers, waits for the confirmation, has the taker act, gives the last
// answer, waits for the launch to hang up, and deletes itself.
class InstanceServer::Peer final : public QObject {
 public:
  enum class Step : std::uint8_t { message, confirmation, hang_up, done };

  Peer(InstanceServer& server, PeerSocket* socket) : QObject(&server), server_(server), socket_(socket) {
    socket_->setParent(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // Bytes that came while this process was stopped count, even when the
      // timer is seen first; a step they complete starts its own timer.
      const Step before = step_;
      read();
      if (step_ != before) return;
      if (step_ == Step::hang_up) {
        finish();  // answered; the launch just has not hung up
        return;
      }
      drop(step_ == Step::message ? QStringLiteral("the peer was too slow")
                                  : QStringLiteral("the launch did not confirm in time"));
    });
    connect(socket_, &PeerSocket::bytes_arrived, this, &Peer::read);
    connect(socket_, &PeerSocket::hung_up, this, [this] {
      read();
      if (step_ == Step::hang_up) {
        finish();
        return;
      }
      drop(step_ == Step::message ? QStringLiteral("the peer left before the end of its message")
                                  : QStringLiteral("the launch gave up before confirming"));
    });
  }

  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  /// Starts serving, once in the server's table.
  void start() {
    timer_.start(server_.options_.peer_timeout);
    read();  // bytes may have arrived with the connection
  }

  [[nodiscard]] Step step() const { return step_; }

  /// Takes the bytes that have come but not been read yet, without waiting.
  void catch_up() {
    if (step_ != Step::done) socket_->read_waiting();
  }

  /// Ends the connection unanswered.
  void drop(const QString& reason) {
    if (step_ == Step::done) return;
    finish();
    Q_EMIT server_.peer_dropped(reason);
  }

 private:
  void read() {
    if (step_ == Step::done) return;  // the socket may be closed
    if (step_ == Step::message) {
      switch (reader_.feed(socket_->read_all())) {
        case handover::MessageReader::Status::incomplete:
          return;
        case handover::MessageReader::Status::invalid:
          drop(reader_.error());
          return;
        case handover::MessageReader::Status::complete:
          answer();
          return;
      }
    }
    if (step_ == Step::confirmation && socket_->bytes_available() > 0) {
      if (socket_->read_all() != QByteArray(1, handover::kConfirm)) {
        drop(QStringLiteral("the launch sent something other than its confirmation"));
        return;
      }
      // A launch that has hung up already gave up waiting for its answer,
      // and asks again elsewhere: acting now would show its link twice.
      if (!socket_->is_connected()) {
        drop(QStringLiteral("the launch gave up before its answer"));
        return;
      }
      take();
      return;
    }
    // Nothing is due after the confirmation; whatever comes is ignored.
    if (step_ == Step::hang_up) socket_->read_all();
  }

  void answer() {
    const handover::Message& message = reader_.message();
    // The clock is the machine's: a launch cannot have started after now.
    if (message.launched_at > handover::launch_time()) {
      drop(QStringLiteral("the launch's time is ahead of this machine's clock"));
      return;
    }
    if (!message.link.isEmpty()) {
      const LinkResult result = location_from_link(message.link, server_.scheme_);
      if (const auto* refusal = std::get_if<LinkRefusal>(&result)) {
        last_answer(handover::Answer::refused);
        Q_EMIT server_.peer_dropped(refusal->reason);
        return;
      }
      location_ = std::get<QString>(result);
    }
    if (server_.gate_ && !server_.gate_()) {
      drop(QStringLiteral("this instance no longer takes links"));
      return;
    }
    step_ = Step::confirmation;
    write(handover::Answer::ready);
    timer_.start(server_.options_.peer_timeout);
    read();  // the confirmation may be there already
  }

  void take() {
    const Taken taken = server_.taker_ ? server_.taker_(Handover{reader_.message(), location_}) : Taken::declined;
    switch (taken) {
      case Taken::shown:
        last_answer(handover::Answer::shown);
        return;
      case Taken::outdated:
        last_answer(handover::Answer::outdated);
        return;
      case Taken::declined:
        drop(QStringLiteral("this instance no longer takes links"));
        return;
    }
  }

  // The launch hangs up once it has read it: a pipe's server end closing
  // first would drop it unread.
  void last_answer(handover::Answer answer) {
    step_ = Step::hang_up;
    write(answer);
    timer_.start(server_.options_.peer_timeout);
  }

  void write(handover::Answer answer) {
    // One that cannot be written ends the connection: hung_up() follows.
    socket_->write_byte(static_cast<char>(answer));
  }

  // Done with the connection: whatever the socket signals from now on is
  // ignored. The socket goes with the peer, in a later task.
  void finish() {
    if (step_ == Step::done) return;
    step_ = Step::done;
    timer_.stop();
    socket_->abort();
    server_.finished(this);
    deleteLater();
  }

  InstanceServer& server_;
  PeerSocket* socket_;
  handover::MessageReader reader_;
  QTimer timer_;
  Step step_ = Step::message;
  QString location_;
};

InstanceServer::InstanceServer(QString scheme, Options options, QObject* parent)
    : QObject(parent),
      scheme_(std::move(scheme)),
      options_(options),
      listener_(std::make_unique<LocalListener>(
          this, [this](PeerSocket* socket) { accepted(socket); }, [this] { return make_room(); })) {}

InstanceServer::~InstanceServer() {
  // Peers are children and go first, unannounced.
  const std::vector<Peer*> peers = std::exchange(peers_, {});
  for (Peer* peer : peers) delete peer;
  listener_->close();
}

bool InstanceServer::listen(const QString& name) { return listener_->listen(name); }

void InstanceServer::close() { listener_->close(); }

QString InstanceServer::error_string() const { return listener_->error_string(); }

void InstanceServer::accepted(PeerSocket* socket) {
  if (!peer_is_current_user(socket->descriptor(), PeerRole::client)) {
    socket->abort();
    socket->deleteLater();
    Q_EMIT peer_dropped(QStringLiteral("the peer runs as another user"));
    return;
  }
  peers_.push_back(new Peer(*this, socket));
  peers_.back()->start();
}

// The process is out of descriptors: the peer least likely to be a launch
// on its way goes. A launch sends its message as it connects and confirms
// as soon as it is answered, so one that has done neither for longest is
// the likeliest to be idle (what it sent meanwhile is read first: a launch
// whose message is there is served, not dropped); one answered already has
// its answer.
bool InstanceServer::make_room() {
  const std::vector<Peer*> peers = peers_;  // reading may finish some; they are deleted later
  for (Peer* peer : peers) {
    if (peer->step() != Peer::Step::message) continue;
    peer->catch_up();
    if (peer->step() == Peer::Step::done) return true;  // dropped for what it sent
    if (peer->step() == Peer::Step::message) {
      peer->drop(QStringLiteral("the instance ran out of descriptors for newer connections"));
      return true;
    }
  }
  for (const Peer::Step step : {Peer::Step::confirmation, Peer::Step::hang_up}) {
    const auto oldest = std::find_if(peers_.begin(), peers_.end(), [step](Peer* p) { return p->step() == step; });
    if (oldest == peers_.end()) continue;
    (*oldest)->drop(QStringLiteral("the instance ran out of descriptors for newer connections"));
    return true;
  }
  return false;
}

void InstanceServer::finished(Peer* peer) {
  std::erase(peers_, peer);
  listener_->room_made();
  if (peers_.empty()) Q_EMIT idle();
}

}  // namespace parvola::host
