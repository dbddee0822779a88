#pragma once

#include <QString>
#include <memory>

#include "app/ui/space/application/guest_session_state.h"
#include "framework/ui/build_context.h"
#include "framework/ui/component.h"
#include "framework/ui/stateless_component.h"

namespace parvola {

/// The page of one space: a top bar titled "Space: " followed by the UUID,
/// and a body that follows the state of the GuestSessionBloc of the
/// enclosing provider (it must stand below one): the centred text
/// "No guests yet" once joined, the centred spinner in every other state.
///
/// Only the body is rebuilt when the controller publishes a state; the
/// frame and the top bar are built again only with the screen itself.
class SpaceScreen final : public ui::StatelessComponent {
 public:
  /// `spaceUuid` is shown unchanged; it is never validated.
  explicit SpaceScreen(QString spaceUuid) : spaceUuid_(std::move(spaceUuid)) {}

  [[nodiscard]] const QString& spaceUuid() const noexcept { return spaceUuid_; }

  /// A new page frame: the title, a top bar with only that title, a state
  /// builder over GuestSessionBloc with space_body() as its body selection.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context) const override;

 private:
  QString spaceUuid_;
};

/// The body for `state`: joined_body() for exactly GuestSessionJoined, the
/// waiting_body() for every other state. Decided by the state's concrete
/// kind alone; the same function for every screen.
[[nodiscard]] ui::ComponentPtr space_body(ui::BuildContext& context,
                                          const std::shared_ptr<const GuestSessionState>& state);

/// The joined body, one shared constant: "No guests yet", centred.
[[nodiscard]] const ui::ComponentPtr& joined_body();

/// The waiting body, one shared constant: the indeterminate spinner, centred.
[[nodiscard]] const ui::ComponentPtr& waiting_body();

}  // namespace parvola
