#pragma once

#include <QString>
#include <functional>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// The Material 3 text button: a label in the theme's label style, state
/// layers for hover, focus and press, a focus ring for keyboard focus, and
/// activation by click, Space, Enter or Return. Without a callback the
/// button is disabled. An exception thrown by the callback goes to the
/// uncaught-error report.
class TextButton final : public RenderComponent {
 public:
  TextButton(QString label, std::function<void()> on_pressed, QString key = {})
      : RenderComponent(std::move(key)), label_(std::move(label)), on_pressed_(std::move(on_pressed)) {}

  [[nodiscard]] const QString& label() const noexcept { return label_; }
  [[nodiscard]] const std::function<void()>& on_pressed() const noexcept { return on_pressed_; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;

 private:
  QString label_;
  std::function<void()> on_pressed_;
};

[[nodiscard]] ComponentPtr text_button(QString label, std::function<void()> on_pressed);

}  // namespace parvola::ui
