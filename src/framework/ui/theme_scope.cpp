#include "framework/ui/theme_scope.h"

namespace parvola::ui {

ComponentPtr theme_scope(theme::Theme theme, ComponentPtr child) {
  return std::make_shared<const ThemeScope>(std::move(theme), std::move(child));
}

const theme::Theme& theme_of(BuildContext& context) {
  if (const auto* scope = context.depend_on<ThemeScope>()) return scope->theme();
  return default_theme();
}

const theme::Theme& default_theme() {
  // The Material 3 baseline seed: what components show outside any frame.
  static const theme::Theme theme = theme::Theme::from_seed(0xFF6750A4, theme::Brightness::light);
  return theme;
}

}  // namespace parvola::ui
