// Geometry at the display scales the app supports. CTest runs this file's
// tests again with QT_SCALE_FACTOR set to 1.25, 1.5 and 2.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <cmath>

#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/text.h"
#include "framework/ui/text_button.h"
#include "framework/ui/text_button_widget.h"
#include "framework/ui/theme_scope.h"
#include "framework/ui/top_bar.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

qreal expected_scale() {
  bool ok = false;
  const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
  return ok ? scale : 1.0;
}

ComponentPtr sample(const theme::Theme& theme) {
  return theme_scope(theme,
                     page_frame({.top_bar = top_bar("Parvola"),
                                 .body = center(column({text("Welcome to Parvola\nUse a direct link to join a space"),
                                                        text_button("Home", [] {}), progress_indicator()},
                                                       {.spacing = 24}))}));
}

TEST(Scale, SizesAreLogicalAtEveryScale) {
  const auto theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  testing::UiTester tester(sample(theme), QSize(800, 500));
  tester.pump();
  const qreal scale = expected_scale();
  EXPECT_DOUBLE_EQ(tester.window()->devicePixelRatioF(), scale);

  // Logical sizes come from the theme whatever the scale.
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  EXPECT_EQ(spinner->size(), QSize(48, 48));
  auto* button = qobject_cast<TextButtonWidget*>(tester.find_button("Home"));
  EXPECT_EQ(button->height(), static_cast<int>(theme.text_button.height + 2 * button->ring_margin()));
  EXPECT_EQ(tester.find_text("Parvola")->parentWidget()->height(), static_cast<int>(theme.top_bar.height));
  EXPECT_EQ(tester.find_text("Parvola")->font().pixelSize(), static_cast<int>(theme.text.titleLarge.size));

  // Painted in device pixels: the spinner's image is 48 logical px across.
  const QPixmap shot = spinner->grab();
  EXPECT_EQ(shot.width(), static_cast<int>(std::ceil(48 * scale)));
  EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), scale);
  const QImage image = shot.toImage();
  EXPECT_EQ(QColor(image.pixel(0, 0)), theme.page_background);

  // A picture a person can look at, one per scale, with the arc grown.
  ProgressIndicatorTestAccess::seek(*spinner, 600);
  QTest::mouseMove(tester.window(), QPoint(1, tester.window()->height() - 1));  // no hover left from other tests
  const QString path = QStringLiteral(PARVOLA_UI_SAMPLE_DIR "/ui-sample@%1x.png").arg(scale);
  EXPECT_TRUE(tester.save_png(path)) << path.toStdString();
}

}  // namespace
}  // namespace parvola::ui
