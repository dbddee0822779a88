#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "framework/ui/build_context.h"
#include "framework/ui/component.h"
#include "framework/ui/detail/provider_element.h"
#include "framework/ui/state_source.h"

namespace parvola::ui {

struct ProviderOptions {
  /// Create at the first lookup (true) or as soon as the provider is placed.
  bool lazy = true;
  /// The identity key of the provider description.
  QString key = {};
};

/// A scoped provider of a controller of type C for the subtree below it.
///
/// - Creation is lazy: `create` runs once, at the first lookup from below
///   (context.find<C>()), never when the provider is merely placed.
/// - A plain lookup does not subscribe to the provider's change notices;
///   context.watch<C>() does. The provider listens to the created object's
///   state stream for its own notices.
/// - A new description of the provider (a rebuild above it) keeps the object
///   it created; `create` does not run again.
/// - On removal it cancels its subscription, then starts the object's close
///   without waiting for it. It keeps the object alive until the close has
///   completed; a failed close goes to the uncaught-error report. A provider
///   that never created an object creates nothing and closes nothing.
template <StateSource C>
class Provider final : public detail::ProviderDescription<C> {
 public:
  using Create = typename detail::ProviderDescription<C>::Create;

  Provider(Create create, ComponentPtr child, ProviderOptions options = {})
      : detail::ProviderDescription<C>(std::move(options.key)),
        create_(std::move(create)),
        child_(std::move(child)),
        lazy_(options.lazy) {}

  [[nodiscard]] const ComponentPtr& child() const noexcept override { return child_; }
  [[nodiscard]] const Create* create() const noexcept override { return &create_; }
  [[nodiscard]] bool lazy() const noexcept override { return lazy_; }

 private:
  Create create_;
  ComponentPtr child_;
  bool lazy_;
};

/// A provider of C that creates its object with `create` (lazily unless
/// options.lazy is false).
template <StateSource C>
[[nodiscard]] ComponentPtr provider(typename Provider<C>::Create create, ComponentPtr child,
                                    ProviderOptions options = {}) {
  return std::make_shared<const Provider<C>>(std::move(create), std::move(child), std::move(options));
}

}  // namespace parvola::ui
