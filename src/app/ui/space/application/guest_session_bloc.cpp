/*
 * Maps guest events to session states through handlers registered at construction. The service's
 * presence messages take the same path: the listener only queues an event, and the handler decides
 * whether it changes anything. Handlers other than retry first check the current state's kind and
 * ignore events that don't fit it. Shutdown goes from the input side inwards: the subscription,
 * then the presentation stream, then the controller base.
 */
#include "app/ui/space/application/guest_session_bloc.h"

#include <stdexcept>
#include <tuple>
#include <utility>

namespace parvola {
namespace {

template <typename Kind, typename Family>
bool is(const std::shared_ptr<const Family>& value) {
  // A null pointer gives false, because dynamic_cast of null is null.
  return dynamic_cast<const Kind*>(value.get()) != nullptr;
}

}  // namespace

// This base is built before Controller, so a null service throws before any controller state
// exists.
detail::GuestSessionBlocFields::GuestSessionBlocFields(std::shared_ptr<SpaceWebSocketService> service)
    : _service(service ? std::move(service)
                       : throw std::invalid_argument("a guest session controller needs a space message service")) {}

GuestSessionBloc::GuestSessionBloc(std::shared_ptr<SpaceWebSocketService> service)
    : GuestSessionBlocFields(std::move(service)), Controller(GuestSessionNotJoined::empty()) {
  on<NameEntered>([this](const NameEntered& event, StateEmitter& emit) { _onNameEntered(event, emit); });
  on<JoinRequested>([this](const JoinRequested& event, StateEmitter& emit) { return _onJoinRequested(event, emit); });
  on<RetryRequested>([this](const RetryRequested& event, StateEmitter& emit) { _onRetryRequested(event, emit); });
  on<PresenceReceived>([this](const PresenceReceived& event, StateEmitter& emit) { _onPresenceReceived(event, emit); });
  // Subscribed last, so each handler is registered before a message can become an event.
  _messageSubscription =
      _service->messages().listen([this](const std::shared_ptr<const SpaceMessage>& message) { _onMessage(message); });
}

async::Future<> GuestSessionBloc::close() {
  // The owner may let go of this controller as soon as close() returns.
  const auto keep_alive = weak_from_this().lock();
  if (_messageSubscription) std::ignore = _messageSubscription->cancel();  // not waited for
  // Resumes in a later task, once the stream's listeners have received its end.
  co_await _presentationEvents.close();
  co_await Controller::close();
}

void GuestSessionBloc::_onNameEntered(const NameEntered& event, StateEmitter& emit) {
  if (!is<GuestSessionNotJoined>(state())) return;
  // The entered text replaces the old one: "A" followed by "An" leaves "An".
  emit(std::make_shared<const GuestSessionNotJoined>(event.name()));
}

async::Future<> GuestSessionBloc::_onJoinRequested(const JoinRequested& /*event*/, StateEmitter& emit) {
  if (!is<GuestSessionNotJoined>(state())) co_return;
  emit(GuestSessionJoining::instance());
}

void GuestSessionBloc::_onRetryRequested(const RetryRequested& /*event*/, StateEmitter& emit) {
  emit(GuestSessionNotJoined::empty());
}

void GuestSessionBloc::_onPresenceReceived(const PresenceReceived& event, StateEmitter& emit) {
  if (!is<GuestSessionJoined>(state())) return;
  // Each report is the full set, not a change: {A, B} followed by {B} leaves {B}.
  emit(std::make_shared<const GuestSessionJoined>(event.guests()));
}

void GuestSessionBloc::_onMessage(const std::shared_ptr<const SpaceMessage>& message) {
  if (const auto* presence = dynamic_cast<const SpacePresenceMessage*>(message.get())) {
    add(std::make_shared<const PresenceReceived>(presence->guests()));
  }
}

}  // namespace parvola
