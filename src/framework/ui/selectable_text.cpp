/*
 * Shows a text description in a SelectableTextView, with creation and later updates sharing one
 * function that takes style and colours from the build context.
 */
#include "framework/ui/selectable_text.h"

#include "framework/ui/detail/label_style.h"
#include "framework/ui/selectable_text_view.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {
namespace {

// Sets everything again on each call, because an updated view still holds the values of the
// previous description or theme.
void apply(SelectableTextView& view, const QString& text, BuildContext& context) {
  const ResolvedTextStyle resolved = text_style_of(context);
  const theme::Theme& theme = theme_of(context);
  detail::apply_font_and_color(view, resolved);
  view.set_colors(resolved.color, theme.selection_background, theme.selection_foreground);
  view.set_text(text);
  view.set_line_height(resolved.style.line_height);
}

}  // namespace

QWidget* SelectableText::create_widget(BuildContext& context) const {
  auto* view = new SelectableTextView;
  apply(*view, text_, context);
  return view;
}

void SelectableText::update_widget(QWidget& widget, BuildContext& context) const {
  // The unchecked cast relies on create_widget() making only SelectableTextView.
  apply(static_cast<SelectableTextView&>(widget), text_, context);
}

ComponentPtr selectable_text(QString text) { return std::make_shared<const SelectableText>(std::move(text)); }

}  // namespace parvola::ui
