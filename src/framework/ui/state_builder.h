#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "framework/async/subscription.h"
#include "framework/ui/build_context.h"
#include "framework/ui/component.h"
#include "framework/ui/state_source.h"
#include "framework/ui/stateful_component.h"

namespace parvola::ui {

/// Shows a body that follows the states of the controller C of the nearest
/// enclosing provider:
///
/// 1. When first placed it looks the provider up once, without subscribing
///    to the provider's change notices (that lookup may create the object).
/// 2. The first build already shows the object's current state.
/// 3. It listens to the object's state stream; every published state, also
///    one equal to the state shown, rebuilds the body (and only the body) in
///    the next frame.
/// 4. Every build registers with the provider for its instance: if the
///    provider ever supplies another object, the builder switches to it and
///    shows its current state.
/// 5. On removal it cancels its subscription; a state delivered after that
///    is ignored. It never closes the object.
///
/// The builder may hand back the identical body object; nothing beneath it
/// is then rebuilt.
template <StateSource C, typename S = StateOf<C>>
class StateBuilder final : public StatefulComponent {
 public:
  using StatePtr = std::shared_ptr<const S>;
  using BodySelection = std::function<ComponentPtr(BuildContext&, const StatePtr&)>;

  explicit StateBuilder(BodySelection builder, QString key = {})
      : StatefulComponent(std::move(key)), builder_(std::move(builder)) {}

  [[nodiscard]] const BodySelection& builder() const noexcept { return builder_; }

  [[nodiscard]] std::unique_ptr<ComponentState> create_state() const override;

 private:
  BodySelection builder_;
};

namespace detail {

template <StateSource C, typename S>
class StateBuilderState final : public State<StateBuilder<C, S>> {
  using StatePtr = typename StateBuilder<C, S>::StatePtr;

 public:
  void init_state() override { follow(this->context().template find<C>(ProviderAspect::none)); }

  ComponentPtr build(BuildContext& context) override {
    auto current = context.template find<C>(ProviderAspect::instance);
    if (current != controller_) follow(std::move(current));
    return this->component().builder()(context, state_);
  }

  void dispose() override {
    (void)subscription_.cancel();
    controller_.reset();
  }

 private:
  void follow(std::shared_ptr<C> controller) {
    (void)subscription_.cancel();
    controller_ = std::move(controller);
    state_ = controller_->state();
    subscription_ = controller_->stream().listen([this](const StatePtr& state) {
      if (!this->mounted()) return;
      state_ = state;
      this->set_state();
    });
  }

  std::shared_ptr<C> controller_;
  StatePtr state_;
  async::Subscription subscription_;
};

}  // namespace detail

template <StateSource C, typename S>
std::unique_ptr<ComponentState> StateBuilder<C, S>::create_state() const {
  return std::make_unique<detail::StateBuilderState<C, S>>();
}

/// A state builder over the controller C of the enclosing provider.
template <StateSource C, typename S = StateOf<C>>
[[nodiscard]] ComponentPtr state_builder(typename StateBuilder<C, S>::BodySelection builder) {
  return std::make_shared<const StateBuilder<C, S>>(std::move(builder));
}

}  // namespace parvola::ui
