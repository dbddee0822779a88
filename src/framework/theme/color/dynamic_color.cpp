#include "framework/theme/color/dynamic_color.h"

#include <algorithm>
#include <cmath>

#include "framework/theme/color/contrast.h"
#include "framework/theme/color/math_utils.h"

namespace parvola::theme {

namespace {

// The tone of one role of a ToneDeltaPair: each role first meets its own
// contrast curve against the shared background, then the farther one moves
// away (or, when it cannot, the nearer one moves back) until they are
// `delta` apart, and finally the nearer one leaves the 50–59 band.
double tone_in_pair(const DynamicColor& self, const DynamicScheme& scheme) {
  const bool decreasing_contrast = scheme.contrast_level < 0;
  const ToneDeltaPair pair = self.tone_delta_pair(scheme);
  const DynamicColor& role_a = *pair.role_a;
  const DynamicColor& role_b = *pair.role_b;
  const double delta = pair.delta;

  const double bg_tone = self.background(scheme)->get_tone(scheme);

  const bool a_is_nearer = pair.polarity == TonePolarity::nearer ||
                           (pair.polarity == TonePolarity::lighter && !scheme.is_dark) ||
                           (pair.polarity == TonePolarity::darker && scheme.is_dark);
  const DynamicColor& nearer = a_is_nearer ? role_a : role_b;
  const DynamicColor& farther = a_is_nearer ? role_b : role_a;
  const bool am_nearer = self.name == nearer.name;
  const double expansion_dir = scheme.is_dark ? 1 : -1;

  // First round: each on its own, adjusted only if it fails its curve.
  const double n_contrast = nearer.contrast_curve->get(scheme.contrast_level);
  const double f_contrast = farther.contrast_curve->get(scheme.contrast_level);
  const double n_initial_tone = nearer.tone(scheme);
  double n_tone = contrast::ratio_of_tones(bg_tone, n_initial_tone) >= n_contrast
                      ? n_initial_tone
                      : DynamicColor::foreground_tone(bg_tone, n_contrast);
  const double f_initial_tone = farther.tone(scheme);
  double f_tone = contrast::ratio_of_tones(bg_tone, f_initial_tone) >= f_contrast
                      ? f_initial_tone
                      : DynamicColor::foreground_tone(bg_tone, f_contrast);

  if (decreasing_contrast) {
    // Reduced contrast: the bare minimum that meets the curve.
    n_tone = DynamicColor::foreground_tone(bg_tone, n_contrast);
    f_tone = DynamicColor::foreground_tone(bg_tone, f_contrast);
  }

  if ((f_tone - n_tone) * expansion_dir < delta) {
    // Second round: move the farther one out to the delta.
    f_tone = math::clamp_double(0, 100, n_tone + delta * expansion_dir);
    if ((f_tone - n_tone) * expansion_dir < delta) {
      // Third round: it hit the end of the scale; pull the nearer one back.
      n_tone = math::clamp_double(0, 100, f_tone - delta * expansion_dir);
    }
  }

  // Keep out of the 50–59 band: the nearer tone jumps past it in the
  // direction of expansion and the farther one keeps its distance.
  const auto nearer_out_of_band = [&] {
    if (expansion_dir > 0) {
      n_tone = 60;
      f_tone = std::max(f_tone, n_tone + delta * expansion_dir);
    } else {
      n_tone = 49;
      f_tone = std::min(f_tone, n_tone + delta * expansion_dir);
    }
  };
  if (50 <= n_tone && n_tone < 60) {
    nearer_out_of_band();
  } else if (50 <= f_tone && f_tone < 60) {
    if (pair.stay_together == StayTogether::yes) {
      nearer_out_of_band();
    } else {
      f_tone = expansion_dir > 0 ? 60 : 49;
    }
  }

  return am_nearer ? n_tone : f_tone;
}

}  // namespace

double DynamicColor::get_tone(const DynamicScheme& scheme) const {
  if (tone_delta_pair != nullptr) return tone_in_pair(*this, scheme);

  double answer = tone(scheme);
  if (background == nullptr) return answer;  // nothing to contrast with

  const bool decreasing_contrast = scheme.contrast_level < 0;
  const double bg_tone = background(scheme)->get_tone(scheme);
  const double desired_ratio = contrast_curve->get(scheme.contrast_level);

  // What already meets the curve stays as it is.
  if (!(contrast::ratio_of_tones(bg_tone, answer) >= desired_ratio)) answer = foreground_tone(bg_tone, desired_ratio);
  if (decreasing_contrast) answer = foreground_tone(bg_tone, desired_ratio);

  if (is_background && 50 <= answer && answer < 60) {
    answer = contrast::ratio_of_tones(49, bg_tone) >= desired_ratio ? 49 : 60;
  }

  if (second_background == nullptr) return answer;

  // Content on two backgrounds must meet the curve on both.
  const double bg_tone1 = background(scheme)->get_tone(scheme);
  const double bg_tone2 = second_background(scheme)->get_tone(scheme);
  const double upper = std::max(bg_tone1, bg_tone2);
  const double lower = std::min(bg_tone1, bg_tone2);
  if (contrast::ratio_of_tones(upper, answer) >= desired_ratio &&
      contrast::ratio_of_tones(lower, answer) >= desired_ratio) {
    return answer;
  }

  // The darkest light tone and the lightest dark tone that meet the ratio,
  // or -1 where there is none.
  const double light_option = contrast::lighter(upper, desired_ratio);
  const double dark_option = contrast::darker(lower, desired_ratio);
  int available = 0;
  double only_available = 0;
  if (light_option != -1) {
    ++available;
    only_available = light_option;
  }
  if (dark_option != -1) {
    if (available == 0) only_available = dark_option;
    ++available;
  }

  if (tone_prefers_light_foreground(bg_tone1) || tone_prefers_light_foreground(bg_tone2))
    return light_option < 0 ? 100 : light_option;
  if (available == 1) return only_available;
  return dark_option < 0 ? 0 : dark_option;
}

std::uint32_t DynamicColor::get_argb(const DynamicScheme& scheme) const {
  return palette(scheme).tone(get_tone(scheme));
}

double DynamicColor::foreground_tone(double bg_tone, double ratio) {
  const double lighter_tone = contrast::lighter_unsafe(bg_tone, ratio);
  const double darker_tone = contrast::darker_unsafe(bg_tone, ratio);
  const double lighter_ratio = contrast::ratio_of_tones(lighter_tone, bg_tone);
  const double darker_ratio = contrast::ratio_of_tones(darker_tone, bg_tone);

  if (tone_prefers_light_foreground(bg_tone)) {
    // When neither direction reaches a high ratio and the two are about
    // equally short of it, stay light rather than flip to dark.
    const bool negligible_difference =
        std::abs(lighter_ratio - darker_ratio) < 0.1 && lighter_ratio < ratio && darker_ratio < ratio;
    return lighter_ratio >= ratio || lighter_ratio >= darker_ratio || negligible_difference ? lighter_tone
                                                                                            : darker_tone;
  }
  return darker_ratio >= ratio || darker_ratio >= lighter_ratio ? darker_tone : lighter_tone;
}

bool DynamicColor::tone_prefers_light_foreground(double tone) { return math::round_half_up(tone) < 60.0; }

bool DynamicColor::tone_allows_light_foreground(double tone) { return math::round_half_up(tone) <= 49.0; }

}  // namespace parvola::theme
