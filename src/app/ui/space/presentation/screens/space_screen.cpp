/*
 * Builds the space page as a fixed frame whose body is chosen from the session state. The choice
 * falls on one of two shared components, so two states of the same kind yield the same pointer.
 */
#include "app/ui/space/presentation/screens/space_screen.h"

#include <typeinfo>

#include "app/ui/space/application/guest_session_bloc.h"
#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/text.h"
#include "framework/ui/top_bar.h"

namespace parvola {

ui::ComponentPtr SpaceScreen::build(ui::BuildContext&) const {
  QString title = QStringLiteral("Space: ") + spaceUuid_;
  ui::ComponentPtr bar = ui::top_bar(std::move(title));
  ui::ComponentPtr body = ui::state_builder<GuestSessionBloc, GuestSessionState>(&space_body);
  return ui::page_frame({.top_bar = std::move(bar), .body = std::move(body)});
}

ui::ComponentPtr space_body(ui::BuildContext&, const std::shared_ptr<const GuestSessionState>& state) {
  // The concrete kind alone decides; no field of the state is read.
  if (state && typeid(*state) == typeid(GuestSessionJoined)) return joined_body();
  return waiting_body();
}

const ui::ComponentPtr& joined_body() {
  // Built on the first call, then reused by all screens.
  static const ui::ComponentPtr body = ui::center(ui::text(QStringLiteral("No guests yet")));
  return body;
}

const ui::ComponentPtr& waiting_body() {
  static const ui::ComponentPtr body = ui::center(ui::progress_indicator());
  return body;
}

}  // namespace parvola
