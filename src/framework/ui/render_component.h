#pragma once

#include <QWidget>
#include <cstddef>
#include <memory>
#include <span>

#include "framework/ui/build_context.h"
#include "framework/ui/component.h"

namespace parvola::ui {

/// A description that stands for exactly one Qt widget. Its element creates
/// the widget when mounted, applies each new description to it, places the
/// widgets of its children in it, and destroys it when unmounted. Qt does
/// the layout, painting, text, input and accessibility.
class RenderComponent : public Component {
 public:
  /// A new widget showing this description, without a parent. The element
  /// owns it until it is placed in its rendering parent.
  [[nodiscard]] virtual QWidget* create_widget(BuildContext& context) const = 0;

  /// Applies this description to a widget made by create_widget() of the
  /// same kind (after an update in place, or after a rebuild caused by
  /// something the component depends on, such as the theme).
  virtual void update_widget(QWidget& /*widget*/, BuildContext& /*context*/) const {}

  /// Called once the children have taken this description (after the first
  /// build and after each update in place), for a widget that shows
  /// something of what its children show.
  virtual void children_updated(QWidget& /*widget*/) const {}

  /// The child descriptions, one per slot; a null entry is an empty slot.
  [[nodiscard]] virtual std::span<const ComponentPtr> children() const { return {}; }

  /// Places the widget of the child in `slot` into `widget`; `index` is the
  /// number of non-empty slots before it. The default inserts it into the
  /// widget's QBoxLayout at `index`.
  virtual void attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const;

  /// The widget of the child in `slot` is about to go (its subtree is
  /// replaced or removed) and is still whole, for a widget that goes on
  /// showing something of it for a while. The default does nothing.
  virtual void child_leaving(QWidget& /*widget*/, std::size_t /*slot*/, QWidget& /*child*/) const {}

  [[nodiscard]] std::unique_ptr<Element> create_element() const override;

 protected:
  using Component::Component;
};

}  // namespace parvola::ui
