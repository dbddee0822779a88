#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace parvola::values {

/// Base of every value-equality type: immutable values compared by their
/// concrete kind and an ordered list of equality properties.
///
/// Declare a kind with values::Kind (kind.h); never implement these by hand.
class Value {
 public:
  virtual ~Value() = default;

  /// The concrete kind's name, for example "GuestSessionNotJoined".
  [[nodiscard]] virtual std::string_view kind_name() const noexcept = 0;

  /// True when `other` is this very object, or of exactly the same concrete
  /// kind with equal equality properties.
  [[nodiscard]] virtual bool equals(const Value& other) const = 0;

  /// Derived from the concrete kind and the properties: equal values have
  /// equal hashes.
  [[nodiscard]] virtual std::size_t hash() const = 0;

  /// The string form: the concrete kind's name alone, no property values.
  [[nodiscard]] std::string to_string() const { return std::string(kind_name()); }

  friend bool operator==(const Value& a, const Value& b) { return a.equals(b); }

 protected:
  Value() = default;
  Value(const Value&) = default;
  Value& operator=(const Value&) = default;
};

/// Equality of two possibly absent values: a present value never equals an
/// absent one.
[[nodiscard]] inline bool equal(const Value* a, const Value* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->equals(*b);
}

template <typename A, typename B>
[[nodiscard]] bool equal(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
  return equal(static_cast<const Value*>(a.get()), static_cast<const Value*>(b.get()));
}

/// Hash functor for unordered containers of shared values.
struct ValueHash {
  std::size_t operator()(const std::shared_ptr<const Value>& v) const { return v ? v->hash() : 0; }
};

/// Equality functor for unordered containers of shared values.
struct ValueEqual {
  bool operator()(const std::shared_ptr<const Value>& a, const std::shared_ptr<const Value>& b) const {
    return equal(a, b);
  }
};

}  // namespace parvola::values
