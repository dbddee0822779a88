// A stand-in for the application's entry point: starts the desktop host
// through the same start-up as the application and reports on standard output what the
// host gives it, one line each:
//   initial <route> serving|alone     this launch became an instance
//   forwarded <epoch-ns>               a running instance took the launch
//   pushed <route> <epoch-ns>          a later launch's location arrived
//   activated                          a later launch asked for the window
//   superseded                         another instance took the address; quitting
// HOST_PROBE_NAME names its instance (default "parvola"), so that tests running
// side by side each meet only their own probes.
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>

#include "framework/host/desktop_start.h"
#include "framework/host/window_activation.h"

namespace {

// Now, in nanoseconds since the epoch: comparable across processes.
qint64 epoch_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void say(const QString& line) {
  std::fputs(line.toUtf8().append('\n').constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using parvola::host::DesktopHost;
  const QString name = qEnvironmentVariable("HOST_PROBE_NAME", QStringLiteral("parvola"));
  const parvola::host::AppIdentity identity{.scheme = QStringLiteral("parvola"), .name = name};
  auto start = parvola::host::start_desktop<QGuiApplication>(argc, argv, identity);
  auto& host = start.host;
  if (!host) {  // as the application ends: the running instance took the launch, or refused its link
    if (start.exit_code == 0) say(QStringLiteral("forwarded %1").arg(epoch_ns()));
    return start.exit_code;
  }
  QWindow window;
  window.setTitle(QStringLiteral("Parvola"));
  window.resize(320, 200);
  window.show();
  host->set_superseded_handler([] {
    say(QStringLiteral("superseded"));
    QGuiApplication::quit();
  });
  host->set_activate_handler([&window](const parvola::host::Activation& activation) {
    parvola::host::bring_to_front(window, activation);
    say(QStringLiteral("activated"));
  });
  const auto subscription = host->pushed_routes().listen(
      [](const QString& route) { say(QStringLiteral("pushed %1 %2").arg(route).arg(epoch_ns())); });
  say(QStringLiteral("initial %1 %2").arg(host->initial_route(), host->is_serving() ? "serving" : "alone"));
  return QGuiApplication::exec();
}
