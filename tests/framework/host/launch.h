#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "run_until.h"

namespace parvola::host::testing {

/// One launch of a program (the host probe unless told otherwise) on Qt's
/// offscreen platform, its output collected line by line. An empty
/// `runtime_dir` leaves XDG_RUNTIME_DIR as `environment` has it.
class Launch {
 public:
  Launch(const QString& runtime_dir, const QStringList& arguments,
         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
         const QString& program = QStringLiteral(HOST_PROBE_PATH)) {
    if (!runtime_dir.isEmpty()) environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.setProcessEnvironment(environment);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      buffer_ += process_.readAllStandardOutput();
      for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        lines_ << QString::fromUtf8(buffer_.first(end));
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
