// The floor: the least a window of Parvola's kind costs in plain Qt Widgets,
// written as a careful Qt programmer would, to measure the application
// against (bench/window/first_frame.sh and idle_cpu.sh run the two side by
// side). A top-level widget titled "Parvola", 1280 x 720, with a 64 px top
// bar and its title, a centred text and an indeterminate circular progress
// indicator: an antialiased arc with round caps, 40 px across, 4 px wide,
// in a 48 px square it fills itself (opaque paint, so each step repaints
// only that square), moved by a QVariantAnimation on Qt's animation timer
// (16 ms) with the Material motion: four expand/collapse cycles in 5.4 s,
// each 250 degrees over a rotation of 1520 degrees, fast-out-slow-in.
// The animation stops while the indicator is hidden.
//
//   floor [--static] [--title TEXT]
//     --static      the arc is drawn once and never moves;
//     --title TEXT  the top bar's title in place of "Parvola" (the
//                   application's own, to compare with the same glyphs on
//                   screen: the space page's title is "Space: <uuid>").
//
// floor_network is the same program linked with Qt Network (which brings
// Kerberos, GSSAPI and libproxy with it), as the application was for its
// local socket on Linux until it served it on the system's own sockets:
// what loading that costs a start.
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstring>
#if defined(FLOOR_LOADS_NETWORK)
#include <QLocalSocket>
#endif

namespace {

const QColor kSurface(0xFE, 0xF7, 0xFF);
const QColor kSurfaceContainer(0xF3, 0xED, 0xF7);
const QColor kOnSurface(0x1D, 0x1B, 0x20);
const QColor kPrimary(0x67, 0x50, 0xA4);

class Spinner final : public QWidget {
 public:
  explicit Spinner(bool moving) : moving_(moving) {
    setFixedSize(48, 48);
    setAttribute(Qt::WA_OpaquePaintEvent);
    curve_.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    animation_.setStartValue(0);
    animation_.setEndValue(kRunMs);
    animation_.setDuration(kRunMs);
    animation_.setLoopCount(-1);
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

 protected:
  void showEvent(QShowEvent*) override {
    if (moving_) animation_.start();
  }
  void hideEvent(QHideEvent*) override { animation_.stop(); }

  void paintEvent(QPaintEvent*) override {
    const int t = animation_.currentTime() % kRunMs;
    double head = 1520.0 * t / kRunMs;
    double tail = head;
    for (std::size_t i = 0; i < kExpand.size(); ++i) {
      head += eased(t, kExpand[i]) * 250;
      tail += eased(t, kCollapse[i]) * 250;
    }
    tail -= 20;  // a short arc stays visible when collapsed
    QPainter painter(this);
    painter.fillRect(rect(), kSurface);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kPrimary, 4);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(QRectF(6, 6, 36, 36), static_cast<int>(std::lround((90 - tail) * 16)),
                    static_cast<int>(std::lround(-(head - tail) * 16)));
  }

 private:
  static constexpr int kRunMs = 5400;
  static constexpr std::array<int, 4> kExpand = {0, 1350, 2700, 4050};
  static constexpr std::array<int, 4> kCollapse = {667, 2017, 3367, 4717};

  double eased(int t, int delay) const {
    const double f = static_cast<double>(t - delay) / 667;
    return f <= 0 ? 0 : (f >= 1 ? 1 : curve_.valueForProgress(f));
  }

  bool moving_;
  QVariantAnimation animation_;
  QEasingCurve curve_{QEasingCurve::BezierSpline};
};

}  // namespace

int main(int argc, char** argv) {
  bool moving = true;
  QString title_text = QStringLiteral("Parvola");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--static") == 0) moving = false;
    if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) title_text = QString::fromLocal8Bit(argv[++i]);
  }
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
#if defined(FLOOR_LOADS_NETWORK)
  // Used, so that the linker keeps the library; never taken.
  if (argc < 0) QLocalSocket().connectToServer(QString::fromLocal8Bit(argv[0]));
#endif
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Window, kSurface);
  palette.setColor(QPalette::WindowText, kOnSurface);
  QApplication::setPalette(palette);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Parvola"));
  window.resize(1280, 720);
  auto* rows = new QVBoxLayout(&window);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  auto* bar = new QWidget;
  bar->setFixedHeight(64);
  bar->setAutoFillBackground(true);
  QPalette bar_palette = bar->palette();
  bar_palette.setColor(QPalette::Window, kSurfaceContainer);
  bar->setPalette(bar_palette);
  auto* bar_row = new QHBoxLayout(bar);
  bar_row->setContentsMargins(16, 0, 16, 0);
  auto* title = new QLabel(title_text);
  QFont title_font = title->font();
  title_font.setPixelSize(22);
  title->setFont(title_font);
  bar_row->addWidget(title);
  bar_row->addStretch();
  rows->addWidget(bar);

  auto* page = new QVBoxLayout;
  page->setContentsMargins(24, 24, 24, 24);
  page->setSpacing(24);
  page->addStretch();
  auto* text = new QLabel(QStringLiteral("Loading…"));
  text->setAlignment(Qt::AlignCenter);
  page->addWidget(text);
  page->addWidget(new Spinner(moving), 0, Qt::AlignHCenter);
  page->addStretch();
  rows->addLayout(page, 1);

  window.show();
  return QApplication::exec();
}
