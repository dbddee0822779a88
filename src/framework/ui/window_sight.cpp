/*
 * Combines Qt's window state, the exposure of the native handle, the platform's own watch and the
 * session lock into one seen flag. Event filters on the widget and on its QWindow lead to
 * reevaluate(), which emits changed() only when the answer flips. The platform watch belongs to
 * one native surface: it is dropped with that surface and requested again once a new one is
 * exposed.
 */
#include "framework/ui/window_sight.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QTimer>

#include "framework/ui/detail/platform_sight.h"

namespace parvola::ui {
namespace {
constexpr int kPlatformDelayMs = 250;
}  // namespace

namespace detail {

void SessionLock::set_locked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  Q_EMIT changed(locked);
}

}  // namespace detail

WindowSight& WindowSight::of(QWidget& widget) {
  QWidget* window = widget.window();
  // Searches direct children only, so the sight of a dialog parented to this window is not taken
  // for the window's own.
  if (auto* sight = window->findChild<WindowSight*>(QString(), Qt::FindDirectChildrenOnly)) return *sight;
  return *new WindowSight(*window);
}

WindowSight::WindowSight(QWidget& window) : QObject(&window), window_(window) {
  window_.installEventFilter(this);
  watch_handle();
  // Set without a signal: whoever connects to changed() must read seen() first for the starting
  // state.
  seen_ = hidden_by().isEmpty();
}

WindowSight::~WindowSight() = default;

QStringList WindowSight::hidden_by() const {
  QStringList reasons;
  if (!window_.isVisible()) reasons << QStringLiteral("hidden");
  if (window_.windowState() & Qt::WindowMinimized) reasons << QStringLiteral("minimised");
  if (!handle_ || !handle_->isExposed()) reasons << QStringLiteral("not exposed");
  if (platform_) reasons << platform_->hiding();
  if (lock_watched_ && detail::SessionLock::instance().locked()) reasons << QStringLiteral("session locked");
  return reasons;
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::WinIdChange:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        watch_handle();
        reevaluate();
        break;
      default:
        break;
    }
  } else if (watched == handle_) {
    if (event->type() == QEvent::Expose) {
      // Qt has set the window's exposure before it hands the event on.
      if (handle_->isExposed() && !platform_requested_) request_platform();
      reevaluate();
    } else if (event->type() == QEvent::PlatformSurface &&
               static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                   QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
      // Drops the watch while the native surface still exists; clearing the flag lets the next
      // exposure request a new one.
      platform_.reset();
      platform_requested_ = false;
      reevaluate();
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowSight::watch_handle() {
  QWindow* handle = window_.windowHandle();
  if (handle == handle_) return;
  if (handle_) handle_->removeEventFilter(this);
  platform_.reset();
  platform_requested_ = false;
  handle_ = handle;
  if (handle_) {
    handle_->installEventFilter(this);
    if (handle_->isExposed()) request_platform();
  }
}

// The platform's watch (a connection to the X server, the session's buses)
// starts a little after the window's first exposure: by then its first
// frame is on screen, and nobody has had the time to cover or minimise it.
void WindowSight::request_platform() {
  platform_requested_ = true;
  QTimer::singleShot(kPlatformDelayMs, this, &WindowSight::start_platform);
}

void WindowSight::start_platform() {
  // A pending timer is not cancelled when the surface goes, so everything is checked again here.
  // With requests at 0 and 200 ms around a lost surface, the first timer starts the watch at 250
  // ms and the second, at 450 ms, finds platform_ set and returns.
  if (!platform_requested_ || !handle_ || !handle_->handle() || platform_) return;
  platform_ = detail::watch_platform_sight(*handle_, [this] { reevaluate(); });
  // A window on no display (offscreen, minimal) belongs to no session.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
    // This runs again for each new surface; a unique connection keeps one lock change from calling
    // reevaluate() several times.
    connect(&detail::SessionLock::instance(), &detail::SessionLock::changed, this, &WindowSight::reevaluate,
            Qt::UniqueConnection);
    lock_watched_ = true;
  }
  reevaluate();
}

void WindowSight::reevaluate() {
  const bool seen = hidden_by().isEmpty();
  // Reasons can overlap: a minimised window whose session is then unlocked is still unseen, so
  // nothing is emitted. seen_ is stored before the signal, so slots read the new value.
  if (seen == seen_) return;
  seen_ = seen;
  Q_EMIT changed(seen_);
}

}  // namespace parvola::ui
