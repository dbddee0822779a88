// The router as the application frame sees it: the initial location from
// the host, one page at a time keyed by pattern, location changes from the
// host and from go(), back requests, and the error page with its "Home".
#include "framework/routing/router.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/routing/error_page.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/text.h"
#include "framework/ui/top_bar.h"
#include "testing/pump.h"
#include "testing/test_host.h"
#include "testing/ui_tester.h"

namespace parvola::routing {
namespace {

// A route that shows its path parameter, and counts its factory calls.
class Shown final : public TypedRoute {
 public:
  explicit Shown(QString label) : label_(std::move(label)) {}
  ui::ComponentPtr build(ui::BuildContext&, const RouterState&) const override { return ui::text(label_); }

 private:
  QString label_;
};

// Counts the runs of both factories below, so a test can tell how often the router asked for a
// route.
int factory_calls = 0;

std::shared_ptr<const Shown> home_from_state(const RouterState&) {
  ++factory_calls;
  return std::make_shared<const Shown>("home");
}

std::shared_ptr<const Shown> item_from_state(const RouterState& state) {
  ++factory_calls;
  return std::make_shared<const Shown>("item " + state.path_parameter("id"));
}

RouteList table() {
  return {typed_route_entry<Shown>("/", &home_from_state), typed_route_entry<Shown>("/item/:id", &item_from_state)};
}

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override { factory_calls = 0; }

  // May be called several times in one test: each call replaces the host and the router, and the
  // count restarts. The subscription comes last, so notices holds only changes made after the
  // router was created, not its initial location.
  std::shared_ptr<Router> start(const QString& initial) {
    host = std::make_shared<testing::TestHost>(initial);
    router = Router::create(table(), host);
    notices = 0;
    listening = router->changes().listen([this](std::monostate) { ++notices; });
    return router;
  }

  // Reads the first page only; at(0) throws if the router shows none.
  [[nodiscard]] QString page_key() { return router->pages().at(0).key; }

  std::shared_ptr<testing::TestHost> host;
  std::shared_ptr<Router> router;
  int notices = 0;
  // Declared after router, so it is destroyed first, while the fixture still holds the router
  // whose changes it listens to.
  async::Subscription listening;
};

TEST_F(RouterTest, StartsAtTheHostsInitialRoute) {
  struct Row {
    QString initial, location, key;
  };
  // Query and fragment stay in the location but never reach the key of a matched page, which is
  // its pattern. For an unmatched location the key is the whole location plus "(error)", query
  // included. The trailing slash of "/item/7/" is dropped.
  const Row rows[] = {
      {"/", "/", "/"},
      {"", "/", "/"},
      {"?a=1", "/?a=1", "/"},
      {"#top", "/#top", "/"},
      {"/?a=1#top", "/?a=1#top", "/"},
      {"/item/7/", "/item/7", "/item/:id"},
      {"/nowhere?x=1", "/nowhere?x=1", "/nowhere?x=1(error)"},
  };
  for (const Row& row : rows) {
    start(row.initial);
    EXPECT_EQ(router->location(), row.location) << row.initial.toStdString();
    EXPECT_EQ(page_key(), row.key) << row.initial.toStdString();
    // Each row has a fresh host, so a list of exactly one entry means the router reported its
    // normalised location once at the start, even where it equals the initial text.
    EXPECT_EQ(host->reported_locations(), QStringList{row.location});
  }
}

TEST_F(RouterTest, ShowsOnePageAndTheSameOneUntilTheLocationChanges) {
  start("/item/7");
  // This is a copy, so the first content remains available for the comparisons after the router
  // has moved on.
  const auto pages = router->pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(router->pages().at(0).content, pages[0].content);

  router->go(u"/item/7?x=1#f");  // the same matches
  // %37 is the escape for "7", so the decoded id equals the current one and the move counts as no
  // change: no notice, and nothing reported to the host.
  router->go(u"/item/%37");
  testing::pump();
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(router->pages().at(0).content, pages[0].content);
  EXPECT_EQ(host->reported_locations(), QStringList{"/item/7"});

  router->go(u"/item/8");  // same page, new parameter: same key
  testing::pump();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(page_key(), "/item/:id");
  // The key is the pattern and so stays equal, but the content has to be new, since it now carries
  // id 8.
  EXPECT_NE(router->pages().at(0).content, pages[0].content);
  EXPECT_EQ(host->location(), "/item/8");

  router->go(u"/nowhere");
  router->go(u"/elsewhere");
  testing::pump();
  // One notice from "/item/8" plus one for each of the two unmatched locations. Both were sent
  // before a single pump, so successive changes are not merged.
  EXPECT_EQ(notices, 3);
  EXPECT_EQ(page_key(), "/elsewhere(error)");
  EXPECT_EQ(host->reported_locations(), (QStringList{"/item/7", "/item/8", "/nowhere", "/elsewhere"}));
}

TEST_F(RouterTest, FollowsTheRoutesTheHostPushes) {
  start("/");
  host->push("/item/a%20b");
  EXPECT_EQ(router->location(), "/");  // delivered in a later task
  testing::pump();
  EXPECT_EQ(router->location(), "/item/a%20b");
  EXPECT_EQ(router->current().path_parameters().at("id"), "a b");
  EXPECT_EQ(notices, 1);

  // Hostile pushes give a page or the error page and leave the router usable.
  for (const QString& pushed : {QString(":x"), QString("/item/%"), QString(QChar(0)), QString(70000, u'/')}) {
    host->push(pushed);
    testing::pump();
    EXPECT_EQ(router->pages().size(), 1u);
  }
  host->push("/");
  testing::pump();
  EXPECT_EQ(page_key(), "/");
}

TEST_F(RouterTest, BackIsNeverHandledAndThePageStays) {
  start("/item/7");
  const auto before = router->pages();
  // Taken just before the back request, because starting the router and reading its pages may
  // already have run the factory.
  const int calls = factory_calls;
  auto handled = router->handle_back();
  // The answer is there without a pump, and value() below relies on that.
  ASSERT_TRUE(handled.is_completed());
  EXPECT_FALSE(handled.value());
  EXPECT_EQ(factory_calls, calls + 1);  // the route on show was asked whether it may be left
  EXPECT_EQ(router->pages().at(0).content, before[0].content);

  // No entry matched here, so there is no route to ask, and the answer is still false.
  start("/nowhere");
  EXPECT_FALSE(router->handle_back().value());
  EXPECT_EQ(page_key(), "/nowhere(error)");
}

TEST_F(RouterTest, TheHostOutlivingTheRouterIsHarmless) {
  start("/");
  std::weak_ptr<Router> weak = router;
  // The fixture's own subscription is dropped before the router. The weak pointer then expires
  // only if the host holds no owning reference to it.
  listening = {};
  router.reset();
  EXPECT_TRUE(weak.expired());
  // The push and the pump deliver a route after the router is gone; reaching the end without a
  // crash is the check.
  host->push("/item/1");
  testing::pump();
}

TEST(ErrorPage, DescribesTheErrorOrSaysPageNotFound) {
  EXPECT_EQ(error_description(RouteError::no_routes_for("/nowhere")), "RouteError: no routes for location: /nowhere");
  EXPECT_EQ(error_description(std::nullopt), "page not found");
}

// Through the application frame, on screen.
class RouterOnScreen : public RouterTest {
 protected:
  // start() runs first because the frame is given the router it creates. The first pump comes
  // before returning, so callers can search the screen at once.
  std::unique_ptr<testing::UiTester> show(const QString& initial) {
    start(initial);
    auto tester = std::make_unique<testing::UiTester>(ui::app_frame(
        {.routing = router, .title = "Test", .theme = theme::Theme::from_seed(0xFF006A6A, theme::Brightness::light)}));
    tester->pump();
    return tester;
  }
};

TEST_F(RouterOnScreen, TheErrorPageLeadsHome) {
  auto tester = show("/nowhere?x=1");
  EXPECT_NE(tester->find_text("Page Not Found"), nullptr);
  EXPECT_NE(tester->find_shown("RouteError: no routes for location: /nowhere?x=1"), nullptr);
  // Must stop the test on failure, since the next check indexes element 0 and casts its component
  // to SelectableText.
  ASSERT_EQ(tester->elements_of<ui::SelectableText>().size(), 1u);
  EXPECT_EQ(static_cast<const ui::SelectableText&>(*tester->elements_of<ui::SelectableText>()[0]->component()).text(),
            "RouteError: no routes for location: /nowhere?x=1");

  tester->press("Home");
  EXPECT_EQ(router->location(), "/");
  // Lower-case "home" is the label of the home route, not the "Home" button of the error page; the
  // button has to be gone, as checked below.
  EXPECT_NE(tester->find_text("home"), nullptr);
  EXPECT_EQ(tester->find_text("Page Not Found"), nullptr);
  EXPECT_EQ(tester->find_button("Home"), nullptr);
  EXPECT_TRUE(tester->elements_of<ui::TopBar>().empty());
}

TEST_F(RouterOnScreen, ANewParameterUpdatesThePageInPlace) {
  auto tester = show("/item/1");
  EXPECT_NE(tester->find_text("item 1"), nullptr);
  // Kept as the page's identity. Going from "/item/1" to "/item/2" leaves the key at "/item/:id",
  // so the new text must appear under this same parent widget.
  QWidget* page = tester->find_text("item 1")->parentWidget();
  host->push("/item/2");
  tester->pump();
  ASSERT_NE(tester->find_text("item 2"), nullptr);
  EXPECT_EQ(tester->find_text("item 2")->parentWidget(), page);
  EXPECT_EQ(tester->find_text("item 1"), nullptr);

  // Two different unmatched locations are two different pages.
  host->push("/a");
  tester->pump();
  host->push("/b");
  tester->pump();
  // The keys are "/a(error)" and "/b(error)", so the second page replaces the first instead of
  // updating it, and the text for "/a" must be gone.
  EXPECT_NE(tester->find_shown("RouteError: no routes for location: /b"), nullptr);
  EXPECT_EQ(tester->find_shown("RouteError: no routes for location: /a"), nullptr);
}

}  // namespace
}  // namespace parvola::routing
