#pragma once

#include <QColor>

namespace parvola::theme {

/// The indeterminate circular progress indicator. Lengths in logical px.
struct ProgressIndicatorStyle {
  QColor color{};  ///< primary
  QColor track{};  ///< none (transparent) for the indeterminate kind
  qreal stroke_width = 4;
  qreal size = 48;      ///< the square the indicator occupies, padding included
  qreal diameter = 40;  ///< outer diameter of the arc, stroke included, centred in `size`

  bool operator==(const ProgressIndicatorStyle&) const = default;
};

}  // namespace parvola::theme
