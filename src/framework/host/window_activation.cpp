#include "framework/host/window_activation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "framework/async/event_loop.h"

namespace parvola::host {
namespace {

bool on_wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// A minimised window comes back in the state it had before: maximised or
// full screen stay so.
void restore(QWindow& window) {
  const Qt::WindowStates states = window.windowStates();
  if (states & Qt::WindowMinimized) window.setWindowStates(states & ~Qt::WindowMinimized);
  if (!window.isVisible()) window.show();
}

// Qt's Wayland plugin activates with $XDG_ACTIVATION_TOKEN when it is set
// (and then unsets it); without one it asks for a token of its own, which
// compositors grant only to a window that has the focus already.
void wayland_activate(QWindow& window, const QByteArray& token) {
  if (token.isEmpty()) {
    qunsetenv("XDG_ACTIVATION_TOKEN");
  } else {
    qputenv("XDG_ACTIVATION_TOKEN", token);
  }
  window.raise();
  window.requestActivate();
}

// Runs `action` once `window` has been exposed and has handled that: its
// first picture is on its way to the compositor, which maps the window when
// it arrives. Compositors that take activation only for a mapped window
// (wlroots-based ones such as sway) ignore a request sent before that, and
// the rest take it as well after.
class AfterFirstExpose final : public QObject {
 public:
  AfterFirstExpose(QWindow& window, void (*action)(QWindow&)) : QObject(&window), window_(&window), action_(action) {
    window.installEventFilter(this);
  }

  // For a window already exposed; dropped if the window is gone by then.
  static void post(QWindow& window, void (*action)(QWindow&)) {
    async::EventLoop::post(&window, [&window, action] { action(window); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      post(*window_, action_);  // after the window has drawn and sent its picture
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWindow> window_;
  void (*action_)(QWindow&);
};

void activate_with_launch_token(QWindow& window) {
  QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
  if (token.isEmpty()) token = qgetenv("DESKTOP_STARTUP_ID");
  qunsetenv("DESKTOP_STARTUP_ID");
  if (token.isEmpty()) return;
  wayland_activate(window, token);
}

}  // namespace

void bring_to_front(QWindow& window, const Activation& activation) {
  restore(window);
  if (detail::x11_bring_to_front(window, activation)) return;
  if (on_wayland()) {
    wayland_activate(window,
                     activation.activation_token.isEmpty() ? activation.startup_id : activation.activation_token);
    return;
  }
  window.raise();
  window.requestActivate();
}

void complete_launch(QWindow& window) {
  if (!on_wayland()) return;
  if (window.isExposed()) {
    AfterFirstExpose::post(window, &activate_with_launch_token);
  } else {
    new AfterFirstExpose(window, &activate_with_launch_token);
  }
}

namespace detail {

std::optional<quint32> startup_id_time(const QByteArray& startup_id) {
  const qsizetype at = startup_id.lastIndexOf("_TIME");
  if (at < 0) return std::nullopt;
  const QByteArray digits = startup_id.mid(at + 5);
  if (digits.isEmpty() || digits.size() > 10) return std::nullopt;
  quint64 time = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    time = time * 10 + static_cast<quint64>(c - '0');
  }
  if (time == 0 || time > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<quint32>(time);
}

QByteArray startup_remove_message(const QByteArray& startup_id) {
  QByteArray message("remove: ID=\"");
  for (const char c : startup_id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

#ifndef PARVOLA_HOST_X11
bool x11_bring_to_front(QWindow& /*window*/, const Activation& /*activation*/) { return false; }
#endif

}  // namespace detail

}  // namespace parvola::host
