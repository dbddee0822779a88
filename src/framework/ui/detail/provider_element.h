#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/async/future.h"
#include "framework/async/subscription.h"
#include "framework/async/uncaught_errors.h"
#include "framework/ui/element.h"
#include "framework/ui/state_source.h"

namespace parvola::ui {

template <StateSource C>
class Provider;
template <StateSource C>
class ValueProvider;

namespace detail {

/// The mounted life of Provider<C> and ValueProvider<C> (see provider.h).
template <StateSource C>
class ProviderElement final : public ComponentElement, public DependencyTarget {
 public:
  ~ProviderElement() override = default;

  /// The object, if one exists yet (no creation, no registration).
  [[nodiscard]] const std::shared_ptr<C>& current() const noexcept { return object_; }
  [[nodiscard]] bool created() const noexcept { return owned_; }

  void remove_dependent(const Element* dependent) noexcept override {
    std::erase_if(dependents_, [dependent](const auto& entry) { return entry.first == dependent; });
  }

 protected:
  ComponentPtr build() override {
    if (const auto* p = dynamic_cast<const Provider<C>*>(component().get())) return p->child();
    return static_cast<const ValueProvider<C>&>(*component()).child();
  }

  void first_build() override {
    if (const auto* v = dynamic_cast<const ValueProvider<C>*>(component().get())) {
      adopt(v->value());
    } else if (!static_cast<const Provider<C>&>(*component()).lazy()) {
      obtain();
    }
    ComponentElement::first_build();
  }

  void did_update(const ComponentPtr& old) override {
    // A Provider keeps what it created; a ValueProvider follows its value.
    if (const auto* v = dynamic_cast<const ValueProvider<C>*>(component().get())) {
      if (v->value() != object_) {
        adopt(v->value());
        notify(ProviderAspect::instance);
      }
    }
    ComponentElement::did_update(old);
  }

  void before_unmount() override {
    (void)subscription_.cancel();
    dependents_.clear();
    auto object = std::exchange(object_, nullptr);
    if (!owned_ || !object) return;
    // Start the close and move on. The object stays alive until its close
    // is done, so a close that is still running never outlives its object.
    try {
      auto closing = object->close();
      closing.on_complete([object](const async::Future<>& done) {
        if (done.has_error()) async::report_uncaught(done.error());
      });
    } catch (...) {
      async::report_uncaught(std::current_exception());
    }
  }

  [[nodiscard]] bool provides(const std::type_info& type) const noexcept override { return type == typeid(C); }

  std::shared_ptr<void> provided(Element& asker, ProviderAspect aspect) override {
    obtain();
    if (aspect != ProviderAspect::none) {
      auto found = std::find_if(dependents_.begin(), dependents_.end(),
                                [&asker](const auto& entry) { return entry.first == &asker; });
      if (found == dependents_.end()) {
        dependents_.emplace_back(&asker, aspect);
        asker.add_dependency(this);
      } else if (aspect == ProviderAspect::changes) {
        found->second = aspect;
      }
    }
    return object_;
  }

 private:
  void obtain() {
    if (object_) return;
    const auto* p = dynamic_cast<const Provider<C>*>(component().get());
    if (!p) return;
    auto object = p->create()(*this);
    if (!object) throw std::logic_error("a provider's create function returned no object");
    owned_ = true;
    adopt(std::move(object));
  }

  void adopt(std::shared_ptr<C> object) {
    (void)subscription_.cancel();
    object_ = std::move(object);
    if (!object_) return;
    subscription_ = object_->stream().listen([this](const auto&) { notify(ProviderAspect::changes); });
  }

  // Marks the dependents that asked for `aspect` (those that watch all
  // changes get instance changes too).
  void notify(ProviderAspect aspect) {
    for (const auto& [element, wanted] : dependents_) {
      if (wanted == ProviderAspect::changes || wanted == aspect) element->mark_needs_build();
    }
  }

  std::shared_ptr<C> object_;
  bool owned_ = false;
  async::Subscription subscription_;
  std::vector<std::pair<Element*, ProviderAspect>> dependents_;
};

}  // namespace detail
}  // namespace parvola::ui
