// The application shell: start-up through `_router`, the root component's
// frame settings, and what the user sees at each kind of location.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLocale>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/routing/router.h"
#include "framework/theme/theme.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/selectable_text.h"
#include "framework/values/single_assignment.h"
#include "testing/test_host.h"
#include "testing/ui_tester.h"

namespace parvola {
namespace {

const QString welcome = QStringLiteral("Welcome to Parvola\nUse a direct link to join a space");

// Builds a separate router over a fresh route table and leaves `_router` alone, so tests can call
// it as often as they like. Pass `host_out` to keep hold of the test host and read later what the
// router reported to it.
std::shared_ptr<routing::Router> router_at(const QString& initial,
                                           std::shared_ptr<testing::TestHost>* host_out = nullptr) {
  auto host = std::make_shared<testing::TestHost>(initial);
  if (host_out) *host_out = host;
  return routing::Router::create($appRoutes(), host);
}

// Returns the text of an InitializationError thrown by `action`, or "no error" when it returns
// normally. Exceptions of other types pass through and fail the calling test.
std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const values::InitializationError& error) {
    return error.what();
  }
  return "no error";
}

// `_router` can be set once per process, so its whole life is one test:
// unset, set by start-up, refused a second time.
TEST(Shell, StartUpSetsTheRouterOnceAndTheRootBuildsFromIt) {
  // Has to run before the set below: SingleAssignment offers no way to clear a value, so the unset
  // state cannot be reached again.
  EXPECT_EQ(message_of([] { (void)_router.get(); }), "Field '_router' has not been initialized.");

  // The host starts with an empty location; the router is expected to turn it into "/", as checked
  // below.
  auto host = std::make_shared<testing::TestHost>("");
  _router.set(routing::Router::create($appRoutes(), host));
  const auto first = _router.get();
  EXPECT_EQ(message_of([] { _router.set(router_at("/")); }), "Field '_router' has already been initialized.");
  // The refused set throws before it touches the stored value, so the first router stays in place.
  EXPECT_EQ(_router.get(), first);

  testing::UiTester tester(ParvolaApp::instance());
  tester.pump();
  EXPECT_NE(tester.find_text(welcome), nullptr);
  EXPECT_EQ(tester.window()->windowTitle(), "Parvola");
  EXPECT_EQ(host->title(), "Parvola");
  EXPECT_EQ(host->location(), "/");

  // Two builds of the root give equal frames over the identical router.
  const auto roots = tester.elements_of<ParvolaApp>();
  ASSERT_EQ(roots.size(), 1u);
  const auto one = ParvolaApp::instance()->build(*roots[0]);
  const auto two = ParvolaApp::instance()->build(*roots[0]);
  // Two distinct components are needed here, or the comparisons below would check one frame
  // against itself.
  ASSERT_NE(one, two);
  const auto& a = static_cast<const ui::AppFrame&>(*one).settings();
  const auto& b = static_cast<const ui::AppFrame&>(*two).settings();
  EXPECT_EQ(a.routing, first);
  EXPECT_EQ(b.routing, first);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.theme, b.theme);
  EXPECT_EQ(a.locales, b.locales);
}

TEST(Shell, FrameSettings) {
  const ui::AppFrameSettings settings = parvola_frame_settings(router_at("/"));
  EXPECT_EQ(settings.title, "Parvola");
  // Written out again rather than taken from the app, so a change of seed colour or brightness has
  // to be repeated here.
  EXPECT_EQ(settings.theme, theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light));
  EXPECT_EQ(settings.theme.brightness, theme::Brightness::light);
  EXPECT_FALSE(settings.dark_theme);
  EXPECT_FALSE(settings.high_contrast_theme);
  EXPECT_FALSE(settings.high_contrast_dark_theme);
  // The mode follows the system, yet with the three alternative themes unset there is only the
  // light one to select, which the loop below confirms for all four combinations.
  EXPECT_EQ(settings.theme_mode, theme::ThemeMode::system);
  ASSERT_EQ(settings.locales.size(), 1u);
  EXPECT_EQ(settings.locales[0].language(), QLocale::English);
  EXPECT_EQ(settings.locales[0].territory(), QLocale::UnitedStates);

  // Dark mode, high contrast and foreign locales still give the light theme
  // and US English.
  const ui::AppFrame frame(settings);
  for (const auto brightness : {theme::Brightness::light, theme::Brightness::dark}) {
    for (const bool high_contrast : {false, true}) {
      EXPECT_EQ(frame.select_theme({.brightness = brightness, .high_contrast = high_contrast}), settings.theme);
    }
  }
  for (const QLocale& platform :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::Japanese, QLocale::Japan)}) {
    // British English shares the language but not the territory, and must still resolve to the one
    // supported locale.
    EXPECT_EQ(frame.resolve_locale(platform), QLocale(QLocale::English, QLocale::UnitedStates));
  }
}

// One case of the location table: where the app starts and the error description it should show. A
// `{}` description is a null QString, for which isEmpty() is also true.
struct Row {
  QString location;
  QString description;  // empty: the welcome page
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without
// it a failing case would be printed as raw bytes instead of its location.
void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.location.toStdString() << '"'; }

class ShellLocations : public ::testing::TestWithParam<Row> {};

// Starts the app at the row's location and checks one of two outcomes. With no description, the
// welcome page must show and the test ends there. Otherwise the error page must show exactly that
// description, and pressing Home must lead to the welcome page with the error page's button gone.
TEST_P(ShellLocations, ShowTheWelcomePageOrTheErrorPage) {
  const Row& row = GetParam();
  testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at(row.location))));
  tester.pump();
  if (row.description.isEmpty()) {
    EXPECT_NE(tester.find_text(welcome), nullptr);
    EXPECT_EQ(tester.find_text("Page Not Found"), nullptr);
    return;
  }
  EXPECT_EQ(tester.find_text(welcome), nullptr);
  EXPECT_NE(tester.find_text("Page Not Found"), nullptr);
  const auto selectable = tester.elements_of<ui::SelectableText>();
  // The next line indexes the first element, and a single match also means that the description is
  // the only selectable text.
  ASSERT_EQ(selectable.size(), 1u);
  EXPECT_EQ(static_cast<const ui::SelectableText&>(*selectable[0]->component()).text(), row.description);
  EXPECT_NE(tester.find_shown(row.description), nullptr);

  tester.press("Home");
  EXPECT_NE(tester.find_text(welcome), nullptr);
  EXPECT_EQ(tester.find_text("Page Not Found"), nullptr);
  EXPECT_EQ(tester.find_button("Home"), nullptr);
}

// The first four rows reach the home page: an empty location counts as "/", and a query or
// fragment does not matter. The others show how the error words a location: a trailing slash is
// dropped ("/nowhere/" becomes "/nowhere"), a query is kept, and letter case counts. A "%" that
// starts no valid escape is itself encoded, so "/%zz/.." reads "/%25zz/..", with the dots left
// unresolved; ":x" becomes "%3Ax".
INSTANTIATE_TEST_SUITE_P(Locations, ShellLocations,
                         ::testing::Values(Row{"/", {}}, Row{"", {}}, Row{"/?a=1", {}}, Row{"/#top", {}},
                                           Row{"/nowhere", "RouteError: no routes for location: /nowhere"},
                                           Row{"/nowhere/", "RouteError: no routes for location: /nowhere"},
                                           Row{"/nowhere?x=1", "RouteError: no routes for location: /nowhere?x=1"},
                                           Row{"/space", "RouteError: no routes for location: /space"},
                                           Row{"/space/", "RouteError: no routes for location: /space"},
                                           Row{"/Space/abc", "RouteError: no routes for location: /Space/abc"},
                                           Row{"/%zz/..", "RouteError: no routes for location: /%25zz/.."},
                                           Row{":x", "RouteError: no routes for location: %3Ax"}));

TEST(Shell, HomeReplacesTheErrorPageForGood) {
  std::shared_ptr<testing::TestHost> host;
  auto router = router_at("/nowhere", &host);
  testing::UiTester tester(ui::app_frame(parvola_frame_settings(router)));
  tester.pump();
  tester.press("Home");
  EXPECT_EQ(router->location(), "/");
  // Home must replace the error page rather than stack on top of it; with two pages here, going
  // back would return to the error.
  EXPECT_EQ(router->pages().size(), 1u);
  EXPECT_EQ(router->pages()[0].key, "/");
  // False means that the router had nothing to go back to. The welcome page must still be there
  // after the next pump.
  EXPECT_FALSE(router->handle_back().value());
  tester.pump();
  EXPECT_NE(tester.find_text(welcome), nullptr);
  // The complete history in order: the failed location is reported too, and the back attempt adds
  // no entry.
  EXPECT_EQ(host->reported_locations(), (QStringList{"/nowhere", "/"}));
}

// PNGs of both pages, for people to look at: written to the folder named by
// PARVOLA_SCREENSHOTS when it is set.
TEST(Shell, Screenshots) {
  // Empty when the variable is unset. The pages are then still built and grabbed, so the test
  // checks rendering in ordinary runs and merely writes no files.
  const QString folder = qEnvironmentVariable("PARVOLA_SCREENSHOTS");
  struct Shot {
    QString location;
    QString name;
    QSize size;
  };
  // The repeat counts make the text far too long for its window: 9 times 36 characters is 324 in a
  // width of 640, and 8 times 33 is 264 in a width of 360.
  const Shot shots[] = {
      {"/", "home.png", QSize(960, 600)},
      {"/nowhere", "error.png", QSize(960, 600)},
      // A long space UUID: the top bar title ends in an ellipsis.
      {"/space/" + QString("0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11").repeated(9), "long-title.png", QSize(640, 400)},
      // A long unmatched location in a narrow window: the description wraps
      // within the body's margins.
      {"/" + QString("a-location-that-matches-no-route/").repeated(8), "error-wrapping.png", QSize(360, 560)},
  };
  for (const auto& [location, name, size] : shots) {
    // A new router and window for each shot, so no page or size carries over from the one before.
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at(location))), size);
    tester.pump();
    const QImage image = tester.window()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (!folder.isEmpty()) {
      EXPECT_TRUE(tester.save_png(QDir(folder).filePath(name)));
    }
  }
}

}  // namespace
}  // namespace parvola
