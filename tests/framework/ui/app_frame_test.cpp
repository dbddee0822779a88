#include "framework/ui/app_frame.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/material_style.h"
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
#include "testing/page_stack_probe.h"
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
  // Qt's own surfaces (menus, tooltips, scroll bars) take the theme too.
  const auto* style = qobject_cast<const MaterialStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->theme(), light_theme());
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

TEST_F(AppFrameFixture, ANewPageReplacesTheStackCrossFadesInAndTakesTheFocus) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(frame());
  tester.pump();
  auto* stack = tester.widgets<PageStackWidget>().front();
  EXPECT_FALSE(testing::PageStackProbe::transition_running(*stack));  // the first page comes at once
  EXPECT_EQ(tester.window()->focusWidget(), top_page(tester));
  EXPECT_EQ(log, (Log{"init home"}));

  log.clear();
  routing->go({page("/nowhere(error)", "error")});
  testing::pump();  // the frame runs; the cross-fade has just begun
  EXPECT_EQ(log, (Log{"dispose home", "init error"}));
  EXPECT_EQ(tester.shown_texts(), (QStringList{"error", "body"}));
  EXPECT_TRUE(testing::PageStackProbe::transition_running(*stack));
  EXPECT_LT(testing::PageStackProbe::top_opacity(*stack), 1.0);
  EXPECT_EQ(tester.window()->focusWidget(), top_page(tester));

  tester.finish_transitions();
  testing::pump();
  EXPECT_FALSE(testing::PageStackProbe::transition_running(*stack));
  EXPECT_EQ(testing::PageStackProbe::top_opacity(*stack), 1.0);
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
  EXPECT_FALSE(testing::PageStackProbe::transition_running(*tester.widgets<PageStackWidget>().front()));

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

  // Hand the process-wide view something that outlives this test's log:
  // a window that asks for more than the screen has gets a share of it,
  // centred, and keeps its minimum.
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  run_app(text("done"), WindowSize{.preferred = QSize(4000, 3000), .screen_share = 0.5, .minimum = QSize(100, 90)});
  testing::pump();
  EXPECT_EQ(log, (Log{"init home", "dispose home"}));
  window = app_root_view()->window();
  EXPECT_EQ(window->size(), QSize(available.width() / 2, available.height() / 2));
  EXPECT_EQ(window->geometry().center(), available.center());
  EXPECT_EQ(window->minimumSize(), QSize(100, 90));
}

// A window that notes each frame it paints, and what ran after which.
class FrameCountingWindow final : public QWidget {
 public:
  explicit FrameCountingWindow(std::vector<std::string>& log) : log_(log) { resize(200, 100); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter(this).fillRect(rect(), Qt::white);
    log_.push_back("painted");
  }

 private:
  std::vector<std::string>& log_;
};

TEST(AfterFirstFrame, RunsAfterTheWindowHasPaintedItsFirstFrameAndNotBefore) {
  std::vector<std::string> log;
  auto window = std::make_unique<FrameCountingWindow>(log);
  after_first_frame(*window, [&] { log.push_back("first"); });
  testing::pump();
  EXPECT_TRUE(log.empty());  // not shown: no frame yet

  window->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty() && log.back() == "first"; }, 10000));
  EXPECT_EQ(log.front(), "painted");

  // Asked again later, it runs in a task of its own, not inside the call.
  after_first_frame(*window, [&] { log.push_back("later"); });
  EXPECT_NE(log.back(), "later");
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.back() == "later"; }, 10000));

  // A window that goes before the task's turn takes the task with it.
  auto gone = std::make_unique<FrameCountingWindow>(log);
  after_first_frame(*gone, [&] { log.push_back("never"); });
  gone->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(gone.get()));
  gone.reset();
  testing::pump();
  EXPECT_EQ(std::count(log.begin(), log.end(), "never"), 0);
}

TEST(InitialWindowGeometry, APreferredSizeShrunkToAShareOfTheScreenGrownToTheMinimumAndCentred) {
  const struct {
    const char* what;
    WindowSize size;
    QRect available;
    QRect expected;
  } cases[] = {
      {"room enough",
       {.preferred = {1280, 720}, .screen_share = 0.85, .minimum = {320, 240}},
       QRect(0, 0, 1920, 1040),
       QRect(320, 160, 1280, 720)},
      // 1280x800 at 150 %: 853x533 logical, less a 27 px panel.
      {"a small screen at 150 %",
       {.preferred = {1280, 720}, .screen_share = 0.85, .minimum = {320, 240}},
       QRect(0, 27, 853, 506),
       QRect(64, 65, 725, 430)},
      {"a screen beside another",
       {.preferred = {1280, 720}, .screen_share = 0.85, .minimum = {320, 240}},
       QRect(1920, 0, 1366, 728),
       QRect(2022, 55, 1161, 618)},
      {"the minimum wins over the share",
       {.preferred = {1280, 720}, .screen_share = 0.5, .minimum = {320, 240}},
       QRect(0, 0, 400, 300),
       QRect(40, 30, 320, 240)},
      {"never past the screen",
       {.preferred = {1280, 720}, .screen_share = 0.85, .minimum = {320, 240}},
       QRect(0, 0, 300, 200),
       QRect(0, 0, 300, 200)},
      {"no minimum",
       {.preferred = {640, 480}, .screen_share = 0.85, .minimum = {}},
       QRect(0, 0, 800, 600),
       QRect(80, 60, 640, 480)},
      {"no screen",
       {.preferred = {640, 480}, .screen_share = 0.85, .minimum = {700, 100}},
       QRect(),
       QRect(0, 0, 700, 480)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(initial_window_geometry(c.size, c.available), c.expected) << c.what;
  }
}

TEST_F(AppFrameFixture, AZeroTransitionShowsANewPageAtOnce) {
  routing->current = {page("/", "home")};
  testing::UiTester tester(
      app_frame({.routing = routing, .title = "t", .theme = light_theme(), .page_transition = {}}));
  tester.pump();
  routing->go({page("/x", "x")});
  testing::pump();
  EXPECT_FALSE(testing::PageStackProbe::transition_running(*tester.widgets<PageStackWidget>().front()));
  EXPECT_EQ(testing::PageStackProbe::top_opacity(*tester.widgets<PageStackWidget>().front()), 1.0);
  EXPECT_EQ(tester.shown_texts(), (QStringList{"x", "body"}));
}

// A page whose content is one block of a colour of its own, to see the
// cross-fade in the window's pixels.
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

TEST_F(AppFrameFixture, EveryStepOfTheCrossFadeReachesTheWindow) {
  const QColor red(220, 20, 20);
  routing->current = {page("/", "home")};
  testing::UiTester tester(app_frame({.routing = routing,
                                      .title = "t",
                                      .theme = light_theme(),
                                      // long enough that no loaded machine sees it end by itself
                                      .page_transition = std::chrono::milliseconds(60'000)}),
                           QSize(400, 300));
  tester.pump();
  const QImage outgoing = on_screen(tester.window());
  routing->go({Page{"/red", center(column({std::make_shared<Swatch>(red), progress_indicator()}))}});
  testing::pump();
  auto* stack = tester.widgets<PageStackWidget>().front();
  ASSERT_TRUE(testing::PageStackProbe::transition_running(*stack));
  QWidget* block = nullptr;
  for (QWidget* w : tester.widgets<QWidget>()) {
    if (w->autoFillBackground() && w->palette().color(QPalette::Window) == red) block = w;
  }
  ASSERT_NE(block, nullptr);
  const QPoint probe = block->mapTo(tester.window(), block->rect().center());
  const QColor background = outgoing.pixelColor(probe);  // what the page that goes showed there

  // Held at three moments of the change, the window shows three different
  // pictures, the block ever less see-through.
  std::vector<QImage> frames;
  std::vector<int> redness;
  for (const int ms : {3'000, 9'000, 24'000}) {
    testing::PageStackProbe::hold_transition_at(*stack, std::chrono::milliseconds(ms));
    const qreal opacity = testing::PageStackProbe::top_opacity(*stack);
    ASSERT_GT(opacity, 0.0) << ms;
    ASSERT_LT(opacity, 1.0) << ms;
    frames.push_back(on_screen(tester.window()));
    const QColor shown = frames.back().pixelColor(probe);
    // Between what the outgoing page showed and the block's colour, as the
    // opacity says.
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
  EXPECT_NE(one, two) << "the spinner's frames stop during the cross-fade";
  EXPECT_TRUE(spinner->running());

  // At its end the page is drawn directly, at full strength.
  tester.finish_transitions();
  EXPECT_EQ(on_screen(tester.window()).pixelColor(probe), red);
  EXPECT_EQ(testing::PageStackProbe::top_opacity(*stack), 1.0);
}

// A page's content: one rectangle of a colour of its own at a fixed place,
// over the page's background.
class Patch final : public RenderComponent {
 public:
  Patch(QColor color, QRect rect) : color_(color), rect_(rect) {}
  QWidget* create_widget(BuildContext&) const override {
    class PatchWidget final : public QWidget {
     public:
      PatchWidget(QColor color, QRect rect) : color_(color), rect_(rect) {}

     protected:
      void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect_, color_); }

     private:
      QColor color_;
      QRect rect_;
    };
    return new PatchWidget(color_, rect_);
  }

 private:
  QColor color_;
  QRect rect_;
};

// How much of `color` shows at a pixel that is `shown` over `background`:
// 0 for the background alone, 1 for the colour at full strength.
double share_of(const QColor& shown, const QColor& color, const QColor& background) {
  // Along the channel where the two differ most, for the best resolution.
  const int channels[3][3] = {{shown.red(), color.red(), background.red()},
                              {shown.green(), color.green(), background.green()},
                              {shown.blue(), color.blue(), background.blue()}};
  int best = 0;
  for (int c = 1; c < 3; ++c) {
    if (std::abs(channels[c][1] - channels[c][2]) > std::abs(channels[best][1] - channels[best][2])) best = c;
  }
  return double(channels[best][0] - channels[best][2]) / double(channels[best][1] - channels[best][2]);
}

TEST_F(AppFrameFixture, APageChangeShowsTheOutgoingPageUntilTheIncomingOneCoversIt) {
  const QColor blue(20, 40, 220);
  const QColor red(220, 20, 20);
  const QRect left(40, 60, 100, 80);
  const QRect right(260, 60, 100, 80);
  routing->current = {Page{"/blue", std::make_shared<Patch>(blue, left)}};
  testing::UiTester tester(app_frame({.routing = routing,
                                      .title = "t",
                                      .theme = light_theme(),
                                      // long enough that no loaded machine sees it end by itself
                                      .page_transition = std::chrono::milliseconds(60'000)}),
                           QSize(400, 300));
  tester.pump();
  const QColor background = light_theme().page_background;
  ASSERT_EQ(on_screen(tester.window()).pixelColor(left.center()), blue);

  routing->go({Page{"/red", std::make_shared<Patch>(red, right)}});
  testing::pump();
  auto* stack = tester.widgets<PageStackWidget>().front();
  ASSERT_TRUE(testing::PageStackProbe::transition_running(*stack));
  // The first frame after the change, then moments all through the change:
  // each shows the outgoing page under the incoming one, their shares
  // adding up to the whole, the incoming one's growing.
  double incoming_before = 0;
  for (const int ms : {-1, 0, 600, 3'000, 6'000, 15'000, 30'000, 45'000, 54'000, 59'400}) {
    if (ms >= 0) testing::PageStackProbe::hold_transition_at(*stack, std::chrono::milliseconds(ms));
    const QImage frame = on_screen(tester.window());
    const double outgoing = share_of(frame.pixelColor(left.center()), blue, background);
    const double incoming = share_of(frame.pixelColor(right.center()), red, background);
    const std::string when = ms < 0 ? "the first frame" : "at " + std::to_string(ms) + " ms";
    EXPECT_GT(std::max(outgoing, incoming), 0.45)
        << when << ": an empty frame (outgoing " << outgoing << ", incoming " << incoming << ")";
    EXPECT_NEAR(outgoing + incoming, 1.0, 0.05) << when << ": outgoing " << outgoing << ", incoming " << incoming;
    EXPECT_GE(incoming, incoming_before - 0.01) << when;
    incoming_before = incoming;
  }
  tester.finish_transitions();
  const QImage last = on_screen(tester.window());
  EXPECT_EQ(last.pixelColor(right.center()), red);
  EXPECT_EQ(last.pixelColor(left.center()), background);
}

TEST_F(AppFrameFixture, AChangeDuringAChangeAndAPagePutOnTopCrossFadeFromWhatIsOnTheScreen) {
  const QColor blue(20, 40, 220);
  const QColor red(220, 20, 20);
  const QColor green(20, 160, 40);
  const QRect left(40, 60, 100, 80);
  const QRect right(260, 60, 100, 80);
  const QRect below(150, 180, 100, 80);
  routing->current = {Page{"/blue", std::make_shared<Patch>(blue, left)}};
  testing::UiTester tester(app_frame({.routing = routing,
                                      .title = "t",
                                      .theme = light_theme(),
                                      .page_transition = std::chrono::milliseconds(60'000)}),
                           QSize(400, 300));
  tester.pump();
  const QColor background = light_theme().page_background;
  auto* stack = tester.widgets<PageStackWidget>().front();
  auto shares = [&](const QImage& frame) {
    return std::array<double, 3>{share_of(frame.pixelColor(left.center()), blue, background),
                                 share_of(frame.pixelColor(right.center()), red, background),
                                 share_of(frame.pixelColor(below.center()), green, background)};
  };

  // Blue to red, held a little way in; then green: it starts from the mix
  // of blue and red on the screen, which fades as a whole.
  routing->go({Page{"/red", std::make_shared<Patch>(red, right)}});
  testing::pump();
  testing::PageStackProbe::hold_transition_at(*stack, std::chrono::milliseconds(1'200));
  const auto held = shares(on_screen(tester.window()));
  ASSERT_GT(held[0], 0.1);
  ASSERT_GT(held[1], 0.1);
  routing->go({Page{"/green", std::make_shared<Patch>(green, below)}});
  testing::pump();
  const auto next = shares(on_screen(tester.window()));
  EXPECT_NEAR(next[0], held[0], 0.05);
  EXPECT_NEAR(next[1], held[1], 0.05);
  EXPECT_NEAR(next[2], 0, 0.05);
  testing::PageStackProbe::hold_transition_at(*stack, std::chrono::milliseconds(6'000));
  const auto later = shares(on_screen(tester.window()));
  EXPECT_NEAR(later[0] / held[0], later[1] / held[1], 0.05);  // the old mix fades as one
  EXPECT_NEAR(later[0] + later[1] + later[2], 1.0, 0.06);
  tester.finish_transitions();
  EXPECT_EQ(shares(on_screen(tester.window()))[2], 1.0);

  // A page put over the green one: the green one stays below, and the new
  // page cross-fades over its picture.
  routing->go(
      {Page{"/green", std::make_shared<Patch>(green, below)}, Page{"/blue", std::make_shared<Patch>(blue, left)}});
  testing::pump();
  EXPECT_TRUE(testing::PageStackProbe::transition_running(*stack));
  testing::PageStackProbe::hold_transition_at(*stack, std::chrono::milliseconds(1'200));
  const auto over = shares(on_screen(tester.window()));
  EXPECT_GT(over[2], 0.1);
  EXPECT_NEAR(over[0] + over[2], 1.0, 0.05);
  tester.finish_transitions();
  EXPECT_EQ(stack->page_count(), 2);
  EXPECT_EQ(shares(on_screen(tester.window()))[0], 1.0);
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
