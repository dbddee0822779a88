#pragma once

#include <QFont>
#include <QString>

namespace parvola::theme {

/// One style of the type scale. All lengths are logical (device-independent)
/// pixels; Qt scales them for the screen.
struct TextStyle {
  QString family{};
  qreal size = 0;              ///< logical px
  int weight = QFont::Normal;  ///< a QFont::Weight value (400 regular, 500 medium)
  qreal line_height = 0;       ///< logical px, baseline to baseline
  qreal letter_spacing = 0;    ///< logical px added between letters (may be negative)

  /// The font for this style: family, pixel size, weight and letter spacing.
  /// Line height is not a font property; layouts read line_height.
  QFont font() const;

  bool operator==(const TextStyle&) const = default;
};

}  // namespace parvola::theme
