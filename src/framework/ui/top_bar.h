#pragma once

#include <QString>
#include <array>

#include "framework/ui/render_component.h"

namespace parvola::ui {

/// The object name of a top bar's widget, by which a page finds its title.
inline constexpr char kTopBarObjectName[] = "top_bar";

/// The Material 3 small top app bar: a bar of the theme's height and colour
/// with its title at the start, in the title-large style, on one line: a
/// title too long for the bar ends in "…" (the whole title stays its
/// tooltip and what screen readers read).
class TopBar final : public RenderComponent {
 public:
  explicit TopBar(ComponentPtr title, QString key = {})
      : RenderComponent(std::move(key)), children_{std::move(title)} {}

  [[nodiscard]] const ComponentPtr& title() const noexcept { return children_[0]; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return children_; }
  void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const override;

 private:
  std::array<ComponentPtr, 1> children_;
};

/// A top bar whose title is the text `title`.
[[nodiscard]] ComponentPtr top_bar(QString title);
/// A top bar with any title component (text in it takes the title style).
[[nodiscard]] ComponentPtr top_bar(ComponentPtr title);

}  // namespace parvola::ui
