#include "framework/theme/color/color_scheme.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QStringList>

#include "fixtures.h"
#include "testing/dirty_vector_state.h"

namespace parvola::theme {
namespace {

using testing::hex;
using testing::load_fixture;
using testing::parse_argb;

// Compares every role of `expected` (a fixture object with the light roles at
// the top level and the dark ones under "dark") with our scheme; appends one
// line per mismatch to `mismatches`. Returns the number of roles compared.
int compare_schemes(std::uint32_t seed, double contrast_level, const QJsonObject& expected, QStringList& mismatches) {
  int compared = 0;
  const QJsonObject dark = expected.value(QStringLiteral("dark")).toObject();
  for (const auto& [name, expected_roles, is_dark] :
       {std::tuple{"light", expected, false}, std::tuple{"dark", dark, true}}) {
    const ColorScheme actual = tonal_spot_scheme(seed, is_dark, contrast_level);
    for (const ColorRole& role : color_roles) {
      const QString role_name = QString::fromLatin1(role.name.data(), qsizetype(role.name.size()));
      const auto want = parse_argb(expected_roles.value(role_name).toString());
      const QString where =
          QStringLiteral("%1 %2 contrast %3 %4").arg(hex(seed), QLatin1String(name)).arg(contrast_level).arg(role_name);
      if (!want) {
        mismatches << where + QStringLiteral(": missing from the fixture");
        continue;
      }
      ++compared;
      if (actual.*role.member != *want)
        mismatches << where + QStringLiteral(": expected %1, got %2").arg(hex(*want), hex(actual.*role.member));
    }
  }
  return compared;
}

// Every role of every fixture seed, light and dark, must equal the reference
// implementation's answer to the bit. All mismatches are listed, not just the first.
TEST(TonalSpotScheme, MatchesReferenceForEveryFixtureSeed) {
  const auto doc = load_fixture(QStringLiteral("tonal_spot_roles.json"));
  ASSERT_TRUE(doc);
  const QJsonObject seeds = doc->object();
  ASSERT_GE(seeds.size(), 300);
  ASSERT_TRUE(seeds.contains(QStringLiteral("0xFF673AB7")));

  QStringList mismatches;
  int compared = 0;
  for (auto it = seeds.begin(); it != seeds.end(); ++it) {
    const auto seed = parse_argb(it.key());
    ASSERT_TRUE(seed) << "bad seed in fixture: " << it.key().toStdString();
    compared += compare_schemes(*seed, 0.0, it.value().toObject(), mismatches);
  }
  EXPECT_EQ(compared, seeds.size() * 2 * int(color_roles.size()));
  EXPECT_TRUE(mismatches.isEmpty()) << mismatches.size() << " mismatches:\n"
                                    << mismatches.join(QLatin1Char('\n')).toStdString();
}

// The same at reduced, medium and high contrast, and between the anchor levels.
TEST(TonalSpotScheme, MatchesReferenceAtOtherContrastLevels) {
  const auto doc = load_fixture(QStringLiteral("tonal_spot_contrast.json"));
  ASSERT_TRUE(doc);
  const QJsonObject seeds = doc->object();
  ASSERT_GE(seeds.size(), 40);

  QStringList mismatches;
  int compared = 0;
  int levels = 0;
  for (auto it = seeds.begin(); it != seeds.end(); ++it) {
    const auto seed = parse_argb(it.key());
    ASSERT_TRUE(seed) << "bad seed in fixture: " << it.key().toStdString();
    const QJsonObject by_level = it.value().toObject();
    for (auto level = by_level.begin(); level != by_level.end(); ++level) {
      bool ok = false;
      const double contrast_level = level.key().toDouble(&ok);
      ASSERT_TRUE(ok) << level.key().toStdString();
      ++levels;
      compared += compare_schemes(*seed, contrast_level, level.value().toObject(), mismatches);
    }
  }
  EXPECT_EQ(compared, levels * 2 * int(color_roles.size()));
  EXPECT_TRUE(mismatches.isEmpty()) << mismatches.size() << " mismatches:\n"
                                    << mismatches.join(QLatin1Char('\n')).toStdString();
}

// The application's own seed, written out, so that a broken fixture cannot
// hide a wrong answer for the colours actually shown.
TEST(TonalSpotScheme, DeepPurpleSeedLight) {
  const ColorScheme s = tonal_spot_scheme(0xFF673AB7, false);
  EXPECT_EQ(hex(s.primary), hex(0xFF68548E));
  EXPECT_EQ(hex(s.onPrimary), hex(0xFFFFFFFF));
  EXPECT_EQ(hex(s.primaryContainer), hex(0xFFEBDDFF));
  EXPECT_EQ(hex(s.onPrimaryContainer), hex(0xFF4F3D74));
  EXPECT_EQ(hex(s.secondary), hex(0xFF635B70));
  EXPECT_EQ(hex(s.tertiary), hex(0xFF7E525D));
  EXPECT_EQ(hex(s.error), hex(0xFFBA1A1A));
  EXPECT_EQ(hex(s.surface), hex(0xFFFEF7FF));
  EXPECT_EQ(hex(s.onSurface), hex(0xFF1D1B20));
  EXPECT_EQ(hex(s.surfaceContainer), hex(0xFFF2ECF4));
  EXPECT_EQ(hex(s.outline), hex(0xFF7A757F));
  EXPECT_EQ(hex(s.onTertiaryFixed), hex(0xFF31101B));
}

TEST(TonalSpotScheme, SameSeedGivesEqualSchemes) {
  EXPECT_EQ(tonal_spot_scheme(0xFF673AB7, false), tonal_spot_scheme(0xFF673AB7, false));
  EXPECT_NE(tonal_spot_scheme(0xFF673AB7, false), tonal_spot_scheme(0xFF673AB7, true));
}

// Qt's AVX code may have left the upper vector state dirty just before a
// scheme is asked for: the scheme is the same to the bit. (Theme::from_seed
// clears the state first, for speed; see the theme's tests.)
TEST(TonalSpotScheme, IsTheSameAfterQtLeftTheVectorStateDirty) {
  const ColorScheme expected = tonal_spot_scheme(0xFF673AB7, false);
  if (!parvola::testing::dirty_upper_vector_state()) GTEST_SKIP() << "this processor or compiler cannot show the state";
  EXPECT_EQ(tonal_spot_scheme(0xFF673AB7, false), expected);
}

}  // namespace
}  // namespace parvola::theme
