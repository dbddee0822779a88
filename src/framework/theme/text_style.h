#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace parvola::theme {

/// One style of the type scale. All lengths are logical (device-independent)
/// pixels; Qt scales them for the screen.
struct TextStyle {
  QString family{};
  qreal size = 0;              ///< logical px
  int weight = QFont::Normal;  ///< a QFont::Weight value (400 regular, 500 medium)
  qreal line_height = 0;       ///< logical px, baseline to baseline
  qreal letter_spacing = 0;    ///< logical px added between letters (may be negative)

  /// The font for this style: family, pixel size, weight and letter spacing,
  /// hinted vertically only, so that text is as wide on every platform.
  /// Where the family is not installed, the first installed face of
  /// sans_serif_fallbacks(), and at last the system's sans-serif face.
  /// Line height is not a font property; layouts read line_height.
  QFont font() const;

  bool operator==(const TextStyle&) const = default;
};

/// The sans-serif families tried, in this order, after a style's own. On
/// Windows they stand in for Segoe UI where it is missing (under Wine, for
/// one): Windows' own stand-in for a missing face is a serif one. Elsewhere
/// the list is empty: fontconfig's sans-serif alias serves.
QStringList sans_serif_fallbacks();

}  // namespace parvola::theme
