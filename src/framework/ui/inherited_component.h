#pragma once

#include <memory>

#include "framework/ui/component.h"

namespace parvola::ui {

/// A description that its descendants find through their build context
/// (context.find<T>() / depend_on<T>()). It shows its child unchanged. When
/// it is replaced in place by a description for which update_should_notify
/// says so, the descendants that depend on it are rebuilt.
class InheritedComponent : public Component {
 public:
  [[nodiscard]] const ComponentPtr& child() const noexcept { return child_; }

  /// Whether descendants that depend on this must rebuild, given the
  /// description this one replaces.
  [[nodiscard]] virtual bool update_should_notify(const InheritedComponent& old) const = 0;

  [[nodiscard]] std::unique_ptr<Element> create_element() const final;

 protected:
  explicit InheritedComponent(ComponentPtr child, QString key = {})
      : Component(std::move(key)), child_(std::move(child)) {}

 private:
  ComponentPtr child_;
};

}  // namespace parvola::ui
