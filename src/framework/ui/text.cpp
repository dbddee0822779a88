/*
 * Shows a text description in a TextLabel. Creation and update both go through apply(), which sets
 * the text and each style property again from the style resolved for the context, so nothing from
 * an earlier description or style lingers.
 */
#include "framework/ui/text.h"

#include "framework/ui/detail/label_style.h"
#include "framework/ui/text_label.h"

namespace parvola::ui {
namespace {

void apply(TextLabel& label, const QString& text, const ResolvedTextStyle& resolved) {
  label.set_text(text);
  detail::apply_font_and_color(label, resolved);
  label.set_line_height(resolved.style.line_height);
  label.set_overflow(resolved.overflow);
  label.set_role(resolved.role);
}

}  // namespace

QWidget* Text::create_widget(BuildContext& context) const {
  auto* label = new TextLabel;
  apply(*label, text_, text_style_of(context));
  return label;
}

void Text::update_widget(QWidget& widget, BuildContext& context) const {
  apply(static_cast<TextLabel&>(widget), text_, text_style_of(context));
}

ComponentPtr text(QString text) { return std::make_shared<const Text>(std::move(text)); }

}  // namespace parvola::ui
