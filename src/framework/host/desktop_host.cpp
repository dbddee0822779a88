#include "framework/host/desktop_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/host/instance_claim.h"
#include "framework/host/instance_client.h"

namespace parvola::host {

namespace {

void say(const QString& line) {
  if (line.isEmpty()) return;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The pause before asking an instance again that turned the launch away,
// doubling each time.
constexpr std::chrono::milliseconds kFirstPause{5};
constexpr std::chrono::milliseconds kLongestPause{100};

}  // namespace

DesktopHost::Started DesktopHost::start(const LaunchRequest& launch, const AppIdentity& identity,
                                        const Options& options) {
  const AddressLookup lookup = options.address ? AddressLookup{FoundAddress{*options.address, std::nullopt}}
                                               : InstanceAddress::for_current_user(identity);
  auto host = std::make_unique<DesktopHost>(launch.route);
  // The refusal, with what happens instead.
  const auto starting_here = [&] {
    if (!launch.refusal.isEmpty()) say(launch.refusal + QStringLiteral("; starting at /"));
  };
  const auto on_its_own = [&](const QString& why) {
    say(identity.name + QStringLiteral(": one window per session is off: ") + why +
        QStringLiteral("; this window runs on its own"));
    starting_here();
    return Started{std::move(host)};
  };
  if (const auto* none = std::get_if<NoAddress>(&lookup)) return on_its_own(none->reason);
  const auto& found = std::get<FoundAddress>(lookup);
  if (found.notice) say(identity.name + QStringLiteral(": ") + *found.notice);
  const InstanceAddress& address = found.address;

  const QDeadlineTimer give_up(options.give_up);
  QString seen = InstanceClaim::published(address);
  QDeadlineTimer patience(options.patience);
  std::chrono::milliseconds pause = kFirstPause;
  while (!give_up.hasExpired()) {
    const InstanceClient::Outcome outcome = InstanceClient::forward(address.server_name, launch.link, patience);
    if (outcome == InstanceClient::Outcome::delivered) {
      if (!launch.refusal.isEmpty()) {
        say(launch.refusal + QStringLiteral("; the window already open keeps its page and comes to the front"));
      }
      return {nullptr, 0};
    }
    if (outcome == InstanceClient::Outcome::refused) {
      say(identity.name + QStringLiteral(": the window already open refused the link; it keeps its page"));
      return {nullptr, 1};
    }
    // Another launch may have claimed the address meanwhile: that instance
    // gets the link, and its own patience.
    if (const QString now = InstanceClaim::published(address); now != seen) {
      seen = now;
      patience = QDeadlineTimer(options.patience);
      pause = kFirstPause;
      continue;
    }
    if (outcome == InstanceClient::Outcome::turned_away) {
      // The instance is there, busy or going away: never taken over, and
      // asked again with fresh patience.
      QThread::msleep(static_cast<unsigned long>(pause.count()));
      pause = std::min(pause * 2, kLongestPause);
      patience = QDeadlineTimer(options.patience);
      continue;
    }

    // Nothing listens, or it has not answered in time: this launch takes
    // the address if it still leads where it did.
    auto server = std::make_unique<InstanceServer>(identity.scheme, options.server);
    InstanceClaim::Result claim = InstanceClaim::claim(address, seen, *server, options.lock_wait);
    switch (claim.outcome) {
      case InstanceClaim::Outcome::claimed:
        host->serve(std::move(server), std::move(claim.claim), options.patience, options.give_up);
        starting_here();
        return {std::move(host)};
      case InstanceClaim::Outcome::failed:
        return on_its_own(claim.error);
      case InstanceClaim::Outcome::changed:
      case InstanceClaim::Outcome::busy:
        seen = InstanceClaim::published(address);
        patience = QDeadlineTimer(options.patience);
        pause = kFirstPause;
        continue;
    }
  }
  return on_its_own(QStringLiteral("no instance took the link and none could be started in time"));
}

DesktopHost::DesktopHost(QString initial_route) : initial_route_(std::move(initial_route)) {}

DesktopHost::~DesktopHost() { withdraw(); }

void DesktopHost::serve(std::unique_ptr<InstanceServer> server, std::unique_ptr<InstanceClaim> claim,
                        std::chrono::milliseconds patience, std::chrono::milliseconds give_up) {
  server_ = std::move(server);
  claim_ = std::move(claim);
  patience_ = patience;
  give_up_ = give_up;
  // No acknowledgement once the address leads elsewhere: the launch tries
  // again and reaches the new instance.
  server_->set_gate([this] { return !superseded_ && claim_->is_current(); });
  QObject::connect(server_.get(), &InstanceServer::handed_over, server_.get(),
                   [this](const QByteArray& link, const QString& location) { take(link, location); });
  QObject::connect(server_.get(), &InstanceServer::idle, server_.get(), [this] {
    if (superseded_) stepped_aside();
  });
  // Another launch taking the address changes the directory; a process
  // stopped meanwhile sees the change when it wakes.
  if (const QString directory = claim_->directory(); !directory.isEmpty()) {
    watcher_ = std::make_unique<QFileSystemWatcher>(QStringList{directory});
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, server_.get(), [this] { check_claim(); });
  }
  // Closing: later launches start their own window at once.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    QObject::connect(application, &QCoreApplication::aboutToQuit, server_.get(), [this] { withdraw(); });
  }
}

void DesktopHost::take(const QByteArray& link, const QString& location) {
  if (!superseded_ && claim_->is_current()) {
    if (!location.isEmpty()) pushed_.add(location);
    if (on_activate_) on_activate_(Activation{});
    return;
  }
  // The launch confirmed to this instance just as another took the address
  // over: the link goes on to that one. This instance is going away, so the
  // wait does not matter.
  step_aside();
  pass_on(link);
}

// As a launch hands its link over, asking again while the new instance is
// busy, starting or not yet answering (it may be serving a whole burst),
// but never claiming the address: this instance is leaving it.
void DesktopHost::pass_on(const QByteArray& link) const {
  const QDeadlineTimer give_up(give_up_);
  std::chrono::milliseconds pause = kFirstPause;
  while (!give_up.hasExpired()) {
    const InstanceClient::Outcome outcome =
        InstanceClient::forward(claim_->address().server_name, link, QDeadlineTimer(patience_));
    if (outcome == InstanceClient::Outcome::delivered || outcome == InstanceClient::Outcome::refused) return;
    QThread::msleep(static_cast<unsigned long>(pause.count()));
    pause = std::min(pause * 2, kLongestPause);
  }
}

void DesktopHost::check_claim() {
  if (!superseded_ && !claim_->is_current()) step_aside();
}

void DesktopHost::step_aside() {
  if (superseded_) return;
  superseded_ = true;
  server_->close();
  if (server_->peer_count() == 0) stepped_aside();
}

void DesktopHost::stepped_aside() {
  if (gone_) return;
  gone_ = true;
  // A later task: this may run inside the server's signals.
  QMetaObject::invokeMethod(
      server_.get(),
      [this] {
        if (on_superseded_) {
          on_superseded_();
        } else {
          QCoreApplication::quit();
        }
      },
      Qt::QueuedConnection);
}

void DesktopHost::withdraw() {
  if (server_) server_->close();
  if (claim_) claim_->withdraw();
}

QString DesktopHost::initial_route() const { return initial_route_; }

async::Stream<QString> DesktopHost::pushed_routes() const { return pushed_.stream(); }

void DesktopHost::report_location(const QString& /*location*/) {}

void DesktopHost::set_title(const QString& /*title*/) {}

void DesktopHost::set_activate_handler(std::function<void(const Activation&)> handler) {
  on_activate_ = std::move(handler);
}

void DesktopHost::set_superseded_handler(std::function<void()> handler) { on_superseded_ = std::move(handler); }

}  // namespace parvola::host
