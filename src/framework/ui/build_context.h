#pragma once

#include <QWidget>
#include <concepts>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "framework/ui/component.h"

namespace parvola::ui {

class InheritedComponent;

/// No enclosing provider of the type asked for.
class ProviderNotFound : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// How a lookup of an enclosing provider ties the asker to it.
enum class ProviderAspect {
  none,      ///< a plain lookup: no notices
  instance,  ///< rebuild when the provider supplies another instance
  changes,   ///< rebuild on every change notice (new instance or new state)
};

/// Whether a lookup of an inherited component ties the asker to it.
enum class InheritedLookup {
  find,    ///< a plain lookup: no rebuilds
  depend,  ///< rebuild the asker when the component found changes
};

/// The place of an element in the tree, as its build sees it. Lookups go up
/// the tree to the nearest enclosing component of the asked kind.
///
///   context.find<ThemeScope>()          nearest inherited component, no dependency
///   context.depend_on<ThemeScope>()     the same, and rebuild this element when it changes
///   context.find<SomeController>()      the object of the nearest Provider<SomeController>,
///                                       created at this first lookup; no notices
///   context.watch<SomeController>()     the same, and rebuild on the provider's notices
///
/// Valid only during a build or while its element is mounted; UI thread only.
class BuildContext {
 public:
  /// The description of the element this context belongs to.
  [[nodiscard]] virtual const ComponentPtr& component() const = 0;

  /// The top-level widget the tree is mounted in.
  [[nodiscard]] virtual QWidget* window() const = 0;

  template <typename T>
  requires std::derived_from<T, InheritedComponent>
  [[nodiscard]] const T* find() { return static_cast<const T*>(find_inherited(typeid(T), InheritedLookup::find)); }

  template <typename T>
  requires std::derived_from<T, InheritedComponent>
  [[nodiscard]] const T* depend_on() {
    return static_cast<const T*>(find_inherited(typeid(T), InheritedLookup::depend));
  }

  /// The object of the nearest enclosing provider of T. Throws
  /// ProviderNotFound if there is none.
  template <typename T>
  requires(!std::derived_from<T, InheritedComponent>) [[nodiscard]] std::shared_ptr<T> find() {
    return std::static_pointer_cast<T>(find_provided(typeid(T), ProviderAspect::none));
  }

  template <typename T>
  requires(!std::derived_from<T, InheritedComponent>) [[nodiscard]] std::shared_ptr<T> watch() {
    return std::static_pointer_cast<T>(find_provided(typeid(T), ProviderAspect::changes));
  }

  /// Lookup with an explicit aspect (the state builder registers for
  /// `instance` on every build).
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> find(ProviderAspect aspect) {
    return std::static_pointer_cast<T>(find_provided(typeid(T), aspect));
  }

 protected:
  BuildContext() = default;
  ~BuildContext() = default;
  BuildContext(const BuildContext&) = delete;
  BuildContext& operator=(const BuildContext&) = delete;

  /// The nearest enclosing inherited component of exactly this kind, or null.
  virtual const InheritedComponent* find_inherited(const std::type_info& kind, InheritedLookup lookup) = 0;
  /// The nearest enclosing provider's object (created if need be).
  virtual std::shared_ptr<void> find_provided(const std::type_info& type, ProviderAspect aspect) = 0;
};

}  // namespace parvola::ui
