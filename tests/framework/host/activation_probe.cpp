// A running instance as the window-to-front tests meet it: a window titled
// "Parvola" that is brought to the front with whatever activation right a
// test hands it, one command a line on standard input:
//   activate <startup id> <activation token>    "-" stands for none
// Reports on standard output, one line each:
//   ready <pid>          the window was shown (and the launch completed)
//   activated            bring_to_front() returned
//   refused <line>       a command it does not know
// It ends when standard input closes or its window is closed. Linux only.
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <cstdio>
#include <string>

#include "framework/host/window_activation.h"

namespace {

void say(const QByteArray& line) {
  std::fputs(line.constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class ProbeWindow final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), QColor(0x67, 0x3A, 0xB7));
  }
};

QByteArray field(const QList<QByteArray>& fields, qsizetype at) {
  return at < fields.size() && fields[at] != "-" ? fields[at] : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("parvola"));
  ProbeWindow window;
  window.setTitle(QStringLiteral("Parvola"));
  window.resize(320, 200);
  window.show();
  parvola::host::complete_launch(window);
  say("ready " + QByteArray::number(QCoreApplication::applicationPid()));

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
    char buffer[512];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      QGuiApplication::quit();
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const QByteArray line = QByteArray::fromStdString(pending.substr(0, end));
      pending.erase(0, end + 1);
      const QList<QByteArray> fields = line.split(' ');
      if (fields.value(0) == "activate") {
        parvola::host::bring_to_front(window, {.startup_id = field(fields, 1), .activation_token = field(fields, 2)});
        say("activated");
      } else {
        say("refused " + line);
      }
    }
  });
  return QGuiApplication::exec();
}
