#pragma once

#include <QColor>

#include "framework/theme/text_style.h"
#include "framework/ui/build_context.h"
#include "framework/ui/inherited_component.h"

namespace parvola::ui {

/// The text style and colour that text below it takes (a top bar sets the
/// title style for its title). Without one, text takes the theme's body
/// text style and its on-page colour.
class DefaultTextStyle final : public InheritedComponent {
 public:
  DefaultTextStyle(theme::TextStyle style, QColor color, ComponentPtr child)
      : InheritedComponent(std::move(child)), style_(std::move(style)), color_(color) {}

  [[nodiscard]] const theme::TextStyle& style() const noexcept { return style_; }
  [[nodiscard]] const QColor& color() const noexcept { return color_; }
  [[nodiscard]] bool update_should_notify(const InheritedComponent& old) const override {
    const auto& o = static_cast<const DefaultTextStyle&>(old);
    return o.style_ != style_ || o.color_ != color_;
  }

 private:
  theme::TextStyle style_;
  QColor color_;
};

/// The text style and colour in effect at `context`, with a dependency on
/// what decides them.
struct ResolvedTextStyle {
  theme::TextStyle style;
  QColor color;
};
[[nodiscard]] ResolvedTextStyle text_style_of(BuildContext& context);

}  // namespace parvola::ui
