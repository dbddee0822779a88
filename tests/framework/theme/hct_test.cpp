#include "framework/theme/color/hct.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QStringList>

#include "fixtures.h"
#include "framework/theme/color/hct_solver.h"

namespace parvola::theme {
namespace {

using testing::hex;
using testing::load_fixture;
using testing::parse_argb;

// The solver against the reference over a grid of the whole space (both ends
// of every axis included) and random fractional inputs.
TEST(HctSolver, MatchesReferenceSolutions) {
  const auto doc = load_fixture(QStringLiteral("hct_solutions.json"));
  ASSERT_TRUE(doc);
  const QJsonArray rows = doc->array();
  ASSERT_GE(rows.size(), 5000);
  QStringList mismatches;
  for (const auto& value : rows) {
    const QJsonArray row = value.toArray();
    const double hue = row[0].toDouble();
    const double chroma = row[1].toDouble();
    const double tone = row[2].toDouble();
    const auto expected = parse_argb(row[3].toString());
    ASSERT_TRUE(expected);
    const std::uint32_t actual = HctSolver::solve_to_int(hue, chroma, tone);
    if (actual != *expected) {
      mismatches << QStringLiteral("H %1 C %2 T %3: expected %4, got %5")
                        .arg(hue, 0, 'g', 17)
                        .arg(chroma, 0, 'g', 17)
                        .arg(tone, 0, 'g', 17)
                        .arg(hex(*expected), hex(actual));
    }
  }
  EXPECT_TRUE(mismatches.isEmpty()) << mismatches.size() << " mismatches:\n"
                                    << mismatches.join(QLatin1Char('\n')).toStdString();
}

// CAM16 coordinates of well-known colours under the standard viewing conditions.
TEST(Hct, CoordinatesOfKnownColours) {
  struct Row {
    std::uint32_t argb;
    double hue, chroma, tone;
  };
  const Row rows[] = {
      {0xFFFF0000, 27.408, 113.358, 53.233}, {0xFF00FF00, 142.140, 108.410, 87.737},
      {0xFF0000FF, 282.788, 87.231, 32.302}, {0xFFFFFFFF, 209.492, 2.869, 100.0},
      {0xFF000000, 0.0, 0.0, 0.0},
  };
  for (const Row& row : rows) {
    const Hct hct = Hct::from_argb(row.argb);
    EXPECT_NEAR(hct.hue(), row.hue, 0.001) << hex(row.argb).toStdString();
    EXPECT_NEAR(hct.chroma(), row.chroma, 0.001) << hex(row.argb).toStdString();
    EXPECT_NEAR(hct.tone(), row.tone, 0.001) << hex(row.argb).toStdString();
    EXPECT_EQ(hct.to_argb(), row.argb);
  }
}

// A colour that sRGB can show exactly comes back from its own coordinates.
TEST(Hct, SolvingACoordinatesRoundTrip) {
  for (std::uint32_t argb : {0xFF673AB7u, 0xFF6750A4u, 0xFF4285F4u, 0xFF123456u, 0xFFABCDEFu}) {
    const Hct hct = Hct::from_argb(argb);
    EXPECT_EQ(hex(Hct::from(hct.hue(), hct.chroma(), hct.tone()).to_argb()), hex(argb));
  }
}

// Out-of-range and non-finite inputs give some opaque colour, never a crash
// or undefined behaviour (the sanitizer build checks the latter).
TEST(HctSolver, ToleratesOutOfRangeInputs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double hue : {-720.0, 1e9, inf, nan}) {
    for (double chroma : {-5.0, 1e6, inf, nan}) {
      for (double tone : {-10.0, 50.0, 150.0, inf, nan}) {
        EXPECT_EQ(HctSolver::solve_to_int(hue, chroma, tone) >> 24, 0xFFu);
      }
    }
  }
  EXPECT_EQ(HctSolver::solve_to_int(120, 50, 0), 0xFF000000u);
  EXPECT_EQ(HctSolver::solve_to_int(120, 50, 100), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace parvola::theme
