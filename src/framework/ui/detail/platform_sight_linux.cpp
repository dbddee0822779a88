// Linux desktops: the window's own sight comes from X11 (under Wayland, Qt's
// exposure already follows the compositor's frame callbacks), and a locked
// session from D-Bus: logind's LockedHint on the system bus, and the screen
// saver services of the freedesktop (KDE, Xfce, ...) and GNOME desktops on
// the session bus. Every call is asynchronous and never starts a service.
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include "framework/ui/detail/platform_sight.h"

namespace parvola::ui::detail {

// Declared by hand here, so its parameters must be kept in step with the definition; a mismatch
// surfaces only when linking.
std::unique_ptr<PlatformSight> watch_x11_sight(QWindow& window, std::function<void()> changed);

std::unique_ptr<PlatformSight> watch_platform_sight(QWindow& window, std::function<void()> changed) {
  return watch_x11_sight(window, std::move(changed));
}

namespace {

// One place to ask. The interface name also serves as the key under which the answer is kept, so
// rows that share an interface share one state.
struct ScreenSaver {
  const char* service;
  const char* path;
  const char* interface;
};

// Where desktops publish their screen saver (KDE has both paths).
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

// Combines two sources, the screen savers and the login session's hint, into the one locked state
// of the base class. QDBusContext is inherited for message(), which is valid only inside a slot
// that D-Bus is calling.
class DBusSessionLock final : public SessionLock, protected QDBusContext {
  Q_OBJECT

 public:
  // Only sends questions and subscribes; the answers arrive later through the event loop, so
  // locked() stays false until one says otherwise. A bus that is not connected is skipped, and the
  // other still counts.
  DBusSessionLock() {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
      for (const ScreenSaver& saver : kScreenSavers) {
        const QString service = QString::fromLatin1(saver.service);
        const QString key = QString::fromLatin1(saver.interface);
        // Subscribing comes before asking for the present state, so a change that happens between
        // the two is still heard.
        session.connect(service, QString::fromLatin1(saver.path), QString::fromLatin1(saver.interface),
                        QStringLiteral("ActiveChanged"), this, SLOT(screen_saver_changed(bool)));
        QDBusMessage ask =
            QDBusMessage::createMethodCall(service, QString::fromLatin1(saver.path),
                                           QString::fromLatin1(saver.interface), QStringLiteral("GetActive"));
        ask.setAutoStartService(false);
        watch(session.asyncCall(ask), [this, key](const QDBusMessage& reply) {
          if (!reply.arguments().isEmpty()) set_saver(key, reply.arguments().constFirst().toBool());
        });
      }
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
      QDBusMessage ask = QDBusMessage::createMethodCall(kLogin, QStringLiteral("/org/freedesktop/login1"),
                                                        QStringLiteral("org.freedesktop.login1.Manager"),
                                                        QStringLiteral("GetSessionByPID"));
      // The method takes an unsigned 32-bit argument. D-Bus marshals by type, so a plain signed
      // pid would give the call another signature.
      ask << static_cast<quint32>(::getpid());
      ask.setAutoStartService(false);
      watch(system.asyncCall(ask), [this](const QDBusMessage& reply) {
        if (reply.arguments().isEmpty()) return;
        follow_login_session(qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path());
      });
    }
  }

 private Q_SLOTS:
  // A screen saver says whether it is on (one per interface: KDE's answers
  // on two paths).
  void screen_saver_changed(bool active) { set_saver(message().interface(), active); }

  // PropertiesChanged carries new values in `changed` but only names in `invalidated`, so a hint
  // listed there has to be read again.
  void login_session_changed(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
    if (interface != kLoginSession) return;
    if (changed.contains(QStringLiteral("LockedHint"))) {
      set_login_locked(changed.value(QStringLiteral("LockedHint")).toBool());
    } else if (invalidated.contains(QStringLiteral("LockedHint"))) {
      read_locked_hint();
    }
  }

 private:
  template <typename Handle>
  void watch(const QDBusPendingCall& call, Handle handle) {
    // Owned by this object until the answer comes, then freed with deleteLater, since it is still
    // emitting its own signal at that point. Error replies, such as from a service that is not
    // running, are dropped and leave the state as it was.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handle](QDBusPendingCallWatcher*) {
      const QDBusMessage reply = watcher->reply();
      if (reply.type() == QDBusMessage::ReplyMessage) handle(reply);
      watcher->deleteLater();
    });
  }

  void follow_login_session(const QString& path) {
    // An argument that is not an object path casts to an empty one, which cannot be followed.
    if (path.isEmpty()) return;
    session_path_ = path;
    QDBusConnection::systemBus().connect(kLogin, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                                         SLOT(login_session_changed(QString, QVariantMap, QStringList)));
    read_locked_hint();
  }

  void read_locked_hint() {
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogin, session_path_, kProperties, QStringLiteral("Get"));
    ask << kLoginSession << QStringLiteral("LockedHint");
    ask.setAutoStartService(false);
    watch(QDBusConnection::systemBus().asyncCall(ask), [this](const QDBusMessage& reply) {
      if (reply.arguments().isEmpty()) return;
      // Get wraps the value in a D-Bus variant, so it is unwrapped twice before it is a bool;
      // GetActive above returns a plain one.
      set_login_locked(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool());
    });
  }

  // A set, not a counter: if both KDE paths report on, the key is stored once, and the first off
  // removes it while the second does nothing.
  void set_saver(const QString& key, bool active) {
    if (active) {
      savers_on_.insert(key);
    } else {
      savers_on_.remove(key);
    }
    publish();
  }

  void set_login_locked(bool locked) {
    login_locked_ = locked;
    publish();
  }

  // Either source alone is enough: with the hint false and one saver on, the result is locked, and
  // it clears only once both are off.
  void publish() { set_locked(login_locked_ || !savers_on_.isEmpty()); }

  QSet<QString> savers_on_;
  bool login_locked_ = false;
  QString session_path_;
};

SessionLock& SessionLock::instance() {
  // Never deleted, so no destructor runs during static teardown, when Qt's application object and
  // bus connections may already be gone.
  static DBusSessionLock* lock = new DBusSessionLock;  // lives as long as the process
  return *lock;
}

}  // namespace parvola::ui::detail

#include "platform_sight_linux.moc"
