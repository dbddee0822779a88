#include "framework/host/desktop_host.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <utility>

#include "framework/async/event_loop.h"
#include "framework/host/instance_claim.h"
#include "framework/host/notices.h"

namespace parvola::host {

namespace {

// How long after it starts an instance begins to watch its address.
constexpr std::chrono::milliseconds kWatchAfter{250};

}  // namespace

DesktopHost::DesktopHost(QString initial_route) : initial_route_(std::move(initial_route)) {}

DesktopHost::DesktopHost(const LaunchRequest& launch, const AppIdentity& identity,
                         std::unique_ptr<InstanceServer> server, std::unique_ptr<InstanceClaim> claim)
    : initial_route_(launch.route),
      identity_(identity),
      life_(Life::serving),
      server_(std::move(server)),
      claim_(std::move(claim)) {
  if (!launch.link.isEmpty()) newest_ = Shown{launch.launched_at, launch.link};
  server_->set_gate([this] { return takes_links(); });
  server_->set_taker([this](const InstanceServer::Handover& handover) { return take(handover); });
  QObject::connect(server_.get(), &InstanceServer::idle, server_.get(), [this] {
    if (life_ == Life::stepping_aside) stepped_aside();
  });
  // Another launch taking the address changes the directory; a process
  // stopped meanwhile sees the change when it wakes. The watch is set up a
  // moment after the instance starts, work its window's first frame need
  // not wait for; the look it takes then covers the moment before.
  if (QString directory = claim_->directory(); !directory.isEmpty()) {
    QTimer::singleShot(kWatchAfter, server_.get(), [this, directory = std::move(directory)] {
      if (life_ != Life::serving) return;
      watcher_ = std::make_unique<QFileSystemWatcher>(QStringList{directory});
      QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, server_.get(),
                       [this] { (void)takes_links(); });
      (void)takes_links();
    });
  }
  // The window closing, or the application quitting, ends the instance at
  // once: later launches start their own window, and one handing over
  // meanwhile hears nothing and asks again.
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(application, &QGuiApplication::lastWindowClosed, server_.get(), [this] {
      if (QGuiApplication::quitOnLastWindowClosed()) end();
    });
  }
  if (QCoreApplication* application = QCoreApplication::instance()) {
    QObject::connect(application, &QCoreApplication::aboutToQuit, server_.get(), [this] { end(); });
  }
}

DesktopHost::~DesktopHost() { end(); }

// Whether this instance takes links now. One that finds its address taken
// over steps aside.
bool DesktopHost::takes_links() {
  if (life_ == Life::serving && !claim_->is_current()) step_aside();
  return life_ == Life::serving;
}

// The launch's answer goes as soon as the link is taken: the location and
// the request for the window reach the application in later tasks, so that
// nothing the application does (a round trip to the display, say) stands
// between taking a link and saying so.
InstanceServer::Taken DesktopHost::take(const InstanceServer::Handover& handover) {
  if (!takes_links()) return InstanceServer::Taken::declined;
  const handover::Message& message = handover.message;
  if (!message.link.isEmpty()) {
    if (newest_ && message.launched_at < newest_->launched_at) {
      notice::say(notice::older_link_ignored(identity_));
      activate_later(message.activation);
      return InstanceServer::Taken::outdated;
    }
    // The same launch again: this instance took it, and its answer was lost
    // on the way.
    if (newest_ && message.launched_at == newest_->launched_at && message.link == newest_->link) {
      return InstanceServer::Taken::shown;
    }
    newest_ = Shown{message.launched_at, message.link};
    pushed_.add(handover.location);
  }
  activate_later(message.activation);
  return InstanceServer::Taken::shown;
}

void DesktopHost::activate_later(const Activation& activation) {
  async::EventLoop::post(server_.get(), [this, activation] {
    // Not for a window that is closing, or stepping aside.
    if (life_ == Life::serving && on_activate_) on_activate_(activation);
  });
}

void DesktopHost::step_aside() {
  life_ = Life::stepping_aside;
  server_->close();
  if (server_->peer_count() == 0) stepped_aside();
}

void DesktopHost::stepped_aside() {
  end();
  // A later task: this may run inside the server's signals.
  async::EventLoop::post(server_.get(), [this] {
    if (on_superseded_) {
      on_superseded_();
    } else {
      QCoreApplication::quit();
    }
  });
}

void DesktopHost::end() {
  if (life_ == Life::alone || life_ == Life::gone) return;
  life_ = Life::gone;
  server_->close();
  claim_->withdraw();  // it leaves the name alone once it leads elsewhere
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
