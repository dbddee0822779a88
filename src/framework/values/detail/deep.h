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
#include <utility>

#include "framework/values/value.h"

// Property-by-property comparison and hashing for value kinds: values by
// their own equality, sets and maps by content whatever their order, other
// sequences in order, everything else by its own operator==.
//
// Sets and maps are compared by the values of their elements, never by the
// container's own ordering or hashing: a container of shared values orders
// and hashes its elements by pointer, so two elements may be distinct to the
// container and equal as values.
//   - A set (unique keys) is compared as the set of distinct values it holds:
//     every element of one has an equal element in the other, both ways.
//   - A multiset is compared by how many times each distinct value occurs.
//   - A map is a set of entries, a multimap a multiset of entries; an entry
//     equals another when both its key and its mapped value are equal.
// Each hash is the sum over what the comparison counts (distinct values, or
// every element), so equal containers hash alike in any order.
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

// A container that stores each element once under its own key (a set or a
// map), rather than a sequence; whether equal keys may repeat tells a set
// from a multiset.
template <typename T>
concept Keyed = !Text<T> && std::ranges::range<T> && requires {
  typename T::key_type;
};

template <typename T>
concept UniqueKeys = Keyed<T> && requires(T& c, const typename T::value_type& v) {
  { c.insert(v).second } -> std::convertible_to<bool>;
};

template <typename T>
concept Sequence = !Text<T> && !Keyed<T> && std::ranges::sized_range<T>;

template <typename T>
struct is_tuple : std::false_type {};
template <typename... Ts>
struct is_tuple<std::tuple<Ts...>> : std::true_type {};

template <typename T>
struct is_pair : std::false_type {};
template <typename A, typename B>
struct is_pair<std::pair<A, B>> : std::true_type {};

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

// How many elements of `range` equal `x`.
template <typename R, typename E>
std::size_t count_equal(const R& range, const E& x) {
  std::size_t n = 0;
  for (const auto& y : range) {
    if (deep_equal(x, y)) ++n;
  }
  return n;
}

// Whether some element of `range` equals `x`.
template <typename R, typename E>
bool contains_equal(const R& range, const E& x) {
  for (const auto& y : range) {
    if (deep_equal(x, y)) return true;
  }
  return false;
}

// Whether `x`, found at `at` in `range`, is the first element of `range`
// equal to it: each distinct value is counted at its first occurrence.
template <typename R, typename It>
bool first_of_its_value(const R& range, It at) {
  for (auto it = std::ranges::begin(range); it != at; ++it) {
    if (deep_equal(*it, *at)) return false;
  }
  return true;
}

template <typename T>
bool keyed_equal(const T& a, const T& b) {
  if constexpr (UniqueKeys<T>) {
    // As sets of distinct values: each side holds an equal of every element
    // of the other.
    for (const auto& x : a) {
      if (!contains_equal(b, x)) return false;
    }
    for (const auto& y : b) {
      if (!contains_equal(a, y)) return false;
    }
    return true;
  } else {
    // As multisets: each distinct value of `a` occurs as often in `b`. With
    // the sizes equal, that leaves `b` nothing else.
    if (std::ranges::size(a) != std::ranges::size(b)) return false;
    for (auto it = std::ranges::begin(a); it != std::ranges::end(a); ++it) {
      if (!first_of_its_value(a, it)) continue;
      if (count_equal(a, *it) != count_equal(b, *it)) return false;
    }
    return true;
  }
}

template <typename T>
std::size_t keyed_hash(const T& v) {
  std::size_t sum = 0;
  std::size_t counted = 0;
  for (auto it = std::ranges::begin(v); it != std::ranges::end(v); ++it) {
    if constexpr (UniqueKeys<T>) {
      if (!first_of_its_value(v, it)) continue;
    }
    sum += deep_hash(*it);
    ++counted;
  }
  return combine(counted, sum);
}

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
  } else if constexpr (is_pair<T>::value) {
    return deep_equal(a.first, b.first) && deep_equal(a.second, b.second);
  } else if constexpr (is_optional<T>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || deep_equal(*a, *b);
  } else if constexpr (Keyed<T>) {
    return keyed_equal(a, b);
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
  } else if constexpr (is_pair<T>::value) {
    return combine(deep_hash(v.first), deep_hash(v.second));
  } else if constexpr (is_optional<T>::value) {
    return v ? combine(1, deep_hash(*v)) : 0;
  } else if constexpr (Keyed<T>) {
    return keyed_hash(v);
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
