// A stand-in for the application's entry point: starts the desktop host
// through the same start-up as the application (start_desktop(), in its two
// steps) and reports on standard output what the host gives it, one line
// each:
//   launched <ns>                      when the launch started, by the clock that orders
//                                      links (only with HOST_PROBE_TIMES=1)
//   initial <route> serving|alone     this launch became an instance
//   forwarded <epoch-ns>               a running instance took the launch and shows its page
//   forwarded <epoch-ns> outdated      ...but shows a link clicked later, and keeps it
//   pushed <route> <epoch-ns>          a later launch's location arrived
//   activated [<startup id>|- <token>|-]  a later launch asked for the window (with its right, if any)
//   superseded                         another instance took the address; quitting
// HOST_PROBE_NAME names its instance (default "parvola"), so that tests running
// side by side each meet only their own probes.
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <memory>
#include <variant>

#include "framework/host/launch.h"
#include "framework/host/launch_request.h"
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
  namespace host = parvola::host;
  const QString name = qEnvironmentVariable("HOST_PROBE_NAME", QStringLiteral("parvola"));
  const host::AppIdentity identity{.scheme = QStringLiteral("parvola"), .name = name};
  const host::LaunchRequest request = host::LaunchRequest::of_process(argc, argv, identity);
  if (qEnvironmentVariable("HOST_PROBE_TIMES") == QLatin1String("1")) {
    say(QStringLiteral("launched %1").arg(request.launched_at));
  }
  // HOST_PROBE_PATIENCE_MS: a test about the race between launches, not
  // about a silent instance, gives them more than the default patience, so
  // that a slow machine (Wine under load) does not turn it into a take-over.
  host::LaunchOptions options;
  bool patience_set = false;
  const int patience = qEnvironmentVariableIntValue("HOST_PROBE_PATIENCE_MS", &patience_set);
  if (patience_set) options.patience = std::chrono::milliseconds(patience);

  host::LaunchOutcome launch = host::launch(request, identity, options, [argv] {
    static int qt_argc = 1;
    return std::make_unique<QGuiApplication>(qt_argc, argv);
  });
  if (const auto* delivered = std::get_if<host::Delivered>(&launch)) {
    const bool outdated = delivered->page == host::Delivered::Page::newer_link;
    say(QStringLiteral("forwarded %1%2").arg(epoch_ns()).arg(outdated ? " outdated" : ""));
  }
  host::Instance* instance = host::instance_of(launch);
  if (instance == nullptr) return host::exit_code(launch);  // as the application ends
  auto& desktop = *instance->host;
  QWindow window;
  window.setTitle(QStringLiteral("Parvola"));
  window.resize(320, 200);
  window.show();
  desktop.set_superseded_handler([] {
    say(QStringLiteral("superseded"));
    QGuiApplication::quit();
  });
  desktop.set_activate_handler([&window](const host::Activation& activation) {
    host::bring_to_front(window, activation);
    if (activation.empty()) {
      say(QStringLiteral("activated"));
    } else {
      const auto part = [](const QByteArray& bytes) {
        return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes);
      };
      say(QStringLiteral("activated %1 %2").arg(part(activation.startup_id), part(activation.activation_token)));
    }
  });
  const auto subscription = desktop.pushed_routes().listen(
      [](const QString& route) { say(QStringLiteral("pushed %1 %2").arg(route).arg(epoch_ns())); });
  const bool serving = std::holds_alternative<host::Claimed>(launch);
  say(QStringLiteral("initial %1 %2").arg(desktop.initial_route(), serving ? "serving" : "alone"));
  return QGuiApplication::exec();
}
