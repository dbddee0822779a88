#pragma once

#include <QColor>

namespace parvola::theme {

/// A thin scroll bar beside content that scrolls: no arrows and no track,
/// a fully rounded thumb that widens under the pointer. Lengths in logical
/// px.
struct ScrollBarStyle {
  qreal thickness = 12;         ///< the room the bar takes beside the content
  qreal thumb_width = 4;        ///< at rest, in the middle of the thickness
  qreal thumb_hover_width = 8;  ///< while the pointer is over the bar or drags the thumb
  qreal min_thumb_length = 32;
  QColor thumb{};          ///< outline
  QColor thumb_hover{};    ///< onSurfaceVariant
  QColor thumb_pressed{};  ///< onSurface, while dragged

  bool operator==(const ScrollBarStyle&) const = default;
};

}  // namespace parvola::theme
