// The application shell: start-up through `_router`, the root component's
// frame settings, and what the user sees at each kind of location.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>

#include "app/parvola_app.h"
#include "app/routing/routes.g.h"
#include "framework/routing/router.h"
#include "framework/theme/theme.h"
#include "framework/ui/app_frame.h"
#include "framework/ui/material_style.h"
#include "framework/ui/page_stack_widget.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/selectable_text_view.h"
#include "framework/ui/text_label.h"
#include "framework/values/single_assignment.h"
#include "testing/page_stack_probe.h"
#include "testing/pump.h"
#include "testing/test_host.h"
#include "testing/ui_tester.h"

namespace parvola {
namespace {

const QString welcome = QStringLiteral("Welcome to Parvola\nUse a direct link to join a space");

std::shared_ptr<routing::Router> router_at(const QString& initial,
                                           std::shared_ptr<testing::TestHost>* host_out = nullptr) {
  auto host = std::make_shared<testing::TestHost>(initial);
  if (host_out) *host_out = host;
  return routing::Router::create($appRoutes(), host);
}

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
  EXPECT_EQ(message_of([] { (void)_router.get(); }), "Field '_router' has not been initialized.");

  auto host = std::make_shared<testing::TestHost>("");
  _router.set(routing::Router::create($appRoutes(), host));
  const auto first = _router.get();
  EXPECT_EQ(message_of([] { _router.set(router_at("/")); }), "Field '_router' has already been initialized.");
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
  EXPECT_EQ(settings.theme, theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light));
  EXPECT_EQ(settings.theme.brightness, theme::Brightness::light);
  EXPECT_FALSE(settings.dark_theme);
  EXPECT_FALSE(settings.high_contrast_theme);
  EXPECT_FALSE(settings.high_contrast_dark_theme);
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
    EXPECT_EQ(frame.resolve_locale(platform), QLocale(QLocale::English, QLocale::UnitedStates));
  }
}

struct Row {
  QString location;
  QString description;  // empty: the welcome page
};

void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.location.toStdString() << '"'; }

class ShellLocations : public ::testing::TestWithParam<Row> {};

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
  ASSERT_EQ(selectable.size(), 1u);
  EXPECT_EQ(static_cast<const ui::SelectableText&>(*selectable[0]->component()).text(), row.description);
  EXPECT_NE(tester.find_shown(row.description), nullptr);

  tester.press("Home");
  EXPECT_NE(tester.find_text(welcome), nullptr);
  EXPECT_EQ(tester.find_text("Page Not Found"), nullptr);
  EXPECT_EQ(tester.find_button("Home"), nullptr);
}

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
  EXPECT_EQ(router->pages().size(), 1u);
  EXPECT_EQ(router->pages()[0].key, "/");
  EXPECT_FALSE(router->handle_back().value());
  tester.pump();
  EXPECT_NE(tester.find_text(welcome), nullptr);
  EXPECT_EQ(host->reported_locations(), (QStringList{"/nowhere", "/"}));
}

// At the least size the window can be made, every page still shows all it
// has: the welcome text whole, the error page's title and its "Home" button
// whole and inside the window (the description wraps and scrolls), the
// space page's top bar and its spinner.
TEST(Shell, EveryPageFitsTheSmallestWindow) {
  const QSize smallest = parvola_window_size().minimum;
  ASSERT_FALSE(smallest.isEmpty());
  const QString long_location = "/" + QString("a-location-that-matches-no-route/").repeated(8);
  const QString space = "/space/0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11";
  for (const QString& location : {QString("/"), QString("/nowhere"), long_location, space}) {
    SCOPED_TRACE(location.toStdString());
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at(location))), smallest);
    tester.pump();
    QWidget* window = tester.window();
    EXPECT_EQ(window->size(), smallest);
    const QRect inside(QPoint(), window->size());
    int checked = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(window) || widget->size().isEmpty()) continue;
      const bool label = qobject_cast<QLabel*>(widget) != nullptr;
      const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
      const bool spinner = qobject_cast<ui::ProgressIndicatorWidget*>(widget) != nullptr;
      if (!label && !button && !spinner) continue;
      const QRect area(widget->mapTo(window, QPoint()), widget->size());
      EXPECT_TRUE(inside.contains(area)) << widget->metaObject()->className() << " at " << area.x() << "," << area.y()
                                         << " " << area.width() << "x" << area.height();
      // A label shows its text whole, or elided where its style says so.
      if (label && widget->toolTip().isEmpty()) {
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << qPrintable(widget->property("text").toString());
      }
      if (button) {
        EXPECT_GE(widget->height(), widget->minimumSizeHint().height());
      }
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

// PNGs of both pages, for people to look at: written to the folder named by
// PARVOLA_SCREENSHOTS when it is set.
TEST(Shell, Screenshots) {
  const QString folder = qEnvironmentVariable("PARVOLA_SCREENSHOTS");
  struct Shot {
    QString location;
    QString name;
    QSize size;
  };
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
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at(location))), size);
    tester.pump();
    const QImage image = tester.window()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    if (!folder.isEmpty()) {
      EXPECT_TRUE(tester.save_png(QDir(folder).filePath(name)));
    }
  }
}

// PNGs of the surfaces over and between the pages, for people to look at:
// the text context menu, a long title's tooltip, a right-to-left title, a
// description scrolled in a short window, and three moments of a page
// change. Written to the folder named by PARVOLA_SCREENSHOTS when it is set.
TEST(Shell, SurfaceScreenshots) {
  const QString folder = qEnvironmentVariable("PARVOLA_SCREENSHOTS");
  auto save = [&](const QImage& image, const char* name) {
    EXPECT_FALSE(image.isNull()) << name;
    if (!folder.isEmpty()) {
      EXPECT_TRUE(image.save(QDir(folder).filePath(name), "PNG")) << name;
    }
  };
  auto close_popups = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip)) {
        widget->close();
      }
    }
    testing::pump();
  };

  // The context menu of the error page's description, its text selected:
  // as a compositing window system shows it, and as X11 without one does.
  auto menu_shot = [&](ui::PopupBackground popups, const char* name) {
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at("/nowhere"))), QSize(640, 400));
    tester.pump();
    QApplication::setStyle(
        new ui::MaterialStyle(theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light), popups));
    auto* view = tester.widgets<ui::SelectableTextView>().front();
    view->selectAll();
    const QPoint at = view->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    testing::pump();
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->isVisible()) menu = candidate;
    }
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(menu->actions().front());
    save(tester.screen_shot(), name);
    close_popups();
  };
  menu_shot(ui::PopupBackground::translucent, "menu.png");
  menu_shot(ui::PopupBackground::opaque, "menu-opaque.png");
  QApplication::setStyle(new ui::MaterialStyle(theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light)));

  {  // A long title's tooltip.
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at("/space/" + QString(300, QChar('x'))))),
                             QSize(640, 400));
    tester.pump();
    auto* label = tester.find_text("Space: " + QString(300, QChar('x')));
    ASSERT_NE(label, nullptr);
    const QPoint at = label->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &event);
    save(tester.screen_shot(), "tooltip.png");
    close_popups();
  }
  {  // A right-to-left title too long for the bar.
    const QString hebrew = QString::fromUtf8("\u05de\u05e8\u05d7\u05d1-\u05e9\u05dc\u05d5\u05dd-").repeated(10);
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(router_at("/space/" + hebrew))), QSize(640, 400));
    tester.pump();
    ASSERT_NE(tester.find_text("Space: " + hebrew), nullptr);
    save(tester.screen_shot(), "rtl-title.png");
  }
  {  // A description too long for a short window, scrolled half way.
    testing::UiTester tester(ui::app_frame(parvola_frame_settings(
                                 router_at("/" + QString("a-location-that-matches-no-route/").repeated(30)))),
                             QSize(360, 400));
    tester.pump();
    auto* view = tester.widgets<ui::SelectableTextView>().front();
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    save(tester.screen_shot(), "scrolled-description.png");
  }
  {  // From the space page to the error page: three moments of the change.
    std::shared_ptr<testing::TestHost> host;
    testing::UiTester tester(
        ui::app_frame(parvola_frame_settings(router_at("/space/0b4fb5b0-6f3c-4bd6-9d3c-0b2d1b7c1a11", &host))),
        QSize(640, 400));
    tester.pump();
    host->push("/nowhere");
    testing::pump();
    auto* stack = tester.widgets<ui::PageStackWidget>().front();
    const auto duration = stack->transition();
    int n = 0;
    for (const double at : {0.03, 0.1, 0.3}) {
      testing::PageStackProbe::hold_transition_at(*stack,
                                                  std::chrono::milliseconds(static_cast<int>(duration.count() * at)));
      const std::string name = "page-change-" + std::to_string(++n) + ".png";
      save(tester.screen_shot(), name.c_str());
    }
  }
}

}  // namespace
}  // namespace parvola
