#pragma once

#include <functional>
#include <memory>

#include "framework/ui/build_context.h"
#include "framework/ui/component.h"

namespace parvola::ui {

class ComponentState;
class StatefulElement;

/// A description whose element keeps a state object: created when the
/// element is mounted, told of each new description, disposed when the
/// element is unmounted.
class StatefulComponent : public Component {
 public:
  [[nodiscard]] virtual std::unique_ptr<ComponentState> create_state() const = 0;
  [[nodiscard]] std::unique_ptr<Element> create_element() const override;

 protected:
  using Component::Component;
};

/// The mutable state of a stateful component. Lives exactly as long as its
/// element is mounted. UI thread only.
class ComponentState {
 public:
  virtual ~ComponentState() = default;
  ComponentState(const ComponentState&) = delete;
  ComponentState& operator=(const ComponentState&) = delete;

  /// Once, after mounting, before the first build.
  virtual void init_state() {}
  /// The element took a new description of the same kind and key; `old` is
  /// the previous one. A build follows.
  virtual void did_update_component(const Component& /*old*/) {}
  /// What the component shows now.
  [[nodiscard]] virtual ComponentPtr build(BuildContext& context) = 0;
  /// Once, when the element is unmounted. The subtree is already gone.
  virtual void dispose() {}

  [[nodiscard]] bool mounted() const noexcept;

 protected:
  ComponentState() = default;

  /// Runs `change` (if any) and rebuilds this component in the next frame.
  /// Does nothing once unmounted.
  void set_state(const std::function<void()>& change = {});

  /// The element's context. Only while mounted.
  [[nodiscard]] BuildContext& context() const;
  /// The current description.
  [[nodiscard]] const ComponentPtr& base_component() const;

 private:
  friend class StatefulElement;
  StatefulElement* element_ = nullptr;
};

/// ComponentState with the typed description `T`.
template <typename T>
class State : public ComponentState {
 public:
  [[nodiscard]] const T& component() const { return static_cast<const T&>(*base_component()); }
};

}  // namespace parvola::ui
