#pragma once

#include <memory>
#include <optional>

#include "app/data/services/space_websocket_service.h"
#include "app/ui/space/application/guest_session_event.h"
#include "app/ui/space/application/guest_session_presentation.h"
#include "app/ui/space/application/guest_session_state.h"
#include "framework/async/broadcast_channel.h"
#include "framework/async/future.h"
#include "framework/async/subscription.h"
#include "framework/control/controller.h"

namespace parvola {

namespace detail {

// The fields a guest session controller sets before its controller base is
// initialised: the service, then the presentation stream. A base of its own,
// because bases are built before members.
class GuestSessionBlocFields {
 protected:
  explicit GuestSessionBlocFields(std::shared_ptr<SpaceWebSocketService> service);

  std::shared_ptr<SpaceWebSocketService> _service;  // never closed by the controller
  async::BroadcastChannel<std::shared_ptr<const GuestSessionPresentation>> _presentationEvents;
};

}  // namespace detail

/// The guest session controller of one space page.
///
/// Starts in GuestSessionNotJoined::empty(), listens to the service's
/// messages from the end of its construction until close(), and turns events
/// into states:
/// - NameEntered: while not joined, the not-joined state with the entered
///   name as its text; otherwise nothing.
/// - JoinRequested: from not joined (whatever its text), the joining state;
///   otherwise nothing. The service offers no way to join yet, so the
///   handler ends there.
/// - RetryRequested: the empty not-joined state, whatever the current state.
/// - PresenceReceived: while joined, the joined state with the guests
///   reported; otherwise nothing.
/// - A SpacePresenceMessage from the service becomes a PresenceReceived
///   event; no other message kind exists.
/// Nothing is sent on the presentation stream yet.
///
/// Hold it by std::shared_ptr; the service is held for the controller's
/// whole life and left open. UI thread only.
class GuestSessionBloc : private detail::GuestSessionBlocFields,
                         public control::Controller<GuestSessionEvent, GuestSessionState> {
 public:
  /// `service` must not be null (std::invalid_argument).
  explicit GuestSessionBloc(std::shared_ptr<SpaceWebSocketService> service);

  /// Stops listening to the service (without waiting for that), closes the
  /// presentation stream and waits, then closes the controller and waits.
  async::Future<> close() override;

  /// The service this controller listens to, for looking at (it stays the
  /// controller's alone).
  [[nodiscard]] const SpaceWebSocketService& service() const noexcept { return *_service; }

  /// One-shot notices for the page; ends when the controller closes.
  [[nodiscard]] async::Stream<std::shared_ptr<const GuestSessionPresentation>> presentation_events() const {
    return _presentationEvents.stream();
  }

 private:
  void _onNameEntered(const NameEntered& event, StateEmitter& emit);
  async::Future<> _onJoinRequested(const JoinRequested& event, StateEmitter& emit);
  void _onRetryRequested(const RetryRequested& event, StateEmitter& emit);
  void _onPresenceReceived(const PresenceReceived& event, StateEmitter& emit);
  void _onMessage(const std::shared_ptr<const SpaceMessage>& message);

  std::optional<async::Subscription> _messageSubscription;
};

}  // namespace parvola
