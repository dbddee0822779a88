#pragma once

#include <QColor>

#include "framework/theme/text_style.h"
#include "framework/ui/build_context.h"
#include "framework/ui/inherited_component.h"

namespace parvola::ui {

/// How text that does not fit its width ends.
enum class TextOverflow {
  clip,      ///< cut at the edge
  ellipsis,  ///< each line that does not fit ends in "…"
};

/// What a text is to a screen reader.
enum class TextRole {
  plain,    ///< a label
  heading,  ///< a heading (a top bar's title)
};

/// The text style, colour, overflow and role that text below it takes (a
/// top bar sets the title style for its title, a heading that ends in "…"
/// when too long). Without one, text takes the theme's body text style and
/// its on-page colour, is cut at the edge and is plain.
class DefaultTextStyle final : public InheritedComponent {
 public:
  DefaultTextStyle(theme::TextStyle style, QColor color, ComponentPtr child, TextOverflow overflow = TextOverflow::clip,
                   TextRole role = TextRole::plain)
      : InheritedComponent(std::move(child)),
        style_(std::move(style)),
        color_(color),
        overflow_(overflow),
        role_(role) {}

  [[nodiscard]] const theme::TextStyle& style() const noexcept { return style_; }
  [[nodiscard]] const QColor& color() const noexcept { return color_; }
  [[nodiscard]] TextOverflow overflow() const noexcept { return overflow_; }
  [[nodiscard]] TextRole role() const noexcept { return role_; }
  [[nodiscard]] bool update_should_notify(const InheritedComponent& old) const override {
    const auto& o = static_cast<const DefaultTextStyle&>(old);
    return o.style_ != style_ || o.color_ != color_ || o.overflow_ != overflow_ || o.role_ != role_;
  }

 private:
  theme::TextStyle style_;
  QColor color_;
  TextOverflow overflow_;
  TextRole role_;
};

/// The text style, colour, overflow and role in effect at `context`, with a
/// dependency on what decides them.
struct ResolvedTextStyle {
  theme::TextStyle style;
  QColor color;
  TextOverflow overflow = TextOverflow::clip;
  TextRole role = TextRole::plain;
};
[[nodiscard]] ResolvedTextStyle text_style_of(BuildContext& context);

}  // namespace parvola::ui
