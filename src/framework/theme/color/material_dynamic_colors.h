/*
 * Declares constants that are defined once in a source file, so that code throughout the program
 * shares one object per role. Without extern, a namespace-scope const has internal linkage and
 * would need its initializer here. The shared address matters because a ToneDeltaPair names its
 * two roles by pointer. A namespace-scope initializer in another source file must not count on a
 * role being set up already unless that role is constant-initialised.
 */
#pragma once

#include "framework/theme/color/dynamic_color.h"

/// The Material 3 colour roles with the tone rules of the tonal-spot variant.
/// Each role is a constant; evaluate it with get_argb(scheme).
namespace parvola::theme::material_dynamic_colors {

extern const DynamicColor background;
extern const DynamicColor onBackground;
extern const DynamicColor surface;
extern const DynamicColor surfaceDim;
extern const DynamicColor surfaceBright;
extern const DynamicColor surfaceContainerLowest;
extern const DynamicColor surfaceContainerLow;
extern const DynamicColor surfaceContainer;
extern const DynamicColor surfaceContainerHigh;
extern const DynamicColor surfaceContainerHighest;
extern const DynamicColor onSurface;
extern const DynamicColor surfaceVariant;
extern const DynamicColor onSurfaceVariant;
extern const DynamicColor inverseSurface;
// Goes on inverseSurface, not on surface: Theme pairs the two as the tooltip's label and
// container.
extern const DynamicColor inverseOnSurface;
extern const DynamicColor outline;
extern const DynamicColor outlineVariant;
extern const DynamicColor shadow;
extern const DynamicColor scrim;
extern const DynamicColor surfaceTint;
extern const DynamicColor primary;
extern const DynamicColor onPrimary;
extern const DynamicColor primaryContainer;
extern const DynamicColor onPrimaryContainer;
extern const DynamicColor inversePrimary;
extern const DynamicColor secondary;
extern const DynamicColor onSecondary;
extern const DynamicColor secondaryContainer;
extern const DynamicColor onSecondaryContainer;
extern const DynamicColor tertiary;
extern const DynamicColor onTertiary;
extern const DynamicColor tertiaryContainer;
extern const DynamicColor onTertiaryContainer;
extern const DynamicColor error;
extern const DynamicColor onError;
extern const DynamicColor errorContainer;
extern const DynamicColor onErrorContainer;
// In Material 3 the Fixed roles keep one tone across light and dark schemes, whereas
// primaryContainer and its kin change with brightness.
extern const DynamicColor primaryFixed;
extern const DynamicColor primaryFixedDim;
extern const DynamicColor onPrimaryFixed;
extern const DynamicColor onPrimaryFixedVariant;
extern const DynamicColor secondaryFixed;
extern const DynamicColor secondaryFixedDim;
extern const DynamicColor onSecondaryFixed;
extern const DynamicColor onSecondaryFixedVariant;
extern const DynamicColor tertiaryFixed;
extern const DynamicColor tertiaryFixedDim;
extern const DynamicColor onTertiaryFixed;
extern const DynamicColor onTertiaryFixedVariant;

}  // namespace parvola::theme::material_dynamic_colors
