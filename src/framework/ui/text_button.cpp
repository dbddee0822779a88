/*
 * Creates the button widget and fills it through update_widget(), so a fresh and a reused widget
 * are set up by the same code.
 */
#include "framework/ui/text_button.h"

#include "framework/ui/text_button_widget.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

QWidget* TextButton::create_widget(BuildContext& context) const {
  auto* button = new TextButtonWidget;
  update_widget(*button, context);
  return button;
}

void TextButton::update_widget(QWidget& widget, BuildContext& context) const {
  auto& button = static_cast<TextButtonWidget&>(widget);
  button.set_style(theme_of(context).text_button);
  // Another label can change the button's width, so only then is the layout told to measure again.
  if (button.text() != label_) {
    button.setText(label_);
    button.updateGeometry();
  }
  button.set_on_pressed(on_pressed_);
}

ComponentPtr text_button(QString label, std::function<void()> on_pressed) {
  return std::make_shared<const TextButton>(std::move(label), std::move(on_pressed));
}

}  // namespace parvola::ui
