#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace parvola::values {

/// Reading a single-assignment variable before it was set, or setting it twice.
class InitializationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// A variable set exactly once, then read for the rest of the program. A
/// second set, or a get before the set, throws InitializationError naming the
/// variable; the first value stays in place. UI thread only.
template <typename T>
class SingleAssignment {
 public:
  explicit SingleAssignment(std::string_view name) : name_(name) {}
  SingleAssignment(const SingleAssignment&) = delete;
  SingleAssignment& operator=(const SingleAssignment&) = delete;

  void set(T value) {
    if (value_) throw InitializationError("Field '" + name_ + "' has already been initialized.");
    value_.emplace(std::move(value));
  }

  [[nodiscard]] const T& get() const {
    if (!value_) throw InitializationError("Field '" + name_ + "' has not been initialized.");
    return *value_;
  }

  [[nodiscard]] bool is_set() const noexcept { return value_.has_value(); }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
  std::optional<T> value_;
};

}  // namespace parvola::values
