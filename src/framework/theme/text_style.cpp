#include "framework/theme/text_style.h"

#include <cmath>

namespace parvola::theme {

QStringList sans_serif_fallbacks() {
#if defined(Q_OS_WIN)
  // Material's own face first, then the faces Windows, Wine and Linux
  // desktops most often have.
  return {QStringLiteral("Roboto"),      QStringLiteral("Arial"),           QStringLiteral("Tahoma"),
          QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans")};
#else
  return {};
#endif
}

QFont TextStyle::font() const {
  QFont f;
  f.setFamilies(QStringList{family} + sans_serif_fallbacks());
  f.setStyleHint(QFont::SansSerif);
  // Glyphs fitted to the pixel grid vertically only: advances keep the
  // face's own widths and the scale's fractional letter spacing. Windows'
  // default full hinting rounds every advance to whole pixels, and a line of
  // body text comes out several pixels wider than on other platforms.
  f.setHintingPreference(QFont::PreferVerticalHinting);
  // Pixel sizes in Qt are logical pixels; the scale type sizes are whole numbers.
  f.setPixelSize(static_cast<int>(std::lround(size)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
  return f;
}

}  // namespace parvola::theme
