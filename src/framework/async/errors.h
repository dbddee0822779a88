#pragma once

#include <stdexcept>

namespace parvola::async {

/// An operation was asked of an object in a state that does not allow it,
/// such as adding to a closed channel.
class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// The future's completer went away without completing it.
class BrokenPromise : public std::logic_error {
 public:
  BrokenPromise() : std::logic_error("the completer was destroyed without completing its future") {}
};

}  // namespace parvola::async
