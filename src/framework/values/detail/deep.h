#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "framework/values/value.h"

// Property-by-property comparison and hashing for value kinds: values by
// their own equality, sets by content, maps by keys and values, other
// sequences in order, everything else by its own operator==.
namespace parvola::values::detail {

template <typename T>
concept ValueType = std::is_base_of_v<Value, std::remove_cvref_t<T>>;

template <typename T>
concept SharedValue = requires {
  typename T::element_type;
}
&&std::is_same_v<T, std::shared_ptr<typename T::element_type>>&& ValueType<typename T::element_type>;

template <typename T>
concept Text = std::is_convertible_v<const T&, std::string_view>;

template <typename T>
concept MapLike = !Text<T> && std::ranges::range<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};

template <typename T>
concept SetLike = !Text<T> && !MapLike<T> && std::ranges::range<T> && requires {
  typename T::key_type;
};

template <typename T>
concept Sequence = !Text<T> && !MapLike<T> && !SetLike<T> && std::ranges::sized_range<T>;

template <typename T>
struct is_tuple : std::false_type {};
template <typename... Ts>
struct is_tuple<std::tuple<Ts...>> : std::true_type {};

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

inline std::size_t combine(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename T>
bool deep_equal(const T& a, const T& b);
template <typename T>
std::size_t deep_hash(const T& v);

template <typename T>
bool deep_equal(const T& a, const T& b) {
  if constexpr (ValueType<T>) {
    return a.equals(b);
  } else if constexpr (SharedValue<T>) {
    return equal(a, b);
  } else if constexpr (is_tuple<T>::value) {
    return std::apply(
        [&b](const auto&... xs) {
          return std::apply([&xs...](const auto&... ys) { return (deep_equal(xs, ys) && ...); }, b);
        },
        a);
  } else if constexpr (is_optional<T>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || deep_equal(*a, *b);
  } else if constexpr (MapLike<T>) {
    if (std::ranges::size(a) != std::ranges::size(b)) return false;
    for (const auto& [key, value] : a) {
      auto it = b.find(key);
      if (it == b.end() || !deep_equal(value, it->second)) return false;
    }
    return true;
  } else if constexpr (SetLike<T>) {
    if (std::ranges::size(a) != std::ranges::size(b)) return false;
    for (const auto& x : a) {
      if (b.find(x) != b.end()) continue;
      bool found = false;
      for (const auto& y : b) {
        if (deep_equal(x, y)) {
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    return true;
  } else if constexpr (Sequence<T>) {
    if (std::ranges::size(a) != std::ranges::size(b)) return false;
    auto ib = std::ranges::begin(b);
    for (const auto& x : a) {
      if (!deep_equal(x, *ib)) return false;
      ++ib;
    }
    return true;
  } else {
    return a == b;
  }
}

template <typename T>
std::size_t deep_hash(const T& v) {
  if constexpr (ValueType<T>) {
    return v.hash();
  } else if constexpr (SharedValue<T>) {
    return v ? v->hash() : 0;
  } else if constexpr (is_tuple<T>::value) {
    std::size_t seed = std::tuple_size_v<T>;
    std::apply([&seed](const auto&... xs) { ((seed = combine(seed, deep_hash(xs))), ...); }, v);
    return seed;
  } else if constexpr (is_optional<T>::value) {
    return v ? combine(1, deep_hash(*v)) : 0;
  } else if constexpr (MapLike<T>) {
    // Order-independent: equal maps may iterate in different orders.
    std::size_t sum = std::ranges::size(v);
    for (const auto& [key, value] : v) sum += combine(deep_hash(key), deep_hash(value));
    return sum;
  } else if constexpr (SetLike<T>) {
    std::size_t sum = std::ranges::size(v);
    for (const auto& x : v) sum += deep_hash(x);
    return sum;
  } else if constexpr (Sequence<T>) {
    std::size_t seed = std::ranges::size(v);
    for (const auto& x : v) seed = combine(seed, deep_hash(x));
    return seed;
  } else if constexpr (Text<T>) {
    return std::hash<std::string_view>{}(std::string_view(v));
  } else {
    return std::hash<T>{}(v);
  }
}

}  // namespace parvola::values::detail
