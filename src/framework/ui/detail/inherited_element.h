#pragma once

#include <algorithm>
#include <vector>

#include "framework/ui/element.h"
#include "framework/ui/inherited_component.h"

namespace parvola::ui::detail {

/// The mounted life of an InheritedComponent: remembers the descendants that
/// depend on it and marks them dirty when an update should notify them.
class InheritedElement final : public ComponentElement, public DependencyTarget {
 public:
  void add_dependent(Element* dependent) {
    if (std::find(dependents_.begin(), dependents_.end(), dependent) == dependents_.end())
      dependents_.push_back(dependent);
  }
  void remove_dependent(const Element* dependent) noexcept override { std::erase(dependents_, dependent); }

 protected:
  ComponentPtr build() override { return static_cast<const InheritedComponent&>(*component()).child(); }

  void did_update(const ComponentPtr& old) override {
    const auto& now = static_cast<const InheritedComponent&>(*component());
    if (now.update_should_notify(static_cast<const InheritedComponent&>(*old))) {
      for (auto* dependent : dependents_) dependent->mark_needs_build();
    }
    ComponentElement::did_update(old);
  }

  void before_unmount() override { dependents_.clear(); }

 private:
  std::vector<Element*> dependents_;
};

}  // namespace parvola::ui::detail
