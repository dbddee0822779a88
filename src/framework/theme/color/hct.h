#pragma once

#include <cstdint>

namespace parvola::theme {

/// A colour as hue (CAM16 hue, degrees in [0, 360)), chroma (CAM16 chroma) and
/// tone (L*, 0..100), always held together with the sRGB colour it stands for.
class Hct {
 public:
  /// The sRGB colour of exactly this hue and tone with the chroma closest to
  /// `chroma` that sRGB allows; hue() and chroma() then report what it has.
  static Hct from(double hue, double chroma, double tone);
  /// The HCT coordinates of an sRGB colour. Alpha is kept in to_argb() but
  /// takes no part in the coordinates.
  static Hct from_argb(std::uint32_t argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  std::uint32_t to_argb() const { return argb_; }

  bool operator==(const Hct&) const = default;

 private:
  explicit Hct(std::uint32_t argb);

  double hue_ = 0;
  double chroma_ = 0;
  double tone_ = 0;
  std::uint32_t argb_ = 0;
};

}  // namespace parvola::theme
