#include "framework/theme/color/color_scheme.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QStringList>

#include "fixtures.h"

namespace parvola::theme {
namespace {

using testing::hex;
using testing::load_fixture;
using testing::parse_argb;

// Every role of every fixture seed, light and dark, must equal the reference
// implementation's answer to the bit. All mismatches are listed, not just the first.
TEST(TonalSpotScheme, MatchesReferenceForEveryFixtureSeed) {
  const auto doc = load_fixture(QStringLiteral("tonal_spot_roles.json"));
  ASSERT_TRUE(doc);
  const QJsonObject seeds = doc->object();
  ASSERT_GE(seeds.size(), 300);

  QStringList mismatches;
  int compared = 0;
  for (auto it = seeds.begin(); it != seeds.end(); ++it) {
    const auto seed = parse_argb(it.key());
    ASSERT_TRUE(seed) << "bad seed in fixture: " << it.key().toStdString();
    const QJsonObject light = it.value().toObject();
    const QJsonObject dark = light.value(QStringLiteral("dark")).toObject();
    for (const auto& [name, expected_roles, is_dark] :
         {std::tuple{"light", light, false}, std::tuple{"dark", dark, true}}) {
      const ColorScheme actual = tonal_spot_scheme(*seed, is_dark);
      for (const ColorRole& role : color_roles) {
        const QString role_name = QString::fromLatin1(role.name.data(), qsizetype(role.name.size()));
        const auto expected = parse_argb(expected_roles.value(role_name).toString());
        ASSERT_TRUE(expected) << it.key().toStdString() << " " << name << ": no " << role.name;
        ++compared;
        if (actual.*role.member != *expected) {
          mismatches << QStringLiteral("%1 %2 %3: expected %4, got %5")
                            .arg(it.key(), QLatin1String(name), role_name, hex(*expected), hex(actual.*role.member));
        }
      }
    }
  }
  EXPECT_EQ(compared, seeds.size() * 2 * int(color_roles.size()));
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

}  // namespace
}  // namespace parvola::theme
