#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "framework/host/instance_address.h"
#include "run_until.h"

namespace parvola::host::testing {

/// The probes' identity in a test whose launches share `runtime_dir`. On
/// Windows, where the runtime directory plays no part, a name of its own,
/// so that its pipe meets no other test's (nor a Parvola the user runs);
/// elsewhere the directory keeps tests apart and the name is the app's.
inline AppIdentity probe_identity([[maybe_unused]] const QString& runtime_dir) {
#ifdef Q_OS_WIN
  return {.scheme = QStringLiteral("parvola"),
          .name = QStringLiteral("probe-") + InstanceAddress::session_tag(runtime_dir.toUtf8())};
#else
  return {.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")};
#endif
}

/// Where the probes of `runtime_dir` listen when launched with
/// `environment`, as the host computes it in their process: the address
/// depends on the runtime directory and the display variables.
inline QString probe_server_name(const QString& runtime_dir, const QProcessEnvironment& environment) {
  const char* const names[] = {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"};
  QList<std::optional<QByteArray>> saved;
  for (const char* name : names) {
    saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    if (environment.contains(QString::fromLatin1(name))) {
      qputenv(name, environment.value(QString::fromLatin1(name)).toLocal8Bit());
    } else {
      qunsetenv(name);
    }
  }
  qputenv("XDG_RUNTIME_DIR", runtime_dir.toLocal8Bit());
  const AddressLookup lookup = InstanceAddress::for_current_user(probe_identity(runtime_dir));
  for (qsizetype i = 0; i < saved.size(); ++i) {
    if (saved[i]) {
      qputenv(names[i], *saved[i]);
    } else {
      qunsetenv(names[i]);
    }
  }
  const auto* found = std::get_if<FoundAddress>(&lookup);
  return found ? found->address.server_name : QString();
}

/// One launch of a program (the host probe unless told otherwise) on Qt's
/// offscreen platform (or `platform`), its output collected line by line.
/// An empty `runtime_dir` leaves XDG_RUNTIME_DIR as `environment` has it and
/// the probe's name "parvola"; any other names the probe after it.
class Launch {
 public:
  Launch(const QString& runtime_dir, const QStringList& arguments,
         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
         const QString& program = QStringLiteral(HOST_PROBE_PATH),
         const QString& platform = QStringLiteral("offscreen")) {
    if (!runtime_dir.isEmpty()) {
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
      environment.insert(QStringLiteral("HOST_PROBE_NAME"), probe_identity(runtime_dir).name);
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process_.setProcessEnvironment(environment);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      buffer_ += process_.readAllStandardOutput();
      for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        // Windows writes a text-mode "\r\n".
        lines_ << QString::fromUtf8(buffer_.first(end)).chopped(end > 0 && buffer_[end - 1] == '\r' ? 1 : 0);
        buffer_.remove(0, end + 1);
      }
    });
    process_.start(program, arguments);
  }
  ~Launch() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();  // stopped or not
      process_.waitForFinished();
    }
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Whether some line so far starts with `prefix`.
  [[nodiscard]] bool said(const QString& prefix) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) { return line.startsWith(prefix); });
  }
  [[nodiscard]] bool wait_for(const QString& prefix) {
    return run_until([&] { return said(prefix); });
  }
  [[nodiscard]] bool wait_for_exit() {
    return run_until([&] { return process_.state() == QProcess::NotRunning; });
  }
  [[nodiscard]] const QStringList& lines() const { return lines_; }
  // Whether the launch said only that a running instance took it.
  [[nodiscard]] bool forwarded() const {
    return lines_.size() == 1 && lines_.front().startsWith(QLatin1String("forwarded "));
  }
  // Whether the running instance took it, but shows a link clicked later.
  [[nodiscard]] bool outdated() const { return forwarded() && lines_.front().endsWith(QLatin1String(" outdated")); }
  [[nodiscard]] int exit_code() const { return process_.exitCode(); }
  [[nodiscard]] QProcess::ExitStatus exit_status() const { return process_.exitStatus(); }
  [[nodiscard]] QByteArray standard_error() { return process_.readAllStandardError(); }
  void kill() {
    process_.kill();
    EXPECT_TRUE(wait_for_exit());
  }
  [[nodiscard]] qint64 pid() const { return process_.processId(); }
  [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }
  // The route of an "initial" or "pushed" line.
  [[nodiscard]] QStringList shown() const {
    QStringList routes;
    for (const QString& line : lines_) {
      if (line.startsWith(QLatin1String("initial ")) || line.startsWith(QLatin1String("pushed "))) {
        routes << line.section(u' ', 1, 1);
      }
    }
    return routes;
  }

 private:
  QProcess process_;
  QByteArray buffer_;
  QStringList lines_;
};

}  // namespace parvola::host::testing
