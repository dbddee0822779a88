#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "framework/ui/default_text_style.h"

namespace parvola::ui::detail {

// Gives a text widget the font and colour of a text style; touches only
// what differs, so an unchanged style costs two comparisons.
inline void apply_font_and_color(QWidget& widget, const ResolvedTextStyle& resolved) {
  const QFont font = resolved.style.font();
  if (widget.font() != font) widget.setFont(font);
  if (widget.palette().color(QPalette::WindowText) != resolved.color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, resolved.color);
    palette.setColor(QPalette::Text, resolved.color);
    widget.setPalette(palette);
  }
}

}  // namespace parvola::ui::detail
