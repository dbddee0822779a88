#pragma once

#include <QString>
#include <memory>

#include "app/routing/routes.g.h"
#include "app/ui/space/application/guest_session_bloc.h"
#include "framework/routing/typed_route.h"
#include "framework/ui/component.h"

namespace parvola {

/// The typed route of "/": the welcome page. It has no fields; its one
/// shared instance is the only one ever used.
class HomeRoute final : public routing::TypedRoute, public $HomeRoute {
 public:
  /// The shared constant.
  [[nodiscard]] static const std::shared_ptr<const HomeRoute>& instance();

  /// The shared home page content, whatever the arguments.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context, const routing::RouterState& state) const override;

 private:
  HomeRoute() = default;
};

/// The typed route of "/space/:uuid": the page of one space.
class SpaceRoute final : public routing::TypedRoute, public $SpaceRoute {
 public:
  /// `uuid`: the decoded path segment after "/space/", taken as it is.
  explicit SpaceRoute(QString uuid) : uuid_(std::move(uuid)) {}

  [[nodiscard]] const QString& uuid() const noexcept { return uuid_; }

  /// A new SpaceScreen for uuid() under a new provider of GuestSessionBloc
  /// that creates its controller lazily with create_session(). Reads
  /// neither argument. The page's key is the pattern, so a rebuild for
  /// another UUID keeps the provider and what it created.
  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context, const routing::RouterState& state) const override;

  /// The provider's create function: a new message channel, a new
  /// SpaceWebSocketServiceImpl holding it, and a new GuestSessionBloc over
  /// that service, in this order. Reads nothing from `context`; the UUID
  /// goes to none of them.
  [[nodiscard]] static std::shared_ptr<GuestSessionBloc> create_session(ui::BuildContext& context);

 private:
  QString uuid_;
};

/// The home page content, one shared constant: a page frame without a top
/// bar whose body is the two-line welcome text, its lines aligned at the
/// start and the text centred as a whole.
[[nodiscard]] const ui::ComponentPtr& home_page();

}  // namespace parvola
