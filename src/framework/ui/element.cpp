/*
 * Keeps a tree of mounted elements in step with the component descriptions they are given. A
 * rebuild yields a new description, and update_child decides whether the child below is kept,
 * updated in place or replaced; mounting and updating then carry on down the tree. Widget changes
 * travel the other way, from child to parent, and lookups climb the parent links. Marking an
 * element dirty only queues it with the scheduler, and rebuild_if_dirty does the work later.
 */
#include "framework/ui/element.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

#include "framework/ui/detail/inherited_element.h"
#include "framework/ui/frame_scheduler.h"

namespace parvola::ui {
namespace {

std::string type_name(const std::type_info& type) {
  int status = 0;
  // The demangled buffer comes from malloc, so it is copied and then freed; on failure it is null,
  // which free accepts, and the raw name is used.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

}  // namespace

Element::~Element() = default;

QWidget* Element::window() const { return scheduler_ ? scheduler_->window() : nullptr; }

bool Element::can_update(const Component& old_component, const Component& new_component) noexcept {
  return typeid(old_component) == typeid(new_component) && old_component.key() == new_component.key() &&
         old_component.has_key() == new_component.has_key();
}

void Element::mount(Element* parent, std::size_t slot, ComponentPtr component, FrameScheduler* scheduler) {
  parent_ = parent;
  slot_ = slot;
  component_ = std::move(component);
  scheduler_ = scheduler;
  depth_ = parent ? parent->depth_ + 1 : 0;
  // Set before first_build so that, if the build throws, unmount still takes down what was mounted
  // instead of returning early.
  mounted_ = true;
  dirty_ = false;
  first_build();
}

void Element::update(ComponentPtr component) {
  auto old = std::exchange(component_, std::move(component));
  // An element still queued from an earlier mark is then passed over by rebuild_if_dirty, unless
  // it is marked again.
  dirty_ = false;
  did_update(old);
}

void Element::unmount() { unmount_subtree(WidgetRelease::destroy); }

void Element::unmount_child(Element& child, WidgetRelease release) { child.unmount_subtree(release); }

void Element::unmount_subtree(WidgetRelease release) {
  if (!mounted_) return;
  unmount_children(release);
  before_unmount();
  // Targets such as providers keep raw pointers to their dependents, so each must drop this one
  // before it goes.
  for (auto* target : dependencies_) target->remove_dependent(this);
  dependencies_.clear();
  if (scheduled_ && scheduler_) scheduler_->forget(this);
  scheduled_ = false;
  dirty_ = false;
  destroy_widget(release);
  mounted_ = false;
}

void Element::mark_needs_build() {
  if (!mounted_ || dirty_) return;
  dirty_ = true;
  // dirty_ may have been cleared by update while the element is still queued; scheduled_ keeps it
  // from being queued twice.
  if (scheduler_ && !scheduled_) {
    scheduled_ = true;
    scheduler_->schedule(this);
  }
}

void Element::rebuild_if_dirty() {
  if (!mounted_ || !dirty_) return;
  // Cleared first, so that a mark made during the rebuild is not wiped afterwards.
  dirty_ = false;
  rebuild();
}

void Element::add_dependency(DependencyTarget* target) {
  for (auto* known : dependencies_) {
    if (known == target) return;
  }
  dependencies_.push_back(target);
}

void Element::child_widget_changed(std::size_t /*slot*/, QWidget* widget) {
  // The slot is replaced at each level: a change in slot 0 of an element that itself sits in slot
  // 2 reaches its parent as slot 2.
  if (parent_) parent_->child_widget_changed(slot_, widget);
}

void Element::child_widget_leaving(std::size_t /*slot*/, QWidget& widget) {
  if (parent_) parent_->child_widget_leaving(slot_, widget);
}

void Element::update_child(std::unique_ptr<Element>& child, const ComponentPtr& component, std::size_t slot) {
  if (!component) {
    if (child) {
      // Announced before unmount, while the widget still exists.
      if (QWidget* leaving = child->widget()) child_widget_leaving(slot, *leaving);
      child->unmount();
      child.reset();
      child_widget_changed(slot, nullptr);
    }
    return;
  }
  if (child) {
    if (child->component_ == component) return;        // identical description: nothing to do
    if (can_update(*child->component_, *component)) {  // same kind and key: in place
      child->update(component);
      return;
    }
    if (QWidget* leaving = child->widget()) child_widget_leaving(slot, *leaving);
    child->unmount();  // anything else: replace
    child.reset();
  }
  auto fresh = component->create_element();
  try {
    fresh->mount(this, slot, component, scheduler_);
  } catch (...) {
    fresh->unmount();  // what was mounted before the failure goes again
    child_widget_changed(slot, nullptr);
    throw;
  }
  child = std::move(fresh);
  child_widget_changed(slot, child->widget());
}

std::shared_ptr<void> Element::provided(Element& /*asker*/, ProviderAspect /*aspect*/) { return nullptr; }

const InheritedComponent* Element::find_inherited(const std::type_info& kind, InheritedLookup lookup) {
  for (Element* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    // Exact type match, so a class derived from kind is not found; the cast below relies on kind
    // being an inherited component's type.
    if (typeid(*ancestor->component_) != kind) continue;
    auto* inherited = static_cast<detail::InheritedElement*>(ancestor);
    if (lookup == InheritedLookup::depend) {
      inherited->add_dependent(this);
      add_dependency(inherited);
    }
    return static_cast<const InheritedComponent*>(ancestor->component_.get());
  }
  return nullptr;
}

std::shared_ptr<void> Element::find_provided(const std::type_info& type, ProviderAspect aspect) {
  for (Element* ancestor = parent_; ancestor; ancestor = ancestor->parent_) {
    // The nearest provider answers and hides those further up, even if it returns null.
    if (ancestor->provides(type)) return ancestor->provided(*this, aspect);
  }
  throw ProviderNotFound("no provider of " + type_name(type) + " above " + type_name(typeid(*component_)));
}

void ComponentElement::perform_build() {
  const ComponentPtr next = build();  // may throw: the child stays as it was
  update_child(child_, next, 0);
}

void ComponentElement::unmount_children(WidgetRelease release) {
  if (!child_) return;
  unmount_child(*child_, release);
  child_.reset();
}

}  // namespace parvola::ui
