#pragma once

#include <array>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// Takes all the room it is given and centres its child in it, at the
/// child's preferred size.
class Center final : public RenderComponent {
 public:
  explicit Center(ComponentPtr child, QString key = {})
      : RenderComponent(std::move(key)), children_{std::move(child)} {}

  [[nodiscard]] const ComponentPtr& child() const noexcept { return children_[0]; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return children_; }
  void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const override;

 private:
  std::array<ComponentPtr, 1> children_;
};

[[nodiscard]] ComponentPtr center(ComponentPtr child);

}  // namespace parvola::ui
