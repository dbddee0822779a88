#pragma once

#include <array>

#include "framework/ui/render_component.h"

namespace parvola::ui {

struct PageFrameSettings {
  /// Optional: a top bar (top_bar(...)) above the body.
  ComponentPtr top_bar = nullptr;
  /// What fills the rest of the page.
  ComponentPtr body = nullptr;
};

/// The frame of a standard page: an optional top bar and a body below it
/// that takes the remaining room, on the theme's page background. The body
/// keeps Material's layout margins free on its left and right, so that
/// nothing in it (a wrapping text) touches the window's edges.
class PageFrame final : public RenderComponent {
 public:
  explicit PageFrame(PageFrameSettings settings, QString key = {})
      : RenderComponent(std::move(key)), children_{std::move(settings.top_bar), std::move(settings.body)} {}

  /// Logical px kept free on each side of the body in a frame `frame_width`
  /// px wide: 16 in a compact window (narrower than 600 px), 24 otherwise.
  [[nodiscard]] static int body_margin(int frame_width) noexcept;

  [[nodiscard]] const ComponentPtr& top_bar() const noexcept { return children_[0]; }
  [[nodiscard]] const ComponentPtr& body() const noexcept { return children_[1]; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return children_; }
  void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const override;

 private:
  std::array<ComponentPtr, 2> children_;
};

[[nodiscard]] ComponentPtr page_frame(PageFrameSettings settings);

}  // namespace parvola::ui
