#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "framework/values/detail/deep.h"
#include "framework/values/value.h"

namespace parvola::values {

/// A string usable as a template argument: the name of a value kind.
template <std::size_t N>
struct KindName {
  constexpr KindName(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT: implicit by design
  char chars[N]{};
  [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
};

/// Declares a concrete value kind `Derived` of the family `Base` (itself a
/// Value) named `Name`. `Derived` lists its equality properties, in order, in
/// `auto props() const { return std::tie(a_, b_); }`; a kind without
/// properties writes nothing. Equality, hash and string form follow.
///
///   class Joining final : public values::Kind<Joining, SessionState, "Joining"> {};
template <typename Derived, typename Base, KindName Name>
class Kind : public Base {
  static_assert(std::is_base_of_v<Value, Base>, "a value kind's family must derive from values::Value");

 public:
  using Base::Base;

  [[nodiscard]] std::string_view kind_name() const noexcept final { return Name.view(); }

  [[nodiscard]] bool equals(const Value& other) const final {
    if (this == &other) return true;
    if (typeid(other) != typeid(Derived)) return false;
    return detail::deep_equal(self().props(), static_cast<const Derived&>(other).props());
  }

  [[nodiscard]] std::size_t hash() const final {
    return detail::combine(std::type_index(typeid(Derived)).hash_code(), detail::deep_hash(self().props()));
  }

  /// The empty property list; a kind with properties hides it with its own.
  [[nodiscard]] std::tuple<> props() const { return {}; }

 private:
  [[nodiscard]] const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace parvola::values
