#pragma once

#include <algorithm>
#include <exception>
#include <functional>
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

namespace detail {

/// What the provider element needs of its description; Provider<C> and
/// ValueProvider<C> are the two kinds.
template <StateSource C>
class ProviderDescription : public Component {
 public:
  using Create = std::function<std::shared_ptr<C>(BuildContext&)>;

  [[nodiscard]] virtual const ComponentPtr& child() const noexcept = 0;
  /// Set for a provider that creates and owns its object.
  [[nodiscard]] virtual const Create* create() const noexcept { return nullptr; }
  [[nodiscard]] virtual bool lazy() const noexcept { return true; }
  /// Set for a provider of someone else's object.
  [[nodiscard]] virtual const std::shared_ptr<C>* value() const noexcept { return nullptr; }

  [[nodiscard]] std::unique_ptr<Element> create_element() const final;

 protected:
  using Component::Component;
};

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
  [[nodiscard]] const ProviderDescription<C>& description() const {
    return static_cast<const ProviderDescription<C>&>(*component());
  }

  ComponentPtr build() override { return description().child(); }

  void first_build() override {
    if (const auto* value = description().value()) {
      adopt(*value);
    } else if (!description().lazy()) {
      obtain();
    }
    ComponentElement::first_build();
  }

  void did_update(const ComponentPtr& old) override {
    // A creating provider keeps what it created; a value provider follows
    // its value.
    if (const auto* value = description().value(); value && *value != object_) {
      adopt(*value);
      notify(ProviderAspect::instance);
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
    const auto* create = description().create();
    if (!create) return;
    auto object = (*create)(*this);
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

template <StateSource C>
std::unique_ptr<Element> ProviderDescription<C>::create_element() const {
  return std::make_unique<ProviderElement<C>>();
}

}  // namespace detail
}  // namespace parvola::ui
