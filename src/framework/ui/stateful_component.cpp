/*
 * Ties a ComponentState to the element that hosts it: the element creates the state, points it
 * back at itself and passes builds, updates and unmounting on to it. The state reaches its context
 * and description through that back pointer, and set_state() only marks the element for a later
 * build.
 */
#include "framework/ui/stateful_component.h"

#include <stdexcept>

#include "framework/ui/element.h"

namespace parvola::ui {

/// The mounted life of a StatefulComponent: owns its ComponentState.
class StatefulElement final : public ComponentElement {
 public:
  [[nodiscard]] bool live() const noexcept { return live_; }

 protected:
  void first_build() override {
    state_ = static_cast<const StatefulComponent&>(*component()).create_state();
    state_->element_ = this;
    // Set before init_state(), so that the state already counts as mounted there.
    live_ = true;
    state_->init_state();
    ComponentElement::first_build();
  }

  void did_update(const ComponentPtr& old) override {
    state_->did_update_component(*old);
    ComponentElement::did_update(old);
  }

  ComponentPtr build() override { return state_->build(*this); }

  void before_unmount() override {
    // Cleared first: a set_state() made inside dispose() does nothing, while context() still works
    // until element_ is nulled.
    live_ = false;
    if (!state_) return;
    state_->dispose();
    state_->element_ = nullptr;
    state_.reset();
  }

 private:
  std::unique_ptr<ComponentState> state_;
  bool live_ = false;
};

bool ComponentState::mounted() const noexcept { return element_ && element_->live(); }

void ComponentState::set_state(const std::function<void()>& change) {
  if (!mounted()) return;
  if (change) change();
  element_->mark_needs_build();
}

BuildContext& ComponentState::context() const {
  if (!element_) throw std::logic_error("a component state's context is used while it is not mounted");
  return *element_;
}

const ComponentPtr& ComponentState::base_component() const {
  if (!element_) throw std::logic_error("a component state's description is used while it is not mounted");
  return element_->component();
}

std::unique_ptr<Element> StatefulComponent::create_element() const { return std::make_unique<StatefulElement>(); }

}  // namespace parvola::ui
