/*
 * Resolves a text's look from the nearest enclosing DefaultTextStyle, or else from the theme with
 * the default overflow and role.
 */
#include "framework/ui/default_text_style.h"

#include "framework/ui/theme_scope.h"

namespace parvola::ui {

ResolvedTextStyle text_style_of(BuildContext& context) {
  if (const auto* scope = context.depend_on<DefaultTextStyle>())
    return {scope->style(), scope->color(), scope->overflow(), scope->role()};
  const auto& theme = theme_of(context);
  return {theme.body_text, theme.on_page};
}

}  // namespace parvola::ui
