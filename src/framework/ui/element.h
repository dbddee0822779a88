#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "framework/ui/build_context.h"
#include "framework/ui/component.h"

namespace parvola::ui {

class FrameScheduler;

/// What becomes of the widgets of a subtree that is unmounted.
enum class WidgetRelease {
  destroy,        ///< each render element deletes its widget
  with_ancestor,  ///< an ancestor's widget that holds them is deleted right after
};

// The element tree: the mounted life of component descriptions.
//
// Reconciliation, when a parent hands a child slot a new description:
//   1. Identical description object as before: nothing beneath is rebuilt.
//   2. Same concrete kind (typeid) and same key: the element is updated in place.
//   3. Otherwise the old element is unmounted (depth first) and a new one mounted.
//
// Dirty elements are rebuilt together in the next frame (one task on the
// event loop), each once, parents before children. Widgets exist only while
// their element is mounted.

/// Something an element may depend on (an inherited component, a provider).
/// The element removes itself from it when it is unmounted.
class DependencyTarget {
 public:
  virtual void remove_dependent(const Element* dependent) noexcept = 0;

 protected:
  ~DependencyTarget() = default;
};

/// One mounted description. Owned by its parent element (the root by its
/// RootView). UI thread only.
class Element : public BuildContext {
 public:
  Element() = default;
  virtual ~Element();

  [[nodiscard]] const ComponentPtr& component() const override { return component_; }
  [[nodiscard]] QWidget* window() const override;

  [[nodiscard]] Element* parent() const noexcept { return parent_; }
  [[nodiscard]] std::size_t depth() const noexcept { return depth_; }
  [[nodiscard]] std::size_t slot() const noexcept { return slot_; }
  [[nodiscard]] bool mounted() const noexcept { return mounted_; }
  [[nodiscard]] bool dirty() const noexcept { return dirty_; }
  [[nodiscard]] FrameScheduler* scheduler() const noexcept { return scheduler_; }

  /// The widget this subtree places into its nearest rendering ancestor: its
  /// own widget for a render element, its child's for the others. May be null.
  [[nodiscard]] virtual QWidget* widget() const = 0;

  /// Calls `visit` with each mounted child, in slot order.
  virtual void visit_children(const std::function<void(Element&)>& visit) const = 0;

  /// Whether an element showing `old_component` may take `new_component` in
  /// place: the same concrete kind and the same key.
  [[nodiscard]] static bool can_update(const Component& old_component, const Component& new_component) noexcept;

  /// Mounts this element under `parent` (null for a root) at `slot`, then
  /// builds it and its subtree.
  void mount(Element* parent, std::size_t slot, ComponentPtr component, FrameScheduler* scheduler);

  /// Takes a new description of the same kind and key (see can_update), and
  /// rebuilds. Handing the identical object is the caller's business to skip.
  void update(ComponentPtr component);

  /// Unmounts the subtree, children first: states are disposed, subscriptions
  /// cancelled, the widgets made by the subtree destroyed.
  void unmount();

  /// Asks for a rebuild of this element in the next frame. Any number of
  /// calls before that frame give one rebuild.
  void mark_needs_build();

  /// Rebuilds now if dirty (the frame scheduler calls this).
  void rebuild_if_dirty();

  /// Records that this element depends on `target`; the element removes
  /// itself from it when unmounted.
  void add_dependency(DependencyTarget* target);

 protected:
  /// First build, right after the element joined the tree.
  virtual void first_build() = 0;
  /// The description changed (in place); `old` is the previous one.
  virtual void did_update(const ComponentPtr& old) = 0;
  /// Rebuild after mark_needs_build().
  virtual void rebuild() = 0;
  /// Unmounts the children (already done when this runs for the base).
  virtual void unmount_children(WidgetRelease release) = 0;
  /// Releases what this element holds (after its children are unmounted).
  virtual void before_unmount() {}
  /// Destroys the widget this element made (render elements only), unless an
  /// ancestor's widget that holds it is about to be destroyed anyway.
  virtual void destroy_widget(WidgetRelease /*release*/) {}
  /// A different widget now stands for the child subtree at `slot` (mounted,
  /// replaced or removed). Composite elements pass this up; render elements
  /// place the widget in their own.
  virtual void child_widget_changed(std::size_t slot, QWidget* widget);
  /// The widget that stands for the child subtree at `slot` is about to go
  /// with that subtree (replaced or removed), and is still whole. Composite
  /// elements pass this up; render elements tell their component.
  virtual void child_widget_leaving(std::size_t slot, QWidget& widget);

  /// The three rules of reconciliation for one child slot: afterwards
  /// `child` holds the element showing `component` (null for a null
  /// component). If a build below throws, the slot is left consistent: the
  /// element that was there, still mounted, or empty.
  void update_child(std::unique_ptr<Element>& child, const ComponentPtr& component, std::size_t slot);

  /// Unmounts `child` as part of this element's own unmounting.
  static void unmount_child(Element& child, WidgetRelease release);

  /// Whether this element (a provider) provides objects of `type`.
  [[nodiscard]] virtual bool provides(const std::type_info& /*type*/) const noexcept { return false; }
  /// The provided object, for provides(type) elements.
  virtual std::shared_ptr<void> provided(Element& asker, ProviderAspect aspect);

  const InheritedComponent* find_inherited(const std::type_info& kind, InheritedLookup lookup) override;
  std::shared_ptr<void> find_provided(const std::type_info& type, ProviderAspect aspect) override;

 private:
  void unmount_subtree(WidgetRelease release);

  ComponentPtr component_;
  Element* parent_ = nullptr;
  FrameScheduler* scheduler_ = nullptr;
  std::size_t depth_ = 0;
  std::size_t slot_ = 0;
  bool mounted_ = false;
  bool dirty_ = false;
  bool scheduled_ = false;  // in the scheduler's list
  std::vector<DependencyTarget*> dependencies_;

  friend class FrameScheduler;
};

/// An element with at most one child that comes from a build: the base of
/// stateless, stateful, inherited, provider and state-builder elements.
class ComponentElement : public Element {
 public:
  [[nodiscard]] QWidget* widget() const override { return child_ ? child_->widget() : nullptr; }
  void visit_children(const std::function<void(Element&)>& visit) const override {
    if (child_) visit(*child_);
  }
  [[nodiscard]] Element* child() const noexcept { return child_.get(); }

 protected:
  /// The child description for now.
  virtual ComponentPtr build() = 0;

  void first_build() override { perform_build(); }
  void did_update(const ComponentPtr& /*old*/) override { perform_build(); }
  void rebuild() override { perform_build(); }
  void unmount_children(WidgetRelease release) override;
  void perform_build();

 private:
  std::unique_ptr<Element> child_;
};

}  // namespace parvola::ui
