#pragma once

#include <QString>
#include <memory>
#include <utility>

#include "framework/ui/component.h"
#include "framework/ui/detail/provider_element.h"
#include "framework/ui/state_source.h"

namespace parvola::ui {

/// Provides an object that someone else owns to the subtree below: it never
/// creates and never closes. A new description with another object switches
/// the subtree to it; those registered for the instance are rebuilt.
template <StateSource C>
class ValueProvider final : public detail::ProviderDescription<C> {
 public:
  ValueProvider(std::shared_ptr<C> value, ComponentPtr child, QString key = {})
      : detail::ProviderDescription<C>(std::move(key)), value_(std::move(value)), child_(std::move(child)) {}

  [[nodiscard]] const std::shared_ptr<C>* value() const noexcept override { return &value_; }
  [[nodiscard]] const ComponentPtr& child() const noexcept override { return child_; }

 private:
  std::shared_ptr<C> value_;
  ComponentPtr child_;
};

template <StateSource C>
[[nodiscard]] ComponentPtr provider_value(std::shared_ptr<C> value, ComponentPtr child, QString key = {}) {
  return std::make_shared<const ValueProvider<C>>(std::move(value), std::move(child), std::move(key));
}

}  // namespace parvola::ui
