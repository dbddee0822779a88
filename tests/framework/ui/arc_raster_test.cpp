// The progress indicator's picture: drawn from one arc to the next by
// looking only near the arc's ends, it must always equal a picture drawn
// afresh, say exactly which pixels changed, and look like the arc Qt
// strokes.
#include "framework/ui/detail/arc_raster.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ui/progress_indicator_widget.h"

namespace parvola::ui::detail {
namespace {

constexpr QRgb kBackground = 0xFFFEF7FF;
constexpr QRgb kColor = 0xFF6750A4;

ArcRaster::Geometry geometry(double scale) { return {.side = 48, .diameter = 40, .stroke = 4, .scale = scale}; }

QImage afresh(double scale, double head, double tail) {
  ArcRaster raster;
  raster.configure(geometry(scale), kBackground, kColor);
  (void)raster.draw(head, tail);
  return raster.image();
}

// The same arc stroked by Qt, antialiased with round caps.
QImage stroked_by_qt(double scale, double head, double tail) {
  const int side = static_cast<int>(std::ceil(48 * scale - 1e-9));
  QImage image(side, side, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(kBackground);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgb(kColor), 4);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const double d = 40 - 4;
  painter.drawArc(QRectF((48 - d) / 2, (48 - d) / 2, d, d), static_cast<int>(std::lround((90.0 - tail) * 16)),
                  static_cast<int>(std::lround(-(head - tail) * 16)));
  return image;
}

int channel_difference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ArcRasterAtScale : public ::testing::TestWithParam<double> {};

// A whole run of the motion at 60 frames a second, then frames far apart
// (an indicator that waited), then a jump back: every step leaves the same
// picture as drawing afresh, and the changes it reports hold every pixel
// that differs from the frame before, tightly.
TEST_P(ArcRasterAtScale, EveryStepEqualsAFreshPictureAndReportsExactlyWhatChanged) {
  const double scale = GetParam();
  ArcRaster raster;
  raster.configure(geometry(scale), kBackground, kColor);
  std::vector<qint64> times;
  for (qint64 t = 0; t <= 2 * ProgressIndicatorWidget::kCycleMs; t += 17) times.push_back(t);
  for (qint64 t : {12000, 12001, 20000, 3, 700, 699}) times.push_back(t);

  QImage before;
  std::size_t partial = 0;
  for (const qint64 t : times) {
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    const auto changes = raster.draw(arc.head, arc.tail);
    const QImage& now = raster.image();
    ASSERT_EQ(now, afresh(scale, arc.head, arc.tail)) << "at " << t << " ms";
    if (before.isNull()) {
      ASSERT_EQ(changes.count, 1u);
      EXPECT_EQ(changes.rects[0], now.rect());
    } else {
      QRect differing;
      for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x) {
          if (now.pixel(x, y) == before.pixel(x, y)) continue;
          differing = differing.united(QRect(x, y, 1, 1));
          const bool reported =
              std::any_of(changes.begin(), changes.end(), [&](const QRect& r) { return r.contains(x, y); });
          ASSERT_TRUE(reported) << "pixel " << x << "," << y << " changed unreported at " << t << " ms";
        }
      }
      // Tight: the reported rectangles lie within what changed.
      for (const QRect& rect : changes) EXPECT_TRUE(differing.contains(rect)) << "at " << t << " ms";
      if (changes.bounds().width() * changes.bounds().height() < now.width() * now.height() / 2) ++partial;
    }
    before = now.copy();
  }
  // At the display's rate a frame changes a small part of the square.
  EXPECT_GT(partial, times.size() * 9 / 10);
}

// Seen next to Qt's stroke of the same arc: the same pixels, antialiased
// alike (a pixel may differ by a few levels where the edge crosses it).
TEST_P(ArcRasterAtScale, LooksLikeTheArcQtStrokes) {
  const double scale = GetParam();
  for (qint64 t = 0; t < ProgressIndicatorWidget::kCycleMs; t += 300) {
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    const QImage ours = afresh(scale, arc.head, arc.tail);
    const QImage qt = stroked_by_qt(scale, arc.head, arc.tail);
    ASSERT_EQ(ours.size(), qt.size());
    long total = 0;
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y) {
      for (int x = 0; x < ours.width(); ++x) {
        const int d = channel_difference(ours.pixel(x, y), qt.pixel(x, y));
        total += d;
        worst = std::max(worst, d);
      }
    }
    const double mean = static_cast<double>(total) / (ours.width() * ours.height());
    EXPECT_LT(mean, 1.5) << "at " << t << " ms";
    EXPECT_LT(worst, 80) << "at " << t << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ArcRasterAtScale, ::testing::Values(1.0, 1.25, 1.5, 2.0));

TEST(ArcRaster, NewColoursOrGeometryRedrawTheWholeSquare) {
  ArcRaster raster;
  raster.configure(geometry(1), kBackground, kColor);
  (void)raster.draw(100, 10);
  EXPECT_FALSE(raster.stale());
  EXPECT_TRUE(raster.draw(100, 10).empty());  // nothing moved

  raster.configure(geometry(1), kBackground, 0xFFFF0000);
  EXPECT_TRUE(raster.stale());
  auto changes = raster.draw(100, 10);
  ASSERT_EQ(changes.count, 1u);
  EXPECT_EQ(changes.rects[0], raster.image().rect());
  EXPECT_EQ(raster.image(), [] {
    ArcRaster fresh;
    fresh.configure(geometry(1), kBackground, 0xFFFF0000);
    (void)fresh.draw(100, 10);
    return fresh.image();
  }());

  raster.configure(geometry(2), kBackground, 0xFFFF0000);
  changes = raster.draw(100, 10);
  EXPECT_EQ(raster.image().size(), QSize(96, 96));
  EXPECT_EQ(raster.image().devicePixelRatio(), 2.0);
  ASSERT_EQ(changes.count, 1u);
  EXPECT_EQ(changes.rects[0], QRect(0, 0, 96, 96));
}

// A step of the motion looks at the ring's pixels near the two ends only.
TEST(ArcRaster, AStepLooksAtAFewPixelsOfTheRing) {
  ArcRaster raster;
  raster.configure(geometry(1), kBackground, kColor);
  const auto first = ProgressIndicatorWidget::arc_at(1000);
  (void)raster.draw(first.head, first.tail);
  EXPECT_EQ(raster.last_visited(), raster.ring_pixels());
  const auto next = ProgressIndicatorWidget::arc_at(1017);
  (void)raster.draw(next.head, next.tail);
  EXPECT_LT(raster.last_visited(), raster.ring_pixels() / 3);
}

}  // namespace
}  // namespace parvola::ui::detail
