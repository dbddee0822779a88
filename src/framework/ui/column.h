#pragma once

#include <vector>

#include "framework/ui/render_component.h"

namespace parvola::ui {

enum class MainAxisAlignment { start, center, end };
enum class CrossAxisAlignment { start, center, end, stretch };

struct ColumnSettings {
  /// Where the children sit when the column is taller than they need.
  MainAxisAlignment main_axis = MainAxisAlignment::start;
  /// How each child sits across the column.
  CrossAxisAlignment cross_axis = CrossAxisAlignment::center;
  /// Logical px between children.
  int spacing = 0;
  bool operator==(const ColumnSettings&) const = default;
};

/// Children one below the other (a QVBoxLayout). Its preferred size is what
/// its children need, so center(column(...)) centres the group as a whole.
class Column final : public RenderComponent {
 public:
  explicit Column(std::vector<ComponentPtr> children, ColumnSettings settings = {}, QString key = {})
      : RenderComponent(std::move(key)), children_(std::move(children)), settings_(settings) {}

  [[nodiscard]] const ColumnSettings& settings() const noexcept { return settings_; }

  [[nodiscard]] QWidget* create_widget(BuildContext& context) const override;
  void update_widget(QWidget& widget, BuildContext& context) const override;
  [[nodiscard]] std::span<const ComponentPtr> children() const override { return children_; }
  void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const override;

 private:
  std::vector<ComponentPtr> children_;
  ColumnSettings settings_;
};

[[nodiscard]] ComponentPtr column(std::vector<ComponentPtr> children, ColumnSettings settings = {});

}  // namespace parvola::ui
