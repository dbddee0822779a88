/*
 * Measures contrast between tones and finds the tone that reaches a wanted ratio. Tones are
 * converted to Y, the ratio is solved there, and the answer is converted back to L*.
 */
#include "framework/theme/color/contrast.h"

#include <cmath>

#include "framework/theme/color/color_utils.h"
#include "framework/theme/color/math_utils.h"

namespace parvola::theme::contrast {

double ratio_of_tones(double tone_a, double tone_b) {
  tone_a = math::clamp_double(0.0, 100.0, tone_a);
  tone_b = math::clamp_double(0.0, 100.0, tone_b);
  return ratio_of_ys(color_utils::y_from_lstar(tone_a), color_utils::y_from_lstar(tone_b));
}

double ratio_of_ys(double y1, double y2) {
  const double lighter = y1 > y2 ? y1 : y2;
  const double darker = lighter == y2 ? y1 : y2;
  // Y runs to 100 here, so the offset is 5 rather than 0.05: white on black gives 105 / 5 = 21.
  return (lighter + 5.0) / (darker + 5.0);
}

double lighter(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double dark_y = color_utils::y_from_lstar(tone);
  // The ratio formula solved for the lighter Y: tone 0 at ratio 4.5 needs 4.5 * 5 - 5 = 17.5.
  const double light_y = ratio * (dark_y + 5.0) - 5.0;
  const double real_contrast = ratio_of_ys(light_y, dark_y);
  const double delta = std::abs(real_contrast - ratio);
  if (real_contrast < ratio && delta > 0.04) return -1.0;
  const double value = color_utils::lstar_from_y(light_y) + 0.4;
  // Tone 100 at ratio 2 would need Y = 205, whose L* exceeds 100, so it ends here.
  if (value < 0 || value > 100) return -1.0;
  return value;
}

double darker(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double light_y = color_utils::y_from_lstar(tone);
  const double dark_y = (light_y + 5.0) / ratio - 5.0;
  const double real_contrast = ratio_of_ys(light_y, dark_y);
  const double delta = std::abs(real_contrast - ratio);
  if (real_contrast < ratio && delta > 0.04) return -1.0;
  const double value = color_utils::lstar_from_y(dark_y) - 0.4;
  if (value < 0 || value > 100) return -1.0;
  return value;
}

// The fallback of 100 may miss the ratio, so callers must measure the result if that matters.
double lighter_unsafe(double tone, double ratio) {
  const double safe = lighter(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

double darker_unsafe(double tone, double ratio) {
  const double safe = darker(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

}  // namespace parvola::theme::contrast
