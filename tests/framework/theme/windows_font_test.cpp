// Windows only: the theme's text as Windows' own font database resolves it.
// This program runs on the `windows` platform, not offscreen: offscreen reads
// font files from one folder of its own, the windows platform asks the
// system, as the application does.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "framework/theme/type_scale.h"

namespace parvola::theme {
namespace {

// The first of `families` that the system has.
QString first_installed(const QStringList& families) {
  for (const QString& family : families) {
    if (QFontDatabase::hasFamily(family)) return family;
  }
  return {};
}

// Whether `text` in `font` puts ink on a white image: real glyphs, drawn.
bool draws(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  for (const QChar c : text) {
    if (!metrics.inFontUcs4(c.unicode())) return false;
  }
  QImage image(400, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4, 40), text);
  painter.end();
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return ink > 50;
}

TEST(WindowsFont, TheThemeUsesSegoeUiOrASansSerifStandIn) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("windows"));
  const QFont font = TypeScale::material(platform_font_family()).titleLarge.font();
  const QString resolved = QFontInfo(font).family();
  if (QFontDatabase::hasFamily(QStringLiteral("Segoe UI"))) {
    EXPECT_EQ(resolved, QStringLiteral("Segoe UI"));
  } else {
    // Under Wine, or a Windows without it.
    EXPECT_EQ(resolved, first_installed(sans_serif_fallbacks())) << resolved.toStdString();
  }
  EXPECT_TRUE(draws(font, QStringLiteral("Space: 3f2a9c1e")));
}

// Each row: a style whose own family the system lacks resolves to the first
// installed sans-serif stand-in and draws, at every size and weight the
// pages use.
TEST(WindowsFont, AMissingFamilyFallsBackToTheFirstInstalledSansSerifFace) {
  const QString expected = first_installed(sans_serif_fallbacks());
  ASSERT_FALSE(expected.isEmpty()) << "none of the sans-serif stand-ins is installed";
  const TypeScale scale = TypeScale::material(QStringLiteral("No Such Face 7d1f"));
  for (const TextStyle* style : {&scale.titleLarge, &scale.bodyMedium, &scale.labelLarge, &scale.bodySmall}) {
    SCOPED_TRACE(style->size);
    const QFont font = style->font();
    EXPECT_EQ(QFontInfo(font).family(), expected);
    EXPECT_EQ(QFontInfo(font).pixelSize(), static_cast<int>(style->size));
    EXPECT_TRUE(draws(font, QStringLiteral("Use a direct link to join a space.")));
  }
}

// Text is as wide as the face and the type scale make it: Windows' default
// full hinting would round each glyph's advance to whole pixels, and a line of
// body text would come out wider than on other platforms.
TEST(WindowsFont, AdvancesKeepTheFacesWidthsAndTheScalesSpacing) {
  const QString line = QStringLiteral("RouteError: no routes for location: /nowhere");
  const TypeScale scale = TypeScale::material(platform_font_family());
  for (const TextStyle* style : {&scale.bodyMedium, &scale.labelLarge, &scale.titleLarge}) {
    SCOPED_TRACE(style->size);
    QFont unhinted = style->font();
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    EXPECT_DOUBLE_EQ(QFontMetricsF(style->font()).horizontalAdvance(line),
                     QFontMetricsF(unhinted).horizontalAdvance(line));
  }
}

}  // namespace
}  // namespace parvola::theme
