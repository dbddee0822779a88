#include "framework/ui/app_frame.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/page_stack_widget.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "framework/ui/render_component.h"
#include "framework/ui/root_view.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/stateful_component.h"
#include "framework/ui/text.h"
#include "framework/ui/text_button.h"
#include "framework/ui/top_bar.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

using Log = std::vector<std::string>;

const theme::Theme& light_theme() {
  static const theme::Theme theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  return theme;
}

class FakeRouting final : public RoutingConfig {
 public:
  std::vector<Page> pages() override { return current; }
  [[nodiscard]] async::Stream<std::monostate> changes() const override { return channel.stream(); }
  async::Future<bool> handle_back() override {
    ++back_requests;
    return async::Future<bool>::ready(false);  // one page: nothing to go back to
  }
  void go(std::vector<Page> pages) {
    current = std::move(pages);
    channel.add({});
  }

  std::vector<Page> current;
  async::BroadcastChannel<std::monostate> channel;
  int back_requests = 0;
};

// Page content with a life of its own, logged.
class Content final : public StatefulComponent {
 public:
  Content(std::string name, Log* log) : name(std::move(name)), log(log) {}
  std::unique_ptr<ComponentState> create_state() const override;
  std::string name;
  Log* log;
};

class ContentState final : public State<Content> {
 public:
  void init_state() override { component().log->push_back("init " + component().name); }
  void did_update_component(const Component&) override { component().log->push_back("keep " + component().name); }
  ComponentPtr build(BuildContext&) override {
    return page_frame({.top_bar = top_bar(QString::fromStdString(component().name)), .body = center(text("body"))});
  }
  void dispose() override { component().log->push_back("dispose " + component().name); }
};

std::unique_ptr<ComponentState> Content::create_state() const { return std::make_unique<ContentState>(); }

struct AppFrameFixture : ::testing::Test {
  std::shared_ptr<FakeRouting> routing = std::make_shared<FakeRouting>();
  Log log;
  QStringList titles;

  ComponentPtr frame() {
    return app_frame({.routing = routing,
                      .title = "Parvola",
                      .theme = light_theme(),
                      .locales = {QLocale(QLocale::English, QLocale::UnitedStates)},
                      .on_title = [this](const QString& title) { titles << title; }});
  }
  Page page(const char* key, const char* name) { return {key, std::make_shared<Content>(name, &log)}; }
  static QWidget* top_page(testing::UiTester& tester) { return tester.widgets<PageStackWidget>().front()->top(); }

  // The platform's Back key (Alt+Left here), pressed in `window` made active.
  static void press_back(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
    testing::pump();
  }
};

TEST_F(AppFrameFixture, GivesTheWindowItsTitleThemeAndLocale) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(frame());
  tester.pump();
  EXPECT_EQ(tester.window()->windowTitle(), "Parvola");
  EXPECT_EQ(titles, QStringList{"Parvola"});
  EXPECT_EQ(tester.window()->palette().color(QPalette::Window), light_theme().palette().color(QPalette::Window));
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(QLocale(), us);
  EXPECT_EQ(tester.window()->locale(), us);
  // No translations are loaded: Qt's own texts stay US English.
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "&Copy");
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"), "Select All");
  // Rebuilt: the title is not handed on again.
  tester.set_root(frame());
  tester.pump();
  EXPECT_EQ(titles, QStringList{"Parvola"});
}

TEST_F(AppFrameFixture, EveryPlatformLocaleResolvesToTheSupportedOne) {
  const AppFrame settings({.routing = routing, .title = "t", .theme = light_theme()});  // no locales: en-US
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  for (const QLocale& platform :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::Japanese, QLocale::Japan), us, QLocale::c()}) {
    EXPECT_EQ(settings.resolve_locale(platform), us) << platform.name().toStdString();
  }
}

TEST_F(AppFrameFixture, TheLightThemeAppliesWhateverThePlatformShows) {
  const AppFrame settings({.routing = routing, .title = "t", .theme = light_theme()});
  for (const auto brightness : {theme::Brightness::light, theme::Brightness::dark}) {
    for (const bool high_contrast : {false, true}) {
      EXPECT_EQ(settings.select_theme({brightness, high_contrast}), light_theme());
    }
  }
  // With the application palette dark, the frame still shows the light theme.
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  EXPECT_EQ(platform_appearance().brightness, theme::Brightness::dark);
  {
    routing->current = {page("/", "home")};
    testing::UiTester tester(frame());
    tester.pump();
    const QImage shot = tester.window()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3, shot.height() - 3)), light_theme().page_background);
  }
  QApplication::setPalette(saved);
}

TEST_F(AppFrameFixture, ANewPageReplacesTheStackFadesInAndTakesTheFocus) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(frame());
  tester.pump();
  auto* stack = tester.widgets<PageStackWidget>().front();
  EXPECT_FALSE(stack->transition_running());  // the first page comes at once
  EXPECT_EQ(tester.window()->focusWidget(), top_page(tester));
  EXPECT_EQ(log, (Log{"init home"}));

  log.clear();
  routing->go({page("/nowhere(error)", "error")});
  testing::pump();  // the frame runs; the fade has just begun
  EXPECT_EQ(log, (Log{"dispose home", "init error"}));
  EXPECT_EQ(tester.shown_texts(), (QStringList{"error", "body"}));
  EXPECT_TRUE(stack->transition_running());
  EXPECT_LT(stack->top_opacity(), 1.0);
  EXPECT_EQ(tester.window()->focusWidget(), top_page(tester));

  tester.finish_transitions();
  testing::pump();
  EXPECT_FALSE(stack->transition_running());
  EXPECT_EQ(stack->top_opacity(), 1.0);
  EXPECT_TRUE(stack->findChildren<QAbstractAnimation*>().isEmpty());  // nothing left ticking
  // Nothing left over the page: the stack holds its pages alone.
  EXPECT_EQ(stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);

  // A whole new list: every page of the old one goes.
  log.clear();
  routing->go({page("/a", "a"), page("/b", "b")});
  tester.pump();
  EXPECT_EQ(log, (Log{"dispose error", "init a", "init b"}));
  EXPECT_EQ(tester.shown_texts(), (QStringList{"b", "body"}));  // only the top is shown
  log.clear();
  routing->go({page("/c", "c")});
  tester.pump();
  EXPECT_EQ(log, (Log{"dispose a", "init c", "dispose b"}));
  EXPECT_EQ(stack->page_count(), 1);
}

TEST_F(AppFrameFixture, APageWithTheSameKeyIsUpdatedInPlace) {
  using test::FakeController;
  using test::Status;
  int creates = 0;
  std::shared_ptr<FakeController> made;
  auto space_page = [&](const char* uuid) {
    const QString title = QString("Space: ") + uuid;
    return Page{"/space/:uuid",
                provider<FakeController>(
                    [&](BuildContext&) {
                      ++creates;
                      made = std::make_shared<FakeController>(std::make_shared<const Status>());
                      return made;
                    },
                    page_frame({.top_bar = top_bar(title),
                                .body = state_builder<FakeController>(
                                    [](BuildContext&, const test::StatusPtr&) { return text("waiting"); })}))};
  };
  routing->current = {space_page("abc")};
  testing::UiTester tester(frame());
  tester.pump();
  QPointer<QWidget> page_widget = top_page(tester);
  auto first = made;

  routing->go({space_page("def")});
  tester.pump();
  EXPECT_EQ(tester.shown_texts(), (QStringList{"Space: def", "waiting"}));
  EXPECT_EQ(top_page(tester), page_widget.data());
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(made, first);
  EXPECT_EQ(first->closes, 0);
  EXPECT_FALSE(tester.widgets<PageStackWidget>().front()->transition_running());

  routing->go({page("/", "home")});
  tester.pump();
  EXPECT_EQ(first->closes, 1);
  EXPECT_TRUE(page_widget.isNull());
  first->closing.complete();
  first.reset();
  made.reset();
  tester.pump();
  EXPECT_EQ(FakeController::alive, 0);
}

TEST_F(AppFrameFixture, TheBackKeyGoesToTheRoutingConfigurationWhileTheFrameIsInTheTree) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(frame());
  tester.pump();
  press_back(tester.window());
  EXPECT_EQ(routing->back_requests, 1);
  EXPECT_EQ(tester.shown_texts(), (QStringList{"home", "body"}));  // nothing to go back to: the page stays

  // Once the frame has left the tree, its shortcut has gone with it.
  tester.set_root(text("no frame"));
  tester.pump();
  press_back(tester.window());
  EXPECT_EQ(routing->back_requests, 1);
}

TEST_F(AppFrameFixture, RunAppShowsTheRootInALaterTaskAndTheBackKeyReachesTheRouting) {
  routing->current = {page("/", "home")};
  ASSERT_EQ(app_root_view(), nullptr);
  run_app(frame(), QSize(640, 480));
  EXPECT_EQ(app_root_view(), nullptr);  // only scheduled
  EXPECT_TRUE(log.empty());
  testing::pump();
  RootView* view = app_root_view();
  ASSERT_NE(view, nullptr);
  QWidget* window = view->window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), QSize(640, 480));
  EXPECT_EQ(window->windowTitle(), "Parvola");
  // Screen readers see an application window named by its title.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Window);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Parvola");
  EXPECT_EQ(log, (Log{"init home"}));
  EXPECT_EQ(window->focusWidget(), window->findChild<PageStackWidget*>()->top());

  press_back(window);
  EXPECT_EQ(routing->back_requests, 1);
  EXPECT_EQ(log, (Log{"init home"}));  // nothing to go back to: the page stays

  // Hand the process-wide view something that outlives this test's log.
  run_app(text("done"));
  testing::pump();
  EXPECT_EQ(log, (Log{"init home", "dispose home"}));
}

TEST_F(AppFrameFixture, AZeroTransitionShowsANewPageAtOnce) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(
      app_frame({.routing = routing, .title = "t", .theme = light_theme(), .page_transition = {}}));
  tester.pump();
  routing->go({page("/x", "x")});
  testing::pump();
  EXPECT_FALSE(tester.widgets<PageStackWidget>().front()->transition_running());
  EXPECT_EQ(tester.widgets<PageStackWidget>().front()->top_opacity(), 1.0);
  EXPECT_EQ(tester.shown_texts(), (QStringList{"x", "body"}));
}

// A page whose content is one block of a colour of its own, to see the
// fade in the window's pixels.
class Swatch final : public RenderComponent {
 public:
  explicit Swatch(QColor color) : color_(color) {}
  QWidget* create_widget(BuildContext&) const override {
    auto* block = new QWidget;
    block->setFixedSize(120, 80);
    QPalette palette = block->palette();
    palette.setColor(QPalette::Window, color_);
    block->setPalette(palette);
    block->setAutoFillBackground(true);
    return block;
  }

 private:
  QColor color_;
};

// What the window shows now: the platform's copy of what was painted and
// flushed (on the offscreen platform, its backing store), after Qt has run
// the repaint that is due.
QImage on_screen(QWidget* window) {
  testing::pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  return window->screen()->grabWindow(window->winId()).toImage();
}

TEST_F(AppFrameFixture, EveryStepOfTheFadeReachesTheWindow) {
  const QColor red(220, 20, 20);
  routing->current = {page("/", "home")};
  testing::UiTester tester(app_frame({.routing = routing,
                                      .title = "t",
                                      .theme = light_theme(),
                                      // long enough that no loaded machine sees it end by itself
                                      .page_transition = std::chrono::milliseconds(60'000)}),
                           QSize(400, 300));
  tester.pump();
  routing->go({Page{"/red", center(column({std::make_shared<Swatch>(red), progress_indicator()}))}});
  testing::pump();
  auto* stack = tester.widgets<PageStackWidget>().front();
  ASSERT_TRUE(stack->transition_running());
  QWidget* block = nullptr;
  for (QWidget* w : tester.widgets<QWidget>()) {
    if (w->autoFillBackground() && w->palette().color(QPalette::Window) == red) block = w;
  }
  ASSERT_NE(block, nullptr);
  const QPoint probe = block->mapTo(tester.window(), block->rect().center());
  const QColor background = light_theme().page_background;

  // Held at three moments of the fade, the window shows three different
  // pictures, the block ever less see-through.
  std::vector<QImage> frames;
  std::vector<int> redness;
  for (const int ms : {3'000, 9'000, 24'000}) {
    stack->hold_transition_at(std::chrono::milliseconds(ms));
    const qreal opacity = stack->top_opacity();
    ASSERT_GT(opacity, 0.0) << ms;
    ASSERT_LT(opacity, 1.0) << ms;
    frames.push_back(on_screen(tester.window()));
    const QColor shown = frames.back().pixelColor(probe);
    // Between the page background and the block's colour, as the opacity says.
    const int expected = qRound(background.green() + (red.green() - background.green()) * opacity);
    EXPECT_NEAR(shown.green(), expected, 3) << "at " << ms << " ms, opacity " << opacity;
    redness.push_back(background.green() - shown.green());
  }
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_NE(frames[1], frames[2]);
  EXPECT_LT(redness[0], redness[1]);
  EXPECT_LT(redness[1], redness[2]);

  // The spinner on the fading page goes on drawing its frames meanwhile.
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  const QRect square(spinner->mapTo(tester.window(), QPoint(0, 0)), spinner->size());
  ProgressIndicatorTestAccess::seek(*spinner, 1000);
  const QImage one = on_screen(tester.window()).copy(square);
  ProgressIndicatorTestAccess::seek(*spinner, 2500);
  const QImage two = on_screen(tester.window()).copy(square);
  EXPECT_NE(one, two) << "the spinner's frames stop during the fade";
  EXPECT_TRUE(spinner->running());

  // At its end the page is drawn directly, at full strength.
  tester.finish_transitions();
  EXPECT_EQ(on_screen(tester.window()).pixelColor(probe), red);
  EXPECT_EQ(stack->top_opacity(), 1.0);
}

TEST_F(AppFrameFixture, PagesAreNamedForScreenReadersAsAPersonNamesThem) {
  struct Row {
    const char* what;
    ComponentPtr content;
    QString name;
  };
  const Row rows[] = {
      {"by its top bar's title", page_frame({.top_bar = top_bar("Space: abc"), .body = center(progress_indicator())}),
       "Space: abc"},
      {"by the first line of its first text",
       page_frame({.body = center(text("Welcome to Parvola\nUse a direct link to join a space"))}),
       "Welcome to Parvola"},
      {"by its title, not by what the body says",
       page_frame({.top_bar = top_bar("Page Not Found"),
                   .body = center(column({selectable_text("RouteError: no routes"), text_button("Home", [] {})}))}),
       "Page Not Found"},
      {"by a selectable text when it is the first", center(selectable_text("first\nsecond")), "first"},
      {"not at all when it shows no text", center(progress_indicator()), ""},
  };
  for (const Row& row : rows) {
    routing->current = {Page{"/page", row.content}};
    testing::UiTester tester(frame());
    tester.pump();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(top_page(tester));
    ASSERT_NE(page, nullptr) << row.what;
    EXPECT_EQ(page->role(), QAccessible::Pane) << row.what;
    EXPECT_EQ(page->text(QAccessible::Name), row.name) << row.what;
  }

  // Updated in place, the page takes the new title as its name.
  routing->current = {Page{"/space/:uuid", page_frame({.top_bar = top_bar("Space: a")})}};
  testing::UiTester tester(frame());
  tester.pump();
  QWidget* page = top_page(tester);
  routing->go({Page{"/space/:uuid", page_frame({.top_bar = top_bar("Space: b")})}});
  tester.pump();
  ASSERT_EQ(top_page(tester), page);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page)->text(QAccessible::Name), "Space: b");
}

}  // namespace
}  // namespace parvola::ui
