/*
 * Pins what a theme made from a seed colour contains and how a set of themes picks one to show.
 * Theme::from_seed computes a colour scheme, and the component colours and text styles are
 * compared with that scheme's roles and the theme's own type scale, while sizes and opacities are
 * compared with plain numbers. ThemeSet::select maps the platform's brightness and contrast to a
 * stored theme, falling back where one is absent. The last tests follow the text styles into
 * QFont.
 */
#include "framework/theme/theme.h"

#include <gtest/gtest.h>

#include <optional>

#include "framework/cpu/vector_state.h"
#include "framework/theme/theme_set.h"
#include "testing/dirty_vector_state.h"

namespace parvola::theme {
namespace {

constexpr std::uint32_t seed = 0xFF673AB7;

TEST(Theme, ComputedTwiceFromTheSameSeedIsEqual) {
  const Theme first = Theme::from_seed(seed, Brightness::light);
  const Theme second = Theme::from_seed(seed, Brightness::light);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.palette(), second.palette());
  // The other brightness and the other seed guard the checks above: an equality that held for any
  // two themes would pass those and fail here.
  EXPECT_NE(first, Theme::from_seed(seed, Brightness::dark));
  EXPECT_NE(first, Theme::from_seed(0xFF6750A4, Brightness::light));
}

// Qt's AVX code may have left the upper vector state dirty just before a
// theme is made: its scheme is computed with the state cleared, and is the
// same to the bit.
TEST(Theme, ItsSchemeIsComputedCleanAfterQtLeftTheVectorStateDirty) {
  const Theme expected = Theme::from_seed(seed, Brightness::light);
  // The expected theme is made before this, so that nothing runs between dirtying the state and
  // making the theme under test. Other code there could clear the state and hide the effect.
  if (!parvola::testing::dirty_upper_vector_state()) GTEST_SKIP() << "this processor or compiler cannot show the state";
  const Theme actual = Theme::from_seed(seed, Brightness::light);
  // Read at once, before the comparison below runs code that could change the state.
  const std::optional<bool> in_use_after = cpu::upper_vector_state_in_use();
  EXPECT_EQ(actual, expected);

  // The control: the scheme's maths alone, which clears nothing. Some
  // processors report the state clean again once the maths library has
  // overwritten the registers; there the state after the theme cannot tell.
  parvola::testing::dirty_upper_vector_state();
  (void)tonal_spot_scheme(seed, false);
  // An optional equals false only when it holds a value and that value is false, so an unknown
  // state does not count as cleared.
  if (cpu::upper_vector_state_in_use() == false) GTEST_SKIP() << "the maths library already clears the state here";
  // Reached only when the maths alone did not leave the state reported clean, so a clean state
  // after from_seed comes from making the theme.
  EXPECT_EQ(in_use_after, false);
}

// Equality is member-wise: a change anywhere, down to one text style, shows.
TEST(Theme, EqualityNoticesAChangeInAnyPart) {
  const Theme base = Theme::from_seed(seed, Brightness::light);
  // Works on a fresh copy for each change, so every check differs from the base in one member and
  // a failure points at the member that equality missed.
  auto changed = [&base](auto change) {
    Theme t = base;
    change(t);
    return t;
  };
  EXPECT_NE(base, changed([](Theme& t) { t.colors.scrim = 0xFF000001; }));
  // The new values must differ from the computed ones for the checks to mean anything: here 0.6
  // against 0.5, below 56 against 64 for the bar's height and 0.12 against 0.10 for the pressed
  // opacity.
  EXPECT_NE(base, changed([](Theme& t) { t.text.labelSmall.letter_spacing = 0.6; }));
  EXPECT_NE(base, changed([](Theme& t) { t.top_bar.height = 56; }));
  EXPECT_NE(base, changed([](Theme& t) { t.text_button.pressed_opacity = 0.12; }));
  EXPECT_NE(base, changed([](Theme& t) { t.progress_indicator.stroke_width = 3; }));
  EXPECT_NE(base, changed([](Theme& t) { t.menu.row_height = 32; }));
  EXPECT_NE(base, changed([](Theme& t) { t.tooltip.max_width = 320; }));
  EXPECT_NE(base, changed([](Theme& t) { t.scroll_bar.thumb = Qt::red; }));
  EXPECT_NE(base, changed([](Theme& t) { t.selection_background = Qt::red; }));
}

// The one light theme applies whatever the platform's brightness or contrast.
TEST(ThemeSet, OnlyALightThemeIsShownForEveryPlatformAppearance) {
  const ThemeSet themes{.light = Theme::from_seed(seed, Brightness::light)};
  for (Brightness brightness : {Brightness::light, Brightness::dark}) {
    for (bool high_contrast : {false, true}) {
      const Theme& shown = themes.select({.brightness = brightness, .high_contrast = high_contrast});
      // Comparing addresses shows that select returns a reference to the stored theme and not to
      // an equal copy, so the set must outlive what it returns.
      EXPECT_EQ(&shown, &themes.light);
      EXPECT_EQ(shown.brightness, Brightness::light);
    }
  }
}

TEST(ThemeSet, GivenThemesAreSelectedAndMissingOnesFallBack) {
  const Theme light = Theme::from_seed(seed, Brightness::light);
  const Theme dark = Theme::from_seed(seed, Brightness::dark);
  // from_seed is given no contrast here, so the high-contrast themes start from a scheme made with
  // 1.0 as its third argument. They borrow the light theme's text.
  const Theme hc_light = Theme::from_scheme(tonal_spot_scheme(seed, false, 1.0), Brightness::light, light.text);
  const Theme hc_dark = Theme::from_scheme(tonal_spot_scheme(seed, true, 1.0), Brightness::dark, light.text);
  const ThemeSet all{.light = light, .dark = dark, .high_contrast_light = hc_light, .high_contrast_dark = hc_dark};
  // The braces hold brightness first, then high contrast. With all four themes given, each
  // combination has its own.
  EXPECT_EQ(all.select({Brightness::light, false}), light);
  EXPECT_EQ(all.select({Brightness::dark, false}), dark);
  EXPECT_EQ(all.select({Brightness::light, true}), hc_light);
  EXPECT_EQ(all.select({Brightness::dark, true}), hc_dark);

  const ThemeSet no_high_contrast{.light = light, .dark = dark};
  // Contrast is given up before brightness: dark with high contrast falls back to the dark theme,
  // not to the light one.
  EXPECT_EQ(no_high_contrast.select({Brightness::dark, true}), dark);
  EXPECT_EQ(no_high_contrast.select({Brightness::light, true}), light);

  // Copied from the full set, so a dark theme is there to be chosen and the light result comes
  // from the mode, not from a fallback.
  ThemeSet forced_light = all;
  forced_light.mode = ThemeMode::light;
  EXPECT_EQ(forced_light.select({Brightness::dark, false}), light);
  ThemeSet forced_dark = all;
  forced_dark.mode = ThemeMode::dark;
  EXPECT_EQ(forced_dark.select({Brightness::light, false}), dark);
}

TEST(Theme, ComponentsTakeTheirSchemeRoles) {
  const Theme t = Theme::from_seed(seed, Brightness::light);
  const ColorScheme& c = t.colors;
  EXPECT_EQ(c, tonal_spot_scheme(seed, false));
  // Roles are packed ARGB numbers. fromRgba keeps the alpha byte, which QColor's constructor from
  // a QRgb would ignore.
  auto rgba = [](std::uint32_t argb) { return QColor::fromRgba(argb); };

  EXPECT_EQ(t.page_background, rgba(c.surface));
  EXPECT_EQ(t.on_page, rgba(c.onSurface));
  EXPECT_EQ(t.body_text, t.text.bodyMedium);

  EXPECT_EQ(t.top_bar.height, 64);
  EXPECT_EQ(t.top_bar.background, rgba(c.surface));
  EXPECT_EQ(t.top_bar.scrolled_background, rgba(c.surfaceContainer));
  EXPECT_EQ(t.top_bar.title_color, rgba(c.onSurface));
  EXPECT_EQ(t.top_bar.title, t.text.titleLarge);
  EXPECT_EQ(t.top_bar.elevation, 0);

  EXPECT_EQ(t.text_button.label, rgba(c.primary));
  EXPECT_EQ(t.text_button.label_style, t.text.labelLarge);
  EXPECT_EQ(t.text_button.state_layer, rgba(c.primary));
  EXPECT_EQ(t.text_button.corner_radius * 2, t.text_button.height);  // fully rounded
  EXPECT_DOUBLE_EQ(t.text_button.hover_opacity, 0.08);
  EXPECT_DOUBLE_EQ(t.text_button.focus_opacity, 0.10);
  EXPECT_DOUBLE_EQ(t.text_button.pressed_opacity, 0.10);
  // rgb() leaves out the alpha, so the translucent label can be compared with its opaque role; the
  // alpha is checked on its own.
  EXPECT_EQ(t.text_button.label_disabled.rgb(), rgba(c.onSurface).rgb());
  // The tolerance leaves room for alpha kept in 8 bits: 0.38 becomes 97/255, about 0.3804.
  EXPECT_NEAR(t.text_button.label_disabled.alphaF(), 0.38, 0.005);
  EXPECT_EQ(t.text_button.focus_indicator, rgba(c.secondary));
  EXPECT_GT(t.text_button.focus_indicator_width, 0);

  EXPECT_EQ(t.progress_indicator.color, rgba(c.primary));
  EXPECT_EQ(t.progress_indicator.stroke_width, 4);
  EXPECT_EQ(t.progress_indicator.size, 48);

  // The menu: surface container, extra-small corners, level 2, 48 px rows
  // in label large.
  EXPECT_EQ(t.menu.container, rgba(c.surfaceContainer));
  EXPECT_EQ(t.menu.corner_radius, 4);
  // Level 2 of Material's elevation scale is 3 px high.
  EXPECT_EQ(t.menu.elevation, 3);
  EXPECT_EQ(t.menu.shadow, rgba(c.shadow));
  EXPECT_EQ(t.menu.row_height, 48);
  EXPECT_EQ(t.menu.vertical_padding, 8);
  EXPECT_EQ(t.menu.horizontal_padding, 12);
  EXPECT_EQ(t.menu.min_width, 112);
  EXPECT_EQ(t.menu.label_style, t.text.labelLarge);
  EXPECT_EQ(t.menu.label, rgba(c.onSurface));
  EXPECT_EQ(t.menu.label_disabled.rgb(), rgba(c.onSurface).rgb());
  EXPECT_NEAR(t.menu.label_disabled.alphaF(), 0.38, 0.005);
  EXPECT_EQ(t.menu.trailing, rgba(c.onSurfaceVariant));
  EXPECT_EQ(t.menu.state_layer, rgba(c.onSurface));
  EXPECT_DOUBLE_EQ(t.menu.hover_opacity, 0.08);
  EXPECT_DOUBLE_EQ(t.menu.pressed_opacity, 0.10);
  EXPECT_EQ(t.menu.divider, rgba(c.outlineVariant));
  EXPECT_EQ(t.menu.outline, rgba(c.outlineVariant));

  // The plain tooltip: inverse surface, body small, extra-small corners,
  // 200 px at most.
  EXPECT_EQ(t.tooltip.container, rgba(c.inverseSurface));
  EXPECT_EQ(t.tooltip.label, rgba(c.inverseOnSurface));
  EXPECT_EQ(t.tooltip.label_style, t.text.bodySmall);
  EXPECT_EQ(t.tooltip.corner_radius, 4);
  EXPECT_EQ(t.tooltip.max_width, 200);
  EXPECT_EQ(t.tooltip.min_height, 24);
  EXPECT_EQ(t.tooltip.horizontal_padding, 8);
  EXPECT_EQ(t.tooltip.vertical_padding, 4);

  EXPECT_EQ(t.scroll_bar.thumb, rgba(c.outline));
  EXPECT_EQ(t.scroll_bar.thumb_hover, rgba(c.onSurfaceVariant));
  EXPECT_EQ(t.scroll_bar.thumb_pressed, rgba(c.onSurface));
  // Only the order of the widths is fixed: the thumb grows under the pointer but still fits within
  // the bar.
  EXPECT_LT(t.scroll_bar.thumb_width, t.scroll_bar.thumb_hover_width);
  EXPECT_LE(t.scroll_bar.thumb_hover_width, t.scroll_bar.thickness);

  // The selection is see-through, so colour and alpha are checked apart here too; 0.40 is 102/255.
  EXPECT_EQ(t.selection_background.rgb(), rgba(c.primary).rgb());
  EXPECT_NEAR(t.selection_background.alphaF(), 0.40, 0.005);
  EXPECT_EQ(t.selection_foreground, rgba(c.onSurface));
  EXPECT_EQ(t.cursor, rgba(c.primary));
}

TEST(Theme, PaletteFollowsTheScheme) {
  const Theme t = Theme::from_seed(seed, Brightness::light);
  const QPalette p = t.palette();
  EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), t.page_background);
  EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), t.on_page);
  EXPECT_EQ(p.color(QPalette::Active, QPalette::ButtonText), t.text_button.label);
  // Disabled text is the on-surface colour at 38 % over the surface, opaque.
  const QColor disabled = p.color(QPalette::Disabled, QPalette::Text);
  EXPECT_EQ(disabled.alpha(), 255);
  // Alpha at 255 means the mixing is already done in the colour. A mix at 100 % would equal the
  // text colour and one at 0 % the surface, so it must differ from both.
  EXPECT_NE(disabled, t.on_page);
  EXPECT_NE(disabled, t.page_background);
}

// The Material 3 type scale, row by row: size, weight, line height, tracking.
TEST(TypeScale, MaterialValues) {
  // The rows below hold references into this scale, so it has to be a named object that lives as
  // long as they do.
  const TypeScale s = TypeScale::material(QStringLiteral("Roboto"));
  struct Row {
    const TextStyle& style;
    qreal size;
    int weight;
    qreal line_height;
    qreal tracking;
  };
  const Row rows[] = {
      {s.displayLarge, 57, 400, 64, -0.25}, {s.displayMedium, 45, 400, 52, 0},  {s.displaySmall, 36, 400, 44, 0},
      {s.headlineLarge, 32, 400, 40, 0},    {s.headlineMedium, 28, 400, 36, 0}, {s.headlineSmall, 24, 400, 32, 0},
      {s.titleLarge, 22, 400, 28, 0},       {s.titleMedium, 16, 500, 24, 0.15}, {s.titleSmall, 14, 500, 20, 0.1},
      {s.bodyLarge, 16, 400, 24, 0.5},      {s.bodyMedium, 14, 400, 20, 0.25},  {s.bodySmall, 12, 400, 16, 0.4},
      {s.labelLarge, 14, 500, 20, 0.1},     {s.labelMedium, 12, 500, 16, 0.5},  {s.labelSmall, 11, 500, 16, 0.5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.style.family, QStringLiteral("Roboto"));
    EXPECT_EQ(row.style.size, row.size);
    EXPECT_EQ(row.style.weight, row.weight);
    EXPECT_EQ(row.style.line_height, row.line_height);
    // Compared exactly, so the style keeps the tracking as written; rounding comes in only when a
    // QFont is made from it.
    EXPECT_EQ(row.style.letter_spacing, row.tracking);
  }
}

TEST(TextStyle, FontCarriesSizeWeightAndSpacingInLogicalPixels) {
  // Label large has weight 500 and spacing 0.1, so a font() that dropped either would show, which
  // a style at 400 and 0 would not reveal.
  const TextStyle style = TypeScale::material(platform_font_family()).labelLarge;
  const QFont font = style.font();
  EXPECT_EQ(font.family(), platform_font_family());
  // Where the family is missing: the fallbacks, then the system's sans-serif face.
  EXPECT_EQ(font.families(), QStringList{platform_font_family()} + sans_serif_fallbacks());
  EXPECT_EQ(font.styleHint(), QFont::SansSerif);
  // Vertical hinting leaves horizontal advances unrounded, so fractions of a pixel in the spacing
  // are not lost to it.
  EXPECT_EQ(font.hintingPreference(), QFont::PreferVerticalHinting);
  // pixelSize() would be -1 if the size had been set in points.
  EXPECT_EQ(font.pixelSize(), 14);
  EXPECT_EQ(font.weight(), QFont::Medium);
  EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
  // For example, 0.1 px is 6.4 steps; kept as 6 steps it reads back as 0.09375, within one step of
  // the style's value.
  EXPECT_NEAR(font.letterSpacing(), 0.1, 1.0 / 64);  // QFont keeps spacing in 1/64 px
}

TEST(TextStyle, PlatformFontIsRobotoOffWindows) {
#if defined(Q_OS_WIN)
  // The platform is chosen when the test is compiled, so a build checks only its own family.
  EXPECT_EQ(platform_font_family(), QStringLiteral("Segoe UI"));
#else
  EXPECT_EQ(platform_font_family(), QStringLiteral("Roboto"));
#endif
}

}  // namespace
}  // namespace parvola::theme
