#pragma once

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/async/broadcast_channel.h"
#include "framework/async/errors.h"
#include "framework/async/future.h"
#include "framework/async/uncaught_errors.h"
#include "framework/control/detail/controller_core.h"
#include "framework/control/emitter.h"
#include "framework/values/value.h"

namespace parvola::control {

/// The event-to-state controller base: turns events into states through one
/// handler per event class and publishes every newly applied state.
///
/// - Dispatch: add() puts an event on the event channel. Every registration
///   listens to that channel and takes the events that are instances of its
///   class (subclasses included); an event whose class has no registration
///   reaches no handler. A handler therefore always starts in a later task.
/// - Concurrency: a handler starts as soon as its event is delivered, whether
///   or not earlier invocations have finished. Invocations overlap where an
///   asynchronous handler waits; none waits for, drops or cancels another.
/// - States: each invocation gets its own Emitter. An applied state becomes
///   current at once and reaches the state stream's listeners in a later
///   task. A state equal to the current one is ignored once any state has
///   been applied; the initial state does not count, so the first emit of a
///   controller's life is published even when it equals the initial state.
///   Nothing but the state stream hears of a change.
/// - Failures: an error escaping a handler goes to async::report_uncaught();
///   the invocation ends, its emitter is completed, the controller stays open.
/// - close(): (1) closes the event channel and waits, so events already on
///   their way still start their handlers; (2) cancels the emitter of every
///   invocation still in progress, which signals it done; (3) waits for those
///   signals; (4) cancels every registration and waits; (5) closes the state
///   stream and waits. The controller counts as closed from step 5 on; emits
///   after that are ignored. Events added once close has begun are ignored:
///   nothing would handle them.
///
/// Hold a controller by std::shared_ptr. An asynchronous handler that is
/// waiting keeps the controller, its event and its emitter alive until it
/// finishes, so it never resumes into a destroyed object; the owner may drop
/// the controller at any time, also while close() runs. An override of
/// close() that touches its object after waiting holds
/// `weak_from_this().lock()` for as long. (Without shared ownership there is
/// nothing to keep alive, and the owner must outlive every waiting handler.)
/// UI thread only.
///
/// `Event` and `State` are abstract value families (values::Value).
template <typename Event, typename State>
class Controller : public std::enable_shared_from_this<Controller<Event, State>> {
  static_assert(std::is_base_of_v<values::Value, Event>, "a controller's events must be values (values::Value)");
  static_assert(std::is_base_of_v<values::Value, State>, "a controller's states must be values (values::Value)");

 public:
  using EventPtr = std::shared_ptr<const Event>;
  using StatePtr = std::shared_ptr<const State>;
  using StateEmitter = Emitter<State>;

  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  virtual ~Controller() {
    // A close or a waiting invocation may outlive us through the core; no
    // handler of ours may be called any more.
    core_->registrations.clear();
  }

  /// The current state: the initial one until a state is applied.
  [[nodiscard]] const StatePtr& state() const noexcept { return core_->state.current; }

  /// Every newly applied state, each in a later task; ends when the
  /// controller has closed.
  [[nodiscard]] async::Stream<StatePtr> stream() const { return core_->state.states.stream(); }

  /// Dispatches `event` to the handler registered for its class, in a later
  /// task. Ignored once close() has begun. A null event throws
  /// std::invalid_argument.
  void add(EventPtr event) {
    if (!event) throw std::invalid_argument("a controller cannot take a null event");
    if (core_->events.is_closed()) return;
    core_->events.add(std::move(event));
  }

  /// Closes the controller in the order described above. Calling it again
  /// returns the same completion.
  virtual async::Future<> close() {
    if (!core_->closing) core_->closing = close_core(core_);
    return *core_->closing;
  }

  /// True from the moment the state stream is closed, the last step of close.
  [[nodiscard]] bool is_closed() const noexcept { return core_->state.closed(); }

 protected:
  /// `initial` is current until the first state is applied; it is not
  /// published and does not count as applied.
  explicit Controller(StatePtr initial)
      : core_(std::make_shared<Core>(initial ? std::move(initial)
                                             : throw std::invalid_argument("a controller needs an initial state"))) {}

  /// Registers `handler` for the events of class `E` and its subclasses.
  ///
  /// `handler` takes the event (`const E&` or `std::shared_ptr<const E>`)
  /// and the invocation's `StateEmitter&`. It returns nothing (synchronous:
  /// the invocation ends when it returns) or `async::Future<>` (asynchronous:
  /// the invocation ends when that future completes). Both references stay
  /// valid until the invocation ends, also across a coroutine's suspensions;
  /// a capturing lambda may itself be the coroutine, as the registration
  /// outlives every invocation it starts. One registration per class: a
  /// second one for the same class throws async::StateError.
  template <typename E, typename Handler>
  void on(Handler handler) {
    static_assert(std::is_base_of_v<Event, E>, "a handler must be registered for a class of this controller's events");
    constexpr bool by_ref = std::is_invocable_v<const Handler&, const E&, StateEmitter&>;
    constexpr bool by_ptr = std::is_invocable_v<const Handler&, std::shared_ptr<const E>, StateEmitter&>;
    static_assert(by_ref || by_ptr,
                  "a handler takes (const E&, Emitter<State>&) or (std::shared_ptr<const E>, Emitter<State>&)");
    using Result = std::conditional_t<by_ref, std::invoke_result<const Handler&, const E&, StateEmitter&>,
                                      std::invoke_result<const Handler&, std::shared_ptr<const E>, StateEmitter&>>;
    using R = typename Result::type;
    static_assert(std::is_void_v<R> || std::is_same_v<R, async::Future<>>,
                  "a handler returns nothing or async::Future<>");

    const std::type_index type(typeid(E));
    if (std::ranges::find(core_->registered, type) != core_->registered.end()) {
      throw async::StateError(std::string("a handler is already registered for ") + typeid(E).name());
    }
    core_->registered.push_back(type);

    auto shared = std::make_shared<const Handler>(std::move(handler));
    core_->registrations.push_back(core_->events.stream().listen([this, shared](const EventPtr& event) {
      const E* matched = dynamic_cast<const E*>(event.get());
      if (matched == nullptr) return;
      if constexpr (std::is_void_v<R>) {
        run(*shared, matched, event);
      } else {
        run_async(shared, matched, event);
      }
    }));
  }

 private:
  using Core = detail::ControllerCore<Event, State>;

  template <typename E, typename Handler>
  static decltype(auto) call(const Handler& handler, const E* matched, const EventPtr& event, StateEmitter& emitter) {
    if constexpr (std::is_invocable_v<const Handler&, const E&, StateEmitter&>) {
      return handler(*matched, emitter);
    } else {
      return handler(std::shared_ptr<const E>(event, matched), emitter);
    }
  }

  // A synchronous invocation starts and ends inside this call.
  template <typename E, typename Handler>
  void run(const Handler& handler, const E* matched, const EventPtr& event) {
    StateEmitter emitter(Core::state_of(core_));
    try {
      call(handler, matched, event, emitter);
    } catch (...) {
      emitter.complete();
      async::report_uncaught(std::current_exception());
      return;
    }
    emitter.complete();
  }

  // An asynchronous invocation stays in progress until its future completes.
  // Meanwhile its record holds everything the handler may touch when it
  // resumes: the emitter it was handed, the event, the handler and the
  // controller.
  template <typename Handler>
  struct Invocation {
    StateEmitter emitter;
    EventPtr event;
    std::shared_ptr<const Handler> handler;
    std::shared_ptr<const Controller> keep_alive;
  };

  template <typename E, typename Handler>
  void run_async(const std::shared_ptr<const Handler>& handler, const E* matched, const EventPtr& event) {
    // Held from the start: the handler may let go of the last owner before
    // it first waits.
    auto invocation = std::make_shared<Invocation<Handler>>(
        Invocation<Handler>{StateEmitter(Core::state_of(core_)), event, handler, this->weak_from_this().lock()});
    const auto core = core_;
    async::Future<> future = [&] {
      try {
        return call(*handler, matched, event, invocation->emitter);
      } catch (...) {
        return async::Future<>::failed(std::current_exception());
      }
    }();
    if (future.is_completed()) {
      finish(*core, invocation->emitter);
      if (auto error = future.error()) async::report_uncaught(error);
      return;
    }
    core->in_progress.push_back(invocation->emitter);
    // The invocation ends when its handler returns, in that very turn: a
    // close that begins before the next one must not take the finished
    // handler for one that still waits (it would cancel a completed emitter).
    async::detail::on_settled(future, [core, emitter = invocation->emitter] { finish(*core, emitter); });
    // The error is reported in a later task, like every other; until then the
    // record keeps the handler, its event and the controller, which the
    // returning coroutine may still be using, alive.
    future.on_complete([invocation = std::move(invocation)](const async::Future<>& finished) mutable {
      invocation.reset();
      if (auto error = finished.error()) async::report_uncaught(error);
    });
  }

  static void finish(Core& core, const StateEmitter& emitter) {
    emitter.complete();
    std::erase_if(core.in_progress, [&emitter](const StateEmitter& e) { return e.state_ == emitter.state_; });
  }

  static async::Future<> close_core(std::shared_ptr<Core> core) {
    co_await core->events.close();

    std::vector<async::Future<>> done;
    for (const auto& emitter : core->in_progress) {
      emitter.cancel();
      done.push_back(emitter.done());
    }
    co_await async::when_all(std::move(done));

    std::vector<async::Future<>> cancelled;
    for (auto& registration : core->registrations) cancelled.push_back(registration.cancel());
    co_await async::when_all(std::move(cancelled));

    co_await core->state.states.close();
  }

  std::shared_ptr<Core> core_;
};

}  // namespace parvola::control
