#pragma once

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// The Material 3 indeterminate circular progress indicator: a rotating arc
/// that grows and shrinks, in the theme's primary colour. It keeps running
/// without restarting while its element is kept, and runs only while shown.
/// Screen readers meet a busy progress bar named "Loading".
class ProgressIndicator final : public RenderComponent {
 public:
  explicit ProgressIndicator(QString key = {}) : RenderComponent(std::move(key)) {}

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
};

[[nodiscard]] ComponentPtr progress_indicator();

}  // namespace parvola::ui
