// The space route end to end: from a location through the router to the
// space page, and the channel, service and controller each page makes.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "app/data/services/space_websocket_service_impl.h"
#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "app/routing/routes.h"
#include "app/ui/space/presentation/screens/space_screen.h"
#include "framework/routing/resolution.h"
#include "framework/routing/router.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "framework/ui/text.h"
#include "testing/pump.h"
#include "testing/test_host.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola {
namespace {

using ui::ProgressIndicatorTestAccess;
using ui::ProgressIndicatorWidget;
using ProviderElement = ui::detail::ProviderElement<GuestSessionBloc>;

const QString welcome = QStringLiteral("Welcome to Parvola\nUse a direct link to join a space");

const SpaceWebSocketServiceImpl& service_of(const GuestSessionBloc& bloc) {
  return dynamic_cast<const SpaceWebSocketServiceImpl&>(bloc.service());
}

TEST(SpaceRoute, IsTheSecondAndLastEntry) {
  const routing::RouteList routes = $appRoutes();
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0]->pattern().text(), "/");
  EXPECT_EQ(routes[1]->pattern().text(), "/space/:uuid");
  EXPECT_NE($appRoutes()[1], routes[1]);
  EXPECT_NE($spaceRoute(), $spaceRoute());
  EXPECT_EQ($spaceRoute()->pattern().text(), "/space/:uuid");
}

TEST(SpaceRoute, FromStateTakesTheDecodedUuidAndRequiresIt) {
  const routing::RouteList routes = $appRoutes();
  for (const auto& [location, uuid] :
       {std::pair{u"/space/abc", QString("abc")}, std::pair{u"/space/a%20b", QString("a b")},
        std::pair{u"/space/abc/?x=1#f", QString("abc")}, std::pair{u"/space/%E2%98%83%2F", QString("\u2603/")}}) {
    const routing::Resolution resolution = routing::resolve(routes, location);
    ASSERT_EQ(resolution.entry(), routes[1]) << uuid.toStdString();
    const auto route = $SpaceRoute::_fromState(*resolution.state());
    EXPECT_EQ(route->uuid(), uuid);
    // The router asks one state once and reuses the value; the value lives
    // as long as that state, so the state is held here.
    const auto state = resolution.state();
    const auto kept = std::dynamic_pointer_cast<const SpaceRoute>(routes[1]->route(*state));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->uuid(), uuid);
    EXPECT_EQ(routes[1]->route(*state), kept);
  }
  // A state without the parameter yields no route.
  const routing::Resolution home = routing::resolve(routes, u"/");
  try {
    (void)$SpaceRoute::_fromState(*home.state());
    ADD_FAILURE() << "a route without its uuid";
  } catch (const routing::MissingPathParameter& error) {
    EXPECT_STREQ(error.what(), "no path parameter \"uuid\" for location /");
  }
}

TEST(SpaceRoute, BuildPutsANewScreenUnderALazyProviderAndCreatesAFreshSet) {
  const routing::RouteList routes = $appRoutes();
  const routing::Resolution resolution = routing::resolve(routes, u"/space/abc");
  testing::UiTester tester(ui::text("context"));
  ui::BuildContext& context = *tester.elements_of<ui::Text>().front();
  const SpaceRoute route("abc");
  const auto one = route.build(context, *resolution.state());
  const auto two = route.build(context, *resolution.state());
  EXPECT_NE(one, two);
  const auto* provider = dynamic_cast<const ui::Provider<GuestSessionBloc>*>(one.get());
  ASSERT_NE(provider, nullptr);
  EXPECT_TRUE(provider->lazy());
  EXPECT_FALSE(provider->has_key());
  EXPECT_EQ(provider->value(), nullptr);
  const auto* screen = dynamic_cast<const SpaceScreen*>(provider->child().get());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->spaceUuid(), "abc");
  EXPECT_NE(static_cast<const ui::Provider<GuestSessionBloc>&>(*two).child(), provider->child());

  // The create function: a controller in the first state over a service of
  // its own, whose channel is open with the controller as its one listener.
  ASSERT_NE(provider->create(), nullptr);
  const auto a = (*provider->create())(context);
  const auto b = (*provider->create())(context);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->state(), GuestSessionNotJoined::empty());
  EXPECT_NE(&service_of(*a), &service_of(*b));
  EXPECT_NE(&service_of(*a).channel(), &service_of(*b).channel());
  EXPECT_EQ(service_of(*a).channel().listener_count(), 1u);
  EXPECT_FALSE(service_of(*a).channel().is_closed());
  a->close().on_complete([](const async::Future<>&) {});
  b->close().on_complete([](const async::Future<>&) {});
  testing::pump();
}

struct Shown {
  QString location;
  QString title;  // empty: the error page
};

void PrintTo(const Shown& row, std::ostream* os) { *os << '"' << row.location.toStdString() << '"'; }

class SpaceLocations : public ::testing::TestWithParam<Shown> {};

TEST_P(SpaceLocations, ShowTheSpacePageOrTheErrorPage) {
  const Shown& row = GetParam();
  auto host = std::make_shared<testing::TestHost>(row.location);
  testing::UiTester tester(ui::app_frame(parvola_frame_settings(routing::Router::create($appRoutes(), host))));
  tester.pump();
  if (row.title.isEmpty()) {
    EXPECT_NE(tester.find_text("Page Not Found"), nullptr);
    EXPECT_TRUE(tester.elements_of<SpaceScreen>().empty());
    EXPECT_TRUE(tester.widgets<ProgressIndicatorWidget>().empty());
    return;
  }
  EXPECT_NE(tester.find_text(row.title), nullptr);
  EXPECT_EQ(tester.find_text("Page Not Found"), nullptr);
  EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().size(), 1u);
  EXPECT_EQ(tester.find_text("No guests yet"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locations, SpaceLocations,
                         ::testing::Values(Shown{"/space/abc", "Space: abc"}, Shown{"/space/a%20b", "Space: a b"},
                                           Shown{"/space/abc/", "Space: abc"},
                                           Shown{"/space/abc?x=1#top", "Space: abc"},
                                           Shown{"/space/%3Cb%3E", "Space: <b>"},  // shown as plain text
                                           Shown{"/space/", {}}, Shown{"/space/a/b", {}}, Shown{"/space", {}},
                                           Shown{"/Space/abc", {}}, Shown{"/space//", {}}));

// One router and frame for a whole visit, driven by host pushes.
struct Visit {
  std::shared_ptr<testing::TestHost> host = std::make_shared<testing::TestHost>("/space/abc");
  std::shared_ptr<routing::Router> router = routing::Router::create($appRoutes(), host);
  testing::UiTester tester{ui::app_frame(parvola_frame_settings(router))};

  void go(const QString& location) {
    host->push(location);
    tester.pump();
  }
  [[nodiscard]] std::vector<ui::Element*> providers() const {
    return tester.elements_of<ui::Provider<GuestSessionBloc>>();
  }
  // The controller of the page on show, if it has one.
  [[nodiscard]] std::shared_ptr<GuestSessionBloc> bloc() const {
    const auto found = providers();
    return found.size() == 1 ? static_cast<const ProviderElement&>(*found[0]).current() : nullptr;
  }
};

TEST(SpacePage, MakesOneSetOnItsFirstBuildAndKeepsItWhileTheUuidChanges) {
  testing::UncaughtErrors errors;
  Visit visit;
  // Mounted, not pumped: the first build made exactly one controller, and
  // the page waits.
  ASSERT_EQ(visit.providers().size(), 1u);
  auto* provider = static_cast<ProviderElement*>(visit.providers()[0]);
  EXPECT_TRUE(provider->created());
  std::shared_ptr<GuestSessionBloc> bloc = visit.bloc();
  ASSERT_TRUE(bloc);
  const SpaceWebSocketServiceImpl* service = &service_of(*bloc);
  EXPECT_EQ(service->channel().listener_count(), 1u);
  EXPECT_EQ(visit.tester.widgets<ProgressIndicatorWidget>().size(), 1u);
  visit.tester.pump();
  EXPECT_NE(visit.tester.find_text("Space: abc"), nullptr);
  QPointer<ProgressIndicatorWidget> spinner = visit.tester.widgets<ProgressIndicatorWidget>().front();

  // Another UUID while the page is on show: the page is updated in place;
  // only the title changes.
  for (const QString& uuid : {QString("def"), QString("x y"), QString("abc")}) {
    visit.go("/space/" + QString::fromLatin1(QUrl::toPercentEncoding(uuid)));
    EXPECT_NE(visit.tester.find_text("Space: " + uuid), nullptr) << uuid.toStdString();
    ASSERT_EQ(visit.providers().size(), 1u);
    EXPECT_EQ(visit.providers()[0], provider);
    EXPECT_EQ(visit.bloc(), bloc);
    EXPECT_EQ(&service_of(*visit.bloc()), service);
    EXPECT_EQ(service->channel().listener_count(), 1u);
    EXPECT_FALSE(bloc->is_closed());
    EXPECT_EQ(visit.tester.widgets<ProgressIndicatorWidget>(), std::vector<ProgressIndicatorWidget*>{spinner.data()});
    EXPECT_EQ(visit.tester.shown_texts().filter("Space: ").size(), 1);
  }
  EXPECT_EQ(visit.host->reported_locations(), (QStringList{"/space/abc", "/space/def", "/space/x%20y", "/space/abc"}));
  EXPECT_TRUE(errors.messages().empty());
}

TEST(SpacePage, LeavingClosesTheControllerAndComingBackMakesAFreshSet) {
  testing::UncaughtErrors errors;
  Visit visit;
  visit.tester.pump();
  std::shared_ptr<GuestSessionBloc> first = visit.bloc();
  ASSERT_TRUE(first);
  const std::weak_ptr<GuestSessionBloc> watched = first;
  const auto& first_service = service_of(*first);

  visit.go("/");
  EXPECT_NE(visit.tester.find_text(welcome), nullptr);
  EXPECT_TRUE(visit.providers().empty());
  EXPECT_TRUE(first->is_closed());
  EXPECT_EQ(first_service.channel().listener_count(), 0u);
  EXPECT_FALSE(first_service.channel().is_closed());  // nobody closes the service's channel
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);

  // Back to a space, even the same one: a new channel, service and
  // controller. The old set is still held here, so the addresses differ.
  visit.go("/space/abc");
  const auto second = visit.bloc();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_NE(&service_of(*second), &first_service);
  EXPECT_EQ(service_of(*second).channel().listener_count(), 1u);
  EXPECT_EQ(second->state(), GuestSessionNotJoined::empty());
  EXPECT_NE(visit.tester.find_text("Space: abc"), nullptr);

  // The page held the only other reference: once we let go, the first set
  // is gone.
  first.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(errors.messages().empty());
}

TEST(SpacePage, RemovalStartsTheCloseAndDoesNotWaitForIt) {
  testing::UncaughtErrors errors;
  Visit visit;
  visit.tester.pump();
  const std::weak_ptr<GuestSessionBloc> watched = visit.bloc();
  const SpaceWebSocketServiceImpl* service = &service_of(*watched.lock());

  visit.tester.unmount();
  // Removal has returned: the close has begun (the controller stopped
  // listening to its service) and is still running, which keeps the
  // controller alive.
  const auto closing = watched.lock();
  ASSERT_TRUE(closing);
  EXPECT_FALSE(closing->is_closed());
  EXPECT_EQ(service->channel().listener_count(), 0u);
  // The close finishes in later tasks.
  visit.tester.pump();
  EXPECT_TRUE(closing->is_closed());
  EXPECT_FALSE(service->channel().is_closed());
  EXPECT_TRUE(errors.messages().empty());
}

TEST(SpacePage, TheSpinnerTicksOnlyWhileItCanBeSeen) {
  Visit visit;
  visit.tester.pump();
  QPointer<ProgressIndicatorWidget> spinner = visit.tester.widgets<ProgressIndicatorWidget>().front();
  ASSERT_TRUE(spinner->running());
  const qint64 shown = spinner->animation_time();

  visit.tester.window()->setWindowState(Qt::WindowMinimized);
  visit.tester.pump();
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
  visit.tester.window()->setWindowState(Qt::WindowNoState);
  visit.tester.pump();
  EXPECT_TRUE(spinner->running());
  visit.tester.window()->hide();
  visit.tester.pump();
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
  visit.tester.window()->show();
  visit.tester.pump();
  ASSERT_FALSE(spinner.isNull());
  EXPECT_TRUE(spinner->running());
  EXPECT_GE(spinner->animation_time(), shown);  // the same motion goes on

  // Replaced by another page: no spinner, no timer.
  visit.go("/");
  EXPECT_TRUE(spinner.isNull());
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
}

// A picture of the space page, for people to look at: written to the folder
// named by PARVOLA_SCREENSHOTS when it is set.
TEST(SpacePage, Screenshot) {
  auto host = std::make_shared<testing::TestHost>("/space/3f2a9c1e-0b7d-4e55-9a61-2c8d7e4f1b00");
  testing::UiTester tester(ui::app_frame(parvola_frame_settings(routing::Router::create($appRoutes(), host))),
                           QSize(960, 600));
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  ProgressIndicatorTestAccess::seek(*spinner, 700);  // a moment with a well open arc
  tester.pump();
  EXPECT_FALSE(tester.window()->grab().toImage().isNull());
  const QString folder = qEnvironmentVariable("PARVOLA_SCREENSHOTS");
  if (!folder.isEmpty()) {
    EXPECT_TRUE(tester.save_png(QDir(folder).filePath("space.png")));
  }
}

}  // namespace
}  // namespace parvola
