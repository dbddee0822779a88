/*
 * Defines the colour roles of a theme as constant data: a palette, a starting tone and, where a
 * role must stand out, what it is drawn on and how much contrast it needs. The small functions and
 * templates at the top supply the function pointers the roles hold, so nothing is computed until a
 * scheme is passed in. Background links form chains, such as onPrimary to primary to surfaceDim,
 * which end at a surface with no background of its own. Roles may name roles defined further down,
 * even in cycles, because only addresses are taken and constinit guarantees initialisation at
 * compile time.
 */
#include "framework/theme/color/material_dynamic_colors.h"

namespace parvola::theme::material_dynamic_colors {

namespace {

using Scheme = DynamicScheme;

// The palette functions return a reference into the scheme, not a copy, so the result is valid
// only as long as the scheme passed in.
const TonalPalette& primary_palette(const Scheme& s) { return s.primary_palette; }
const TonalPalette& secondary_palette(const Scheme& s) { return s.secondary_palette; }
const TonalPalette& tertiary_palette(const Scheme& s) { return s.tertiary_palette; }
const TonalPalette& neutral_palette(const Scheme& s) { return s.neutral_palette; }
const TonalPalette& neutral_variant_palette(const Scheme& s) { return s.neutral_variant_palette; }
const TonalPalette& error_palette(const Scheme& s) { return s.error_palette; }

// One tone in light schemes and another in dark ones.
template <int Light, int Dark>
double light_dark(const Scheme& s) {
  // The tones are whole numbers because they are int template arguments; the return converts them
  // to double.
  return s.is_dark ? Dark : Light;
}

// The scheme is ignored, but the parameter must stay for the function to fit a role's tone
// pointer.
template <int Tone>
double fixed(const Scheme&) {
  return Tone;
}

// The role is a template argument because a plain function pointer cannot carry captured state.
// Each background therefore gets a function of its own.
template <const DynamicColor& Color>
const DynamicColor* on(const Scheme&) {
  return &Color;
}

// The surface nearest in tone to the content drawn on surfaces: surface dim
// in light schemes, surface bright in dark ones. What meets its contrast
// curve against it meets it on every surface.
const DynamicColor* highest_surface(const Scheme& s) { return s.is_dark ? &surfaceBright : &surfaceDim; }

// Both partners must pass the same arguments in the same order, so that the pair reads alike
// whichever of them is being resolved. The polarity describes A as seen against B.
template <const DynamicColor& A, const DynamicColor& B, TonePolarity Polarity, StayTogether Together>
ToneDeltaPair pair(const Scheme&) {
  return ToneDeltaPair{&A, &B, 10.0, Polarity, Together};
}

// The entries are the ratios wanted at low, standard, medium and high contrast. The last two are
// equal, so accents ask for no more than 7 at the top.
constexpr ContrastCurve accent_curve{3, 4.5, 7, 7};
// The last entry, 21, is the largest ratio there is, that of white on black: (100 + 5) / (0 + 5).
constexpr ContrastCurve on_accent_curve{4.5, 7, 11, 21};
// Any two colours have a ratio of at least 1, so the first two entries demand nothing and a
// container may almost merge with the surface until contrast is raised.
constexpr ContrastCurve container_curve{1, 1, 3, 4.5};
constexpr ContrastCurve on_container_curve{3, 4.5, 7, 11};

}  // namespace

// Surfaces.

constinit const DynamicColor background{
    .name = "background",
    .palette = neutral_palette,
    .tone = light_dark<98, 6>,
    .is_background = true,
};

// Measured against background itself, not highest_surface. Tone 10 on 98 gives a ratio of about 16
// and 90 on 6 about 14, so the starting tones already meet the whole curve.
constinit const DynamicColor onBackground{
    .name = "on_background",
    .palette = neutral_palette,
    .tone = light_dark<10, 90>,
    .background = on<background>,
    .contrast_curve = ContrastCurve{3, 3, 4.5, 7},
};

// Same palette and tones as background, so the two give the same colour; change them together if
// they are to stay equal.
constinit const DynamicColor surface{
    .name = "surface",
    .palette = neutral_palette,
    .tone = light_dark<98, 6>,
    .is_background = true,
};

// Surfaces have no background to be adjusted against, so the contrast level acts through the tone
// function instead. In dark schemes this equals surface at 6; in light ones it darkens from 87 to
// 75 as contrast rises.
constinit const DynamicColor surfaceDim{
    .name = "surface_dim",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrast_level);
        },
    .is_background = true,
};

// The mirror of surfaceDim: equal to surface at 98 in light schemes, and rising from 24 to 34 with
// contrast in dark ones.
constinit const DynamicColor surfaceBright{
    .name = "surface_bright",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{24, 24, 29, 34}.get(s.contrast_level) : 98.0;
        },
    .is_background = true,
};

// The containers run from here away from the extreme: down from 100 in light schemes, up from 4 in
// dark ones. At high contrast the dark tone reaches 0, which is black.
constinit const DynamicColor surfaceContainerLowest{
    .name = "surface_container_lowest",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{4, 4, 2, 0}.get(s.contrast_level) : 100.0;
        },
    .is_background = true,
};

constinit const DynamicColor surfaceContainerLow{
    .name = "surface_container_low",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{10, 10, 11, 12}.get(s.contrast_level)
                           : ContrastCurve{96, 96, 96, 95}.get(s.contrast_level);
        },
    .is_background = true,
};

// Higher contrast widens the steps between containers. In light schemes the low, middle, high and
// highest ones go from 96, 94, 92, 90 at standard to 95, 90, 85, 80 at high contrast.
constinit const DynamicColor surfaceContainer{
    .name = "surface_container",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{12, 12, 16, 20}.get(s.contrast_level)
                           : ContrastCurve{94, 94, 92, 90}.get(s.contrast_level);
        },
    .is_background = true,
};

constinit const DynamicColor surfaceContainerHigh{
    .name = "surface_container_high",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{17, 17, 21, 25}.get(s.contrast_level)
                           : ContrastCurve{92, 92, 88, 85}.get(s.contrast_level);
        },
    .is_background = true,
};

// The container closest to highest_surface: 90 against 87 in light schemes and 22 against 24 in
// dark ones at standard contrast, 80 against 75 and 30 against 34 at high. It must not pass those
// tones, or content checked against highest_surface could fall short here.
constinit const DynamicColor surfaceContainerHighest{
    .name = "surface_container_highest",
    .palette = neutral_palette,
    .tone =
        [](const Scheme& s) {
          return s.is_dark ? ContrastCurve{22, 22, 26, 30}.get(s.contrast_level)
                           : ContrastCurve{90, 90, 84, 80}.get(s.contrast_level);
        },
    .is_background = true,
};

// At standard contrast tone 10 on 87 gives about 12, above the 7 asked for. At medium, 10 on 80
// gives about 10, below 11, so the starting tone alone is not enough there.
constinit const DynamicColor onSurface{
    .name = "on_surface",
    .palette = neutral_palette,
    .tone = light_dark<10, 90>,
    .background = highest_surface,
    .contrast_curve = on_accent_curve,
};

// Has neither a background nor a curve, so unlike the containers it keeps its tone at every
// contrast level.
constinit const DynamicColor surfaceVariant{
    .name = "surface_variant",
    .palette = neutral_variant_palette,
    .tone = light_dark<90, 30>,
    .is_background = true,
};

// Softer than onSurface: it starts nearer the surface tones and uses the lower curve. In light
// schemes 30 on 87 gives about 6.7, over the standard 4.5.
constinit const DynamicColor onSurfaceVariant{
    .name = "on_surface_variant",
    .palette = neutral_variant_palette,
    .tone = light_dark<30, 80>,
    .background = highest_surface,
    .contrast_curve = on_container_curve,
};

// Dark in light schemes and light in dark ones, so content on it needs tones chosen the opposite
// way from onSurface.
constinit const DynamicColor inverseSurface{
    .name = "inverse_surface",
    .palette = neutral_palette,
    .tone = light_dark<20, 90>,
    .is_background = true,
};

constinit const DynamicColor inverseOnSurface{
    .name = "inverse_on_surface",
    .palette = neutral_palette,
    .tone = light_dark<95, 20>,
    .background = on<inverseSurface>,
    .contrast_curve = on_accent_curve,
};

// Tone 50 on 87 gives a ratio of about 3.2 and 60 on 24 about 3.6, both just over the standard 3.
// Moving either tone closer to the surface leaves the result to the contrast adjustment.
constinit const DynamicColor outline{
    .name = "outline",
    .palette = neutral_variant_palette,
    .tone = light_dark<50, 60>,
    .background = highest_surface,
    .contrast_curve = ContrastCurve{1.5, 3, 4.5, 7},
};

// At low and standard contrast the curve asks only for 1, so this line may stay faint: 80 on 87
// gives about 1.2.
constinit const DynamicColor outlineVariant{
    .name = "outline_variant",
    .palette = neutral_variant_palette,
    .tone = light_dark<80, 30>,
    .background = highest_surface,
    .contrast_curve = ContrastCurve{1, 1, 3, 4.5},
};

// Tone 0 is black whatever the palette, and with no background the contrast level has no effect.
constinit const DynamicColor shadow{
    .name = "shadow",
    .palette = neutral_palette,
    .tone = fixed<0>,
};

constinit const DynamicColor scrim{
    .name = "scrim",
    .palette = neutral_palette,
    .tone = fixed<0>,
};

// Starts from the same palette and tones as primary, but has no curve or partner, so it stays put
// when primary is moved for contrast.
constinit const DynamicColor surfaceTint{
    .name = "surface_tint",
    .palette = primary_palette,
    .tone = light_dark<40, 80>,
    .is_background = true,
};

// Accents: each accent and its container keep a tone distance of 10, the
// container nearer the surface.

constinit const DynamicColor primary{
    .name = "primary",
    .palette = primary_palette,
    .tone = light_dark<40, 80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = accent_curve,
    .tone_delta_pair = pair<primaryContainer, primary, TonePolarity::nearer, StayTogether::no>,
};

// Tone 100 is the top of the scale, so in light schemes content that stays light can gain contrast
// only from a darker primary.
constinit const DynamicColor onPrimary{
    .name = "on_primary",
    .palette = primary_palette,
    .tone = light_dark<100, 20>,
    .background = on<primary>,
    .contrast_curve = on_accent_curve,
};

// Repeats the pair given on primary. The starting tones, 90 and 40 or 30 and 80, are 50 apart and
// on opposite sides of the 50–59 band, which is why the two are not kept together.
constinit const DynamicColor primaryContainer{
    .name = "primary_container",
    .palette = primary_palette,
    .tone = light_dark<90, 30>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<primaryContainer, primary, TonePolarity::nearer, StayTogether::no>,
};

// The tones swap with the container's, so both modes start from the same ratio: 30 on 90 and 90 on
// 30 each give about 7.2.
constinit const DynamicColor onPrimaryContainer{
    .name = "on_primary_container",
    .palette = primary_palette,
    .tone = light_dark<30, 90>,
    .background = on<primaryContainer>,
    .contrast_curve = on_container_curve,
};

// Uses the tones primary has in the opposite mode, because inverseSurface is reversed too. It is
// content only, so it has no tone partner.
constinit const DynamicColor inversePrimary{
    .name = "inverse_primary",
    .palette = primary_palette,
    .tone = light_dark<80, 40>,
    .background = on<inverseSurface>,
    .contrast_curve = accent_curve,
};

constinit const DynamicColor secondary{
    .name = "secondary",
    .palette = secondary_palette,
    .tone = light_dark<40, 80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = accent_curve,
    .tone_delta_pair = pair<secondaryContainer, secondary, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onSecondary{
    .name = "on_secondary",
    .palette = secondary_palette,
    .tone = light_dark<100, 20>,
    .background = on<secondary>,
    .contrast_curve = on_accent_curve,
};

// Shares its tones and curves with primaryContainer; only the palette differs. A change to one
// accent family needs repeating in the others to keep them matched.
constinit const DynamicColor secondaryContainer{
    .name = "secondary_container",
    .palette = secondary_palette,
    .tone = light_dark<90, 30>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<secondaryContainer, secondary, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onSecondaryContainer{
    .name = "on_secondary_container",
    .palette = secondary_palette,
    .tone = light_dark<30, 90>,
    .background = on<secondaryContainer>,
    .contrast_curve = on_container_curve,
};

constinit const DynamicColor tertiary{
    .name = "tertiary",
    .palette = tertiary_palette,
    .tone = light_dark<40, 80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = accent_curve,
    .tone_delta_pair = pair<tertiaryContainer, tertiary, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onTertiary{
    .name = "on_tertiary",
    .palette = tertiary_palette,
    .tone = light_dark<100, 20>,
    .background = on<tertiary>,
    .contrast_curve = on_accent_curve,
};

constinit const DynamicColor tertiaryContainer{
    .name = "tertiary_container",
    .palette = tertiary_palette,
    .tone = light_dark<90, 30>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<tertiaryContainer, tertiary, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onTertiaryContainer{
    .name = "on_tertiary_container",
    .palette = tertiary_palette,
    .tone = light_dark<30, 90>,
    .background = on<tertiaryContainer>,
    .contrast_curve = on_container_curve,
};

// In a tonal-spot scheme the error palette does not depend on the source colour, so the hue stays
// red for every theme, while the tones still follow mode and contrast.
constinit const DynamicColor error{
    .name = "error",
    .palette = error_palette,
    .tone = light_dark<40, 80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = accent_curve,
    .tone_delta_pair = pair<errorContainer, error, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onError{
    .name = "on_error",
    .palette = error_palette,
    .tone = light_dark<100, 20>,
    .background = on<error>,
    .contrast_curve = on_accent_curve,
};

constinit const DynamicColor errorContainer{
    .name = "error_container",
    .palette = error_palette,
    .tone = light_dark<90, 30>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<errorContainer, error, TonePolarity::nearer, StayTogether::no>,
};

constinit const DynamicColor onErrorContainer{
    .name = "on_error_container",
    .palette = error_palette,
    .tone = light_dark<30, 90>,
    .background = on<errorContainer>,
    .contrast_curve = on_container_curve,
};

// Fixed accents: the same tones in light and dark schemes. Each fixed colour
// is 10 lighter than its dim partner, and content on them must read on both.

constinit const DynamicColor primaryFixed{
    .name = "primary_fixed",
    .palette = primary_palette,
    .tone = fixed<90>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<primaryFixed, primaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

// The pair still lists the lighter role first, since the polarity speaks of the first entry. The
// two start exactly 10 apart, so there is no slack: moving one towards the other breaks the
// distance.
constinit const DynamicColor primaryFixedDim{
    .name = "primary_fixed_dim",
    .palette = primary_palette,
    .tone = fixed<80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<primaryFixed, primaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

// Must suit both backgrounds. Tone 10 gives about 10 on the dim 80 and about 13 on 90, so the dim
// one is the stricter for dark content.
constinit const DynamicColor onPrimaryFixed{
    .name = "on_primary_fixed",
    .palette = primary_palette,
    .tone = fixed<10>,
    .background = on<primaryFixedDim>,
    .second_background = on<primaryFixed>,
    .contrast_curve = on_accent_curve,
};

constinit const DynamicColor onPrimaryFixedVariant{
    .name = "on_primary_fixed_variant",
    .palette = primary_palette,
    .tone = fixed<30>,
    .background = on<primaryFixedDim>,
    .second_background = on<primaryFixed>,
    .contrast_curve = on_container_curve,
};

// The starting tone ignores the mode, but highest_surface does not. At medium contrast 90 gives
// about 1.3 on the light scheme's 80, short of 3, and about 7.5 on the dark scheme's 29, so
// adjusted tones can differ between modes.
constinit const DynamicColor secondaryFixed{
    .name = "secondary_fixed",
    .palette = secondary_palette,
    .tone = fixed<90>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<secondaryFixed, secondaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

constinit const DynamicColor secondaryFixedDim{
    .name = "secondary_fixed_dim",
    .palette = secondary_palette,
    .tone = fixed<80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<secondaryFixed, secondaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

constinit const DynamicColor onSecondaryFixed{
    .name = "on_secondary_fixed",
    .palette = secondary_palette,
    .tone = fixed<10>,
    .background = on<secondaryFixedDim>,
    .second_background = on<secondaryFixed>,
    .contrast_curve = on_accent_curve,
};

// Tone 30 gives about 5.5 on the dim 80 and 7.2 on 90, both over the standard 4.5.
constinit const DynamicColor onSecondaryFixedVariant{
    .name = "on_secondary_fixed_variant",
    .palette = secondary_palette,
    .tone = fixed<30>,
    .background = on<secondaryFixedDim>,
    .second_background = on<secondaryFixed>,
    .contrast_curve = on_container_curve,
};

constinit const DynamicColor tertiaryFixed{
    .name = "tertiary_fixed",
    .palette = tertiary_palette,
    .tone = fixed<90>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

constinit const DynamicColor tertiaryFixedDim{
    .name = "tertiary_fixed_dim",
    .palette = tertiary_palette,
    .tone = fixed<80>,
    .is_background = true,
    .background = highest_surface,
    .contrast_curve = container_curve,
    .tone_delta_pair = pair<tertiaryFixed, tertiaryFixedDim, TonePolarity::lighter, StayTogether::yes>,
};

constinit const DynamicColor onTertiaryFixed{
    .name = "on_tertiary_fixed",
    .palette = tertiary_palette,
    .tone = fixed<10>,
    .background = on<tertiaryFixedDim>,
    .second_background = on<tertiaryFixed>,
    .contrast_curve = on_accent_curve,
};

// Gentler than onTertiaryFixed: tone 30 would miss that role's standard 7 on the dim background,
// so it takes the container content curve instead.
constinit const DynamicColor onTertiaryFixedVariant{
    .name = "on_tertiary_fixed_variant",
    .palette = tertiary_palette,
    .tone = fixed<30>,
    .background = on<tertiaryFixedDim>,
    .second_background = on<tertiaryFixed>,
    .contrast_curve = on_container_curve,
};

}  // namespace parvola::theme::material_dynamic_colors
