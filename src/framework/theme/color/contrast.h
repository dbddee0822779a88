#pragma once

/// Contrast ratios between tones (L*), as WCAG defines the ratio of relative
/// luminances: (lighter + 0.05) / (darker + 0.05), from 1 to 21.
namespace parvola::theme::contrast {

/// The contrast ratio of two tones, each clamped to [0, 100].
double ratio_of_tones(double tone_a, double tone_b);
double ratio_of_ys(double y1, double y2);

/// The darkest tone lighter than `tone` with at least `ratio` against it, a
/// little past the exact answer so that gamut mapping keeps the ratio; -1 when
/// there is none.
double lighter(double tone, double ratio);
/// The lightest tone darker than `tone` with at least `ratio`; -1 when none.
double darker(double tone, double ratio);
/// As lighter(), but 100 when there is none.
double lighter_unsafe(double tone, double ratio);
/// As darker(), but 0 when there is none.
double darker_unsafe(double tone, double ratio);

}  // namespace parvola::theme::contrast
