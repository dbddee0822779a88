// Parvola's entry point: the router over the route table, then the root.
#include <QApplication>
#include <QIcon>
#include <QWindow>
#include <memory>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/async/event_loop.h"
#include "framework/cpu/vector_state.h"
#include "framework/host/close_requests.h"
#include "framework/host/desktop_start.h"
#include "framework/host/window_activation.h"
#include "framework/routing/router.h"
#include "framework/ui/root_view.h"

namespace {

// What the desktop knows the application by: its desktop entry
// (parvola.desktop: the Wayland app id and the X11 class) and its name.
void present_as_parvola() {
  QGuiApplication::setApplicationName(QStringLiteral("parvola"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvola"));
  QGuiApplication::setDesktopFileName(QStringLiteral("parvola"));
}

// The window icon (on Windows the executable's own). Set once the window's
// first frame is on screen: reading the PNGs brings in Qt's image format
// plugins, and the X11 plugin renders every size into _NET_WM_ICON, some
// milliseconds the first frame need not wait for.
void give_window_icon() {
#ifndef Q_OS_WIN
  QIcon icon;  // each size is read when a window first needs it
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    icon.addFile(QStringLiteral(":/parvola/icons/%1.png").arg(size), QSize(size, size));
  }
  QGuiApplication::setWindowIcon(icon);
#endif
}

// Parvola takes no text input (its one text view is read-only), so Qt is
// asked for no input method while it starts: loading one (the compose
// tables, or a D-Bus conversation with IBus or Fcitx) only delays the first
// frame. Qt reads the choice once, as the application object is made; the
// environment is put back after, for what runs later.
class NoInputMethod {
 public:
  NoInputMethod() : had_(qEnvironmentVariableIsSet(kName)), was_(qgetenv(kName)) { qputenv(kName, "none"); }
  ~NoInputMethod() {
    if (had_) {
      qputenv(kName, was_);
    } else {
      qunsetenv(kName);
    }
  }
  NoInputMethod(const NoInputMethod&) = delete;
  NoInputMethod& operator=(const NoInputMethod&) = delete;

 private:
  static constexpr const char* kName = "QT_IM_MODULE";
  bool had_;
  QByteArray was_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace parvola;
  // The link to the platform: the one argument taken is a parvola: link,
  // read by the host, which hands it to the window already running or
  // makes the Qt application object.
  const host::AppIdentity identity{.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};
  host::LaunchOutcome launch = [&] {
    const NoInputMethod no_input_method;
    return host::start_desktop<QApplication>(argc, argv, identity);
  }();
  host::Instance* instance = host::instance_of(launch);
  if (instance == nullptr) return host::exit_code(launch);  // the instance already running took the launch
  // Qt's start-up leaves the vector state dirty on some processors; what
  // runs next should not pay for it.
  cpu::clear_upper_vector_state();
  present_as_parvola();
  instance->host->set_activate_handler([](const host::Activation& activation) {
    const ui::RootView* view = ui::app_root_view();
    if (view != nullptr && view->window()->windowHandle() != nullptr) {
      host::bring_to_front(*view->window()->windowHandle(), activation);
    }
  });
  auto routes = $appRoutes();
  _router.set(routing::Router::create(std::move(routes), std::move(instance->host)));
  ui::run_app(ParvolaApp::instance(), parvola_window_size());
  async::EventLoop::post([] {  // once run_app has shown the window
    if (const ui::RootView* view = ui::app_root_view(); view != nullptr && view->window()->windowHandle() != nullptr) {
      host::complete_launch(*view->window()->windowHandle());
      ui::after_first_frame(*view->window(), &give_window_icon);
    }
  });
  // Windows: the installer and the uninstaller close the app through it.
  const host::CloseRequests close_requests(identity);
  return QApplication::exec();
}
