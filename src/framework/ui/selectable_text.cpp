#include "framework/ui/selectable_text.h"

#include <QLabel>

#include "framework/ui/detail/label_style.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {
namespace {

void apply_selection_colors(QLabel& label, const theme::Theme& theme) {
  if (label.palette().color(QPalette::Highlight) == theme.selection_background &&
      label.palette().color(QPalette::HighlightedText) == theme.selection_foreground) {
    return;
  }
  QPalette palette = label.palette();
  palette.setColor(QPalette::Highlight, theme.selection_background);
  palette.setColor(QPalette::HighlightedText, theme.selection_foreground);
  label.setPalette(palette);
}

}  // namespace

QWidget* SelectableText::create_widget(BuildContext& context) const {
  auto* label = new QLabel;
  detail::init_text_label(*label);
  // Mouse and keyboard selection, the Copy / Select All context menu, and
  // focus by click or Tab so the keyboard can reach the text.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setFocusPolicy(Qt::StrongFocus);
  label->setCursor(Qt::IBeamCursor);
  label->setText(text_);
  detail::apply_text_style(*label, text_style_of(context));
  apply_selection_colors(*label, theme_of(context));
  return label;
}

void SelectableText::update_widget(QWidget& widget, BuildContext& context) const {
  auto& label = static_cast<QLabel&>(widget);
  if (label.text() != text_) label.setText(text_);
  detail::apply_text_style(label, text_style_of(context));
  apply_selection_colors(label, theme_of(context));
}

ComponentPtr selectable_text(QString text) { return std::make_shared<const SelectableText>(std::move(text)); }

}  // namespace parvola::ui
