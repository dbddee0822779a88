#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace parvola::ui::detail {

// Makes `widget` paint its background in `color` (once; cheap when unchanged).
inline void fill_background(QWidget& widget, const QColor& color) {
  if (widget.autoFillBackground() && widget.palette().color(QPalette::Window) == color) return;
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, color);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace parvola::ui::detail
