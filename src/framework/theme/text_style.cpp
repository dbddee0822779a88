#include "framework/theme/text_style.h"

#include <cmath>

namespace parvola::theme {

QFont TextStyle::font() const {
  QFont f(family);
  // Pixel sizes in Qt are logical pixels; the scale type sizes are whole numbers.
  f.setPixelSize(static_cast<int>(std::lround(size)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
  return f;
}

}  // namespace parvola::theme
