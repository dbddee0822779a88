#pragma once

#include <memory>

#include "framework/theme/theme.h"
#include "framework/ui/build_context.h"
#include "framework/ui/inherited_component.h"

namespace parvola::ui {

/// Hands a theme to the subtree below it. Material components depend on the
/// nearest one and are restyled when it changes.
class ThemeScope final : public InheritedComponent {
 public:
  ThemeScope(theme::Theme theme, ComponentPtr child) : InheritedComponent(std::move(child)), theme_(std::move(theme)) {}

  [[nodiscard]] const theme::Theme& theme() const noexcept { return theme_; }
  [[nodiscard]] bool update_should_notify(const InheritedComponent& old) const override {
    return static_cast<const ThemeScope&>(old).theme_ != theme_;
  }

 private:
  theme::Theme theme_;
};

[[nodiscard]] ComponentPtr theme_scope(theme::Theme theme, ComponentPtr child);

/// The theme of the nearest ThemeScope, and a dependency on it. Without one,
/// the toolkit's default theme (light, from the toolkit's default seed).
[[nodiscard]] const theme::Theme& theme_of(BuildContext& context);

/// The toolkit's default theme.
[[nodiscard]] const theme::Theme& default_theme();

}  // namespace parvola::ui
