#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"

namespace parvola::ui {

/// What the provider and the state builder need of a controller: its current
/// state, the stream of the states it publishes, and a close. The ui layer
/// knows nothing else of controllers.
template <typename C>
concept StateSource = requires(C& c) {
  c.state();
  c.stream();
  c.close();
};

/// The state type S of a source whose state() is std::shared_ptr<const S>.
template <StateSource C>
using StateOf = std::remove_const_t<typename std::remove_cvref_t<decltype(std::declval<C&>().state())>::element_type>;

}  // namespace parvola::ui
