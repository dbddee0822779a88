#pragma once

#include <array>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// The frame's ordinary full-window page around one page's content; its key
/// is the page's identity key. Screen readers know the page by what it shows
/// (see StandardPageWidget).
class StandardPage final : public RenderComponent {
 public:
  StandardPage(QString key, ComponentPtr content) : RenderComponent(std::move(key)), children_{std::move(content)} {}

  [[nodiscard]] const ComponentPtr& content() const noexcept { return children_[0]; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
  void children_updated(QWidget& widget) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return children_; }

 private:
  std::array<ComponentPtr, 1> children_;
};

}  // namespace parvola::ui
