#include "framework/ui/text.h"

#include <QLabel>

#include "framework/ui/detail/label_style.h"

namespace parvola::ui {

QWidget* Text::create_widget(BuildContext& context) const {
  auto* label = new QLabel;
  detail::init_text_label(*label);
  label->setText(text_);
  detail::apply_text_style(*label, text_style_of(context));
  return label;
}

void Text::update_widget(QWidget& widget, BuildContext& context) const {
  auto& label = static_cast<QLabel&>(widget);
  if (label.text() != text_) label.setText(text_);
  detail::apply_text_style(label, text_style_of(context));
}

ComponentPtr text(QString text) { return std::make_shared<const Text>(std::move(text)); }

}  // namespace parvola::ui
