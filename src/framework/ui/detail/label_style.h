#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

#include "framework/ui/default_text_style.h"

namespace parvola::ui::detail {

// Sets up a label for plain text: never read markup out of data, start
// aligned, and never let a long text force its width on the window (what
// does not fit is clipped; selection and copy still take all of it).
inline void init_text_label(QLabel& label) {
  label.setTextFormat(Qt::PlainText);
  label.setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  label.setMinimumWidth(1);
}

// Gives a label the font and colour of a text style; touches only what
// differs, so an unchanged style costs two comparisons.
inline void apply_text_style(QLabel& label, const ResolvedTextStyle& resolved) {
  const QFont font = resolved.style.font();
  if (label.font() != font) label.setFont(font);
  if (label.palette().color(QPalette::WindowText) != resolved.color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, resolved.color);
    palette.setColor(QPalette::Text, resolved.color);
    label.setPalette(palette);
  }
}

}  // namespace parvola::ui::detail
