#pragma once

#include <QString>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// Plain text (a TextLabel: never markup, start aligned), in the text style
/// in effect: the theme's body text unless an ancestor sets another, with
/// that style's line height. Line feeds break lines; nothing else does. A
/// text never forces its width on the window: what does not fit is cut at
/// the edge, or ends in "…" where the style in effect says so.
class Text final : public RenderComponent {
 public:
  explicit Text(QString text, QString key = {}) : RenderComponent(std::move(key)), text_(std::move(text)) {}

  [[nodiscard]] const QString& text() const noexcept { return text_; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;

 private:
  QString text_;
};

[[nodiscard]] ComponentPtr text(QString text);

}  // namespace parvola::ui
