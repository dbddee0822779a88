#pragma once

#include <QString>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// Text the user can select with the mouse and the keyboard, with Copy and
/// Select All in its context menu, read by screen readers as one text; it
/// wraps within the width it is given and draws no text cursor (a
/// SelectableTextView).
class SelectableText final : public RenderComponent {
 public:
  explicit SelectableText(QString text, QString key = {}) : RenderComponent(std::move(key)), text_(std::move(text)) {}

  [[nodiscard]] const QString& text() const noexcept { return text_; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;

 private:
  QString text_;
};

[[nodiscard]] ComponentPtr selectable_text(QString text);

}  // namespace parvola::ui
