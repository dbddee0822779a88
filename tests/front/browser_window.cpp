// The "browser" of the window-to-front tests under Wayland: another
// application's window that the user works in when a link is clicked. A
// plain window titled "Browser" (app id "browser") that takes the focus
// when it shows; it runs until it is ended.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

namespace {

class BrowserWindow final : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(), size()), QColor(0xE8, 0xF0, 0xFE));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("browser"));
  BrowserWindow window;
  window.setTitle(QStringLiteral("Browser"));
  window.resize(640, 480);
  window.show();
  return QGuiApplication::exec();
}
