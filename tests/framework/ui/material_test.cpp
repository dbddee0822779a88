#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/detail/direct_paint.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/selectable_text_view.h"
#include "framework/ui/text.h"
#include "framework/ui/text_button.h"
#include "framework/ui/text_button_widget.h"
#include "framework/ui/text_label.h"
#include "framework/ui/theme_scope.h"
#include "framework/ui/top_bar.h"
#include "framework/ui/window_sight.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

const theme::Theme& app_theme() {
  static const theme::Theme theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  return theme;
}

ComponentPtr themed(ComponentPtr child) { return theme_scope(app_theme(), std::move(child)); }

TEST(Material, PageTextTopBarAndFrameTakeTheThemesStyles) {
  testing::UiTester tester(
      themed(page_frame({.top_bar = top_bar("Title <b>x</b>"), .body = center(text("Body\nline"))})));
  tester.pump();
  const auto& theme = app_theme();

  QLabel* body = tester.find_text("Body\nline");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->font(), theme.text.bodyMedium.font());
  EXPECT_EQ(body->palette().color(QPalette::WindowText), theme.on_page);
  EXPECT_EQ(body->textFormat(), Qt::PlainText);
  EXPECT_TRUE(body->alignment() & Qt::AlignLeading);

  QLabel* title = tester.find_text("Title <b>x</b>");  // markup is shown as it is
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font(), theme.text.titleLarge.font());
  EXPECT_EQ(title->palette().color(QPalette::WindowText), theme.top_bar.title_color);
  QWidget* bar = title->parentWidget();
  EXPECT_EQ(bar->height(), static_cast<int>(theme.top_bar.height));
  EXPECT_EQ(bar->palette().color(QPalette::Window), theme.top_bar.background);
  EXPECT_EQ(bar->y(), 0);
  EXPECT_EQ(bar->width(), tester.window()->width());

  // The centred text sits in the middle of the body under the bar.
  const QRect in_window(body->mapTo(tester.window(), QPoint(0, 0)), body->size());
  const int body_middle = (static_cast<int>(theme.top_bar.height) + tester.window()->height()) / 2;
  EXPECT_LE(std::abs(in_window.center().y() - body_middle), 1);
  EXPECT_LE(std::abs(in_window.center().x() - tester.window()->width() / 2), 1);

  // The page background fills the frame.
  const QImage shot = tester.window()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(5, shot.height() - 5)), theme.page_background);
}

TEST(Material, ColumnCentresItsChildrenAsAGroup) {
  testing::UiTester tester(themed(center(column({selectable_text("A long first line of text"), text("b")}))));
  tester.pump();
  QWidget* first = tester.find_shown("A long first line of text");
  QWidget* second = tester.find_text("b");
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->geometry().bottom(), second->geometry().top());
  EXPECT_EQ(first->geometry().center().x(), second->geometry().center().x());
}

struct ButtonFixture : ::testing::Test {
  int presses = 0;
  std::unique_ptr<testing::UiTester> tester;
  TextButtonWidget* button = nullptr;

  void SetUp() override {
    tester = std::make_unique<testing::UiTester>(
        themed(center(column({selectable_text("before"), text_button("Home", [this] { ++presses; })}))));
    tester->pump();
    button = qobject_cast<TextButtonWidget*>(tester->find_button("Home"));
    ASSERT_NE(button, nullptr);
  }
};

TEST_F(ButtonFixture, PressedByClickSpaceEnterAndReturn) {
  tester->press("Home");
  EXPECT_EQ(presses, 1);
  button->setFocus(Qt::TabFocusReason);
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
    const int before = presses;
    tester->key(key, button);
    EXPECT_EQ(presses, before + 1) << key;
  }
  // Not by other keys.
  tester->key(Qt::Key_A, button);
  EXPECT_EQ(presses, 4);
}

TEST_F(ButtonFixture, StateLayersAndFocusRingFollowTheTheme) {
  const auto& style = app_theme().text_button;
  EXPECT_EQ(button->state_layer_opacity(), 0);
  EXPECT_EQ(button->height(), static_cast<int>(style.height + 2 * button->ring_margin()));
  EXPECT_GE(button->width(), static_cast<int>(style.min_width));

  // Tab focus from the selectable text: the ring and the focus layer.
  tester->find_shown("before")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(tester->find_shown("before"), Qt::Key_Tab);
  ASSERT_TRUE(button->hasFocus());
  EXPECT_TRUE(button->focus_ring_visible());
  EXPECT_DOUBLE_EQ(button->state_layer_opacity(), style.focus_opacity);

  // Held down: the pressed layer wins.
  QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_DOUBLE_EQ(button->state_layer_opacity(), style.pressed_opacity);
  EXPECT_FALSE(button->focus_ring_visible());  // focus by mouse shows no ring
  QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_EQ(presses, 1);

  // The ring and the layer are painted in the theme's colours.
  button->clearFocus();
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button->focus_ring_visible());
  const QImage shot = button->grab().toImage();
  const int m = static_cast<int>(button->ring_margin());
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, 1)).rgb(), style.focus_indicator.rgb());
  EXPECT_NE(QColor(shot.pixel(m + 2, shot.height() / 2)), QColor(Qt::transparent));
}

TEST_F(ButtonFixture, HoverShowsTheHoverLayer) {
  QTest::mouseMove(button, button->rect().center());
  tester->pump();
  if (!button->underMouse()) GTEST_SKIP() << "this platform plugin does not report hover";
  EXPECT_DOUBLE_EQ(button->state_layer_opacity(), app_theme().text_button.hover_opacity);
}

TEST(Material, ButtonCallbackFailuresAreReportedAndAMissingCallbackDisables) {
  testing::UncaughtErrors errors;
  testing::UiTester tester(themed(
      column({text_button("Throw", [] { throw std::runtime_error("pressed badly"); }), text_button("Off", {})})));
  tester.pump();
  tester.press("Throw");
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"pressed badly"}));
  EXPECT_FALSE(tester.find_button("Off")->isEnabled());
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tester.find_button("Throw"));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Throw");
}

TEST(Material, AButtonKeepsItsWidgetAndTakesTheNewCallback) {
  int first = 0;
  int second = 0;
  testing::UiTester tester(themed(text_button("Go", [&first] { ++first; })));
  tester.pump();
  QPointer<QAbstractButton> widget = tester.find_button("Go");
  tester.set_root(themed(text_button("Go", [&second] { ++second; })));
  tester.pump();
  ASSERT_EQ(tester.find_button("Go"), widget.data());
  tester.press("Go");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(ProgressIndicatorMotion, ArcGrowsAndShrinksOverTheRotation) {
  struct Row {
    qint64 ms;
    double length;  // degrees between tail and head
  };
  // Collapsed at the start of each cycle, fully grown after each expansion.
  for (const Row& row : {Row{0, 20}, Row{667, 270}, Row{1350, 20}, Row{2017, 270}, Row{5400, 20}, Row{4717, 270}}) {
    const auto arc = ProgressIndicatorWidget::arc_at(row.ms);
    EXPECT_NEAR(arc.head - arc.tail, row.length, 0.5) << row.ms;
  }
  // One run turns the collapsed arc by 1520 + 4 * 250 degrees: a whole
  // number of turns, so the motion loops without a jump.
  EXPECT_NEAR(std::fmod(1520.0 + 4 * 250.0, 360.0), 0.0, 1e-9);
  // Within a run the head only moves forward.
  double head = -1;
  for (qint64 t = 0; t < ProgressIndicatorWidget::kCycleMs; t += 50) {
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    EXPECT_GE(arc.head, head) << t;
    head = arc.head;
  }
}

// Every move follows Material's fast-out-slow-in curve, the cubic Bézier
// (0.4, 0) (0.2, 1), as Qt's easing curve computes it.
TEST(ProgressIndicatorMotion, FollowsTheFastOutSlowInCurve) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  const std::array<int, 4> expand = {0, 1350, 2700, 4050};
  const std::array<int, 4> collapse = {667, 2017, 3367, 4717};
  const auto eased = [&](int t, int delay) {
    const double f = static_cast<double>(t - delay) / 667;
    return f <= 0 ? 0 : (f >= 1 ? 1 : curve.valueForProgress(f));
  };
  for (int t = 0; t < ProgressIndicatorWidget::kCycleMs; t += 7) {
    double head = 1520.0 * t / ProgressIndicatorWidget::kCycleMs;
    double tail = head;
    for (std::size_t c = 0; c < expand.size(); ++c) {
      head += eased(t, expand[c]) * 250;
      tail += eased(t, collapse[c]) * 250;
    }
    const auto arc = ProgressIndicatorWidget::arc_at(t);
    EXPECT_NEAR(arc.head, head, 0.01) << t;
    EXPECT_NEAR(arc.tail, tail - 20, 0.01) << t;
  }
}

TEST(ProgressIndicatorMotion, PaintsTheArcOnItsOwnBackground) {
  testing::UiTester tester(themed(center(progress_indicator())));
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  const auto& style = app_theme().progress_indicator;
  EXPECT_EQ(spinner->size(), QSize(48, 48));
  EXPECT_TRUE(spinner->testAttribute(Qt::WA_OpaquePaintEvent));

  // The arc from about 168 to 78 degrees past 12 o'clock, through 12.
  const QImage image = ProgressIndicatorTestAccess::picture_at(*spinner, 667);
  const qreal scale = image.devicePixelRatio();
  EXPECT_EQ(image.size(), QSize(48, 48) * scale);
  const auto at = [&](double x, double y) { return QColor(image.pixel(QPointF(x * scale, y * scale).toPoint())); };
  EXPECT_EQ(at(0, 0), app_theme().page_background);  // every pixel is ours
  // On the pen's middle circle at 12 o'clock: the primary colour.
  const double top = (style.size - style.diameter + style.stroke_width) / 2;
  EXPECT_EQ(at(24, top).rgb(), style.color.rgb());
  // At 3 o'clock (90 degrees) there is no arc at that moment.
  const double right = style.size - top;
  EXPECT_EQ(at(right, 24), app_theme().page_background);
}

TEST(ProgressIndicatorLife, RunsOnlyWhileShownAndIsSeenAsBusy) {
  testing::UiTester tester(themed(center(progress_indicator())));
  tester.pump();
  QPointer<ProgressIndicatorWidget> spinner = tester.widgets<ProgressIndicatorWidget>().front();
  EXPECT_TRUE(spinner->running());
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 1);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(spinner.data());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
  EXPECT_TRUE(accessible->state().busy);

  // Hidden: the timer stops, so no tick can come.
  spinner->parentWidget()->hide();
  EXPECT_FALSE(spinner->running());
  const auto ticks = ProgressIndicatorTestAccess::ticks(*spinner);
  const auto shown = spinner->animation_time();
  tester.pump();
  EXPECT_EQ(ProgressIndicatorTestAccess::ticks(*spinner), ticks);
  spinner->parentWidget()->show();
  EXPECT_TRUE(spinner->running());
  EXPECT_GE(spinner->animation_time(), shown);  // goes on where it was

  // The window minimised: stopped; restored: running again.
  tester.window()->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(spinner->running());
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
  tester.window()->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(spinner->running());

  // Unmounted: the widget and its timer are gone.
  tester.set_root(text("done"));
  EXPECT_TRUE(spinner.isNull());
  EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
}

// The window's pixels where the spinner is, as the backing store holds them
// (in device pixels, at any scale).
QImage spinner_on_screen(const testing::UiTester& tester, const ProgressIndicatorWidget& spinner) {
  const QImage window = *static_cast<QImage*>(tester.window()->backingStore()->paintDevice());
  const qreal scale = spinner.devicePixelRatioF();
  const QRect square(QPointF(spinner.mapTo(tester.window(), QPoint(0, 0))).toPoint() * scale, spinner.size() * scale);
  return window.copy(square).convertToFormat(QImage::Format_RGB32);
}

// A frame goes straight into the window, without a paint event, while
// nothing covers the spinner; with a widget over it, it is repainted the
// ordinary way, under that widget. Either way the window shows the frame.
TEST(ProgressIndicatorFrames, AFrameReachesTheWindowDirectlyUnlessSomethingIsDrawnOverIt) {
  testing::UiTester tester(themed(center(progress_indicator())));
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  const QImage& picture = ProgressIndicatorTestAccess::picture(*spinner);
  EXPECT_TRUE(detail::can_paint_direct(*spinner, picture));

  // Paint events counted on the spinner: a direct frame makes none.
  struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  spinner->installEventFilter(&counter);
  QImage last;
  for (int frame = 0; frame < 4; ++frame) {
    QTest::qWait(20);
    ProgressIndicatorTestAccess::step(*spinner);
    EXPECT_EQ(spinner_on_screen(tester, *spinner), picture) << frame;
    EXPECT_NE(picture, last) << frame;
    last = picture.copy();
  }
  EXPECT_EQ(counter.paints, 0);

  // A widget drawn over part of the spinner: frames take the ordinary way.
  QWidget cover(spinner->parentWidget());
  cover.setGeometry(QRect(spinner->geometry().topLeft(), QSize(10, 10)));
  cover.setAutoFillBackground(true);
  cover.show();
  tester.pump();
  EXPECT_FALSE(detail::can_paint_direct(*spinner, picture));
  counter.paints = 0;
  QTest::qWait(20);
  ProgressIndicatorTestAccess::step(*spinner);
  tester.pump();
  EXPECT_GT(counter.paints, 0);
  const QImage shown = spinner_on_screen(tester, *spinner);
  const qreal scale = spinner->devicePixelRatioF();
  const QRect covered(QPoint(0, 0), QSize(10, 10) * scale);
  const QRect below = covered.translated(0, covered.height());
  EXPECT_EQ(shown.copy(below), picture.copy(below));
  EXPECT_NE(shown.copy(covered), picture.copy(covered));  // the cover is on top
  spinner->removeEventFilter(&counter);
}

// Hidden, minimised or not exposed, a window is not seen, and its spinner
// waits; it goes on from the same moment.
TEST(ProgressIndicatorLife, WaitsWhileItsWindowIsNotSeen) {
  testing::UiTester tester(themed(center(progress_indicator())));
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  WindowSight& sight = WindowSight::of(*spinner);
  EXPECT_EQ(&sight, &WindowSight::of(*tester.window()));
  EXPECT_TRUE(sight.seen()) << sight.hidden_by().join(", ").toStdString();
  EXPECT_TRUE(spinner->running());

  tester.window()->setWindowState(Qt::WindowMinimized);
  EXPECT_FALSE(sight.seen());
  EXPECT_TRUE(sight.hidden_by().contains("minimised"));
  EXPECT_FALSE(spinner->running());
  const qint64 when = spinner->animation_time();
  const auto ticks = ProgressIndicatorTestAccess::ticks(*spinner);
  QTest::qWait(50);
  EXPECT_EQ(spinner->animation_time(), when);
  EXPECT_EQ(ProgressIndicatorTestAccess::ticks(*spinner), ticks);
  tester.window()->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(sight.seen());
  EXPECT_TRUE(spinner->running());
  EXPECT_GE(spinner->animation_time(), when);
  EXPECT_LT(spinner->animation_time(), when + 1000);  // from where it stopped, not from the clock

  tester.window()->hide();
  EXPECT_FALSE(sight.seen());
  EXPECT_FALSE(spinner->running());
  tester.window()->show();
  tester.pump();
  EXPECT_TRUE(sight.seen()) << sight.hidden_by().join(", ").toStdString();
  EXPECT_TRUE(spinner->running());
}

TEST(Material, LongTextNeverForcesItsWidthOnTheWindow) {
  const QString unbroken(3000, QChar('x'));
  QStringList words;
  for (int i = 0; i < 300; ++i) words << "word";
  const QString sentence = words.join(' ');
  testing::UiTester tester(themed(page_frame({.top_bar = top_bar(unbroken),
                                              .body = center(column({selectable_text(unbroken), text(sentence)}))})),
                           QSize(640, 480));
  tester.pump();
  EXPECT_LT(tester.window()->minimumSizeHint().width(), 640);
  EXPECT_EQ(tester.window()->width(), 640);
  QLabel* clipped = tester.find_text(sentence);
  ASSERT_NE(clipped, nullptr);
  EXPECT_LE(clipped->width(), 640);
  QLabel* title = tester.find_text(unbroken);
  EXPECT_EQ(title->parentWidget()->height(), static_cast<int>(app_theme().top_bar.height));
  // Wrapped within the window, whole for the keyboard: Select All takes all
  // of it.
  auto* selectable = tester.widgets<SelectableTextView>().front();
  EXPECT_LE(selectable->width(), 640);
  selectable->setFocus();
  QTest::keyClick(selectable, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selectable->textCursor().selectedText(), unbroken);
}

TEST(Material, ANewThemeRestylesTheWidgetsInPlace) {
  const auto dark = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::dark);
  const ComponentPtr page = page_frame({.top_bar = top_bar("Title"), .body = center(text("Body"))});
  testing::UiTester tester(theme_scope(app_theme(), page));
  tester.pump();
  QPointer<QLabel> body = tester.find_text("Body");
  tester.set_root(theme_scope(dark, page));  // the identical page below a new theme
  tester.pump();
  ASSERT_EQ(tester.find_text("Body"), body.data());
  EXPECT_EQ(body->palette().color(QPalette::WindowText), dark.on_page);
  EXPECT_EQ(tester.find_text("Title")->palette().color(QPalette::WindowText), dark.top_bar.title_color);
  EXPECT_EQ(tester.find_text("Title")->parentWidget()->palette().color(QPalette::Window), dark.top_bar.background);
}

// The window made active and `widget` given the keyboard focus as `reason`
// says, as a user's click or Tab would.
void focus(testing::UiTester& tester, QWidget* widget, Qt::FocusReason reason) {
  tester.window()->activateWindow();
  QApplication::setActiveWindow(tester.window());
  widget->setFocus(reason);
  testing::pump();
}

TEST(Material, SelectableTextSelectsAndCopiesAndDrawsNoTextCursor) {
  testing::UiTester tester(themed(center(column({text_button("before", [] {}), selectable_text("copy me")}))));
  tester.pump();
  auto* view = tester.widgets<SelectableTextView>().front();
  EXPECT_EQ(view->text(), "copy me");
  EXPECT_TRUE(view->isReadOnly());
  EXPECT_EQ(view->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(view->palette().color(QPalette::Highlight), app_theme().selection_background);

  // Focused, it paints exactly what it painted without the focus: no text
  // cursor. (With a cursor width, the same comparison sees one.)
  const QImage unfocused = view->grab().toImage();
  focus(tester, view, Qt::OtherFocusReason);
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->grab().toImage(), unfocused);
  view->setCursorWidth(1);
  EXPECT_NE(view->grab().toImage(), unfocused) << "the comparison cannot see a text cursor";
  view->setCursorWidth(0);

  // Tab from the button selects all of it; Ctrl+C copies; Tab moves on and
  // leaves nothing selected.
  focus(tester, tester.find_button("before"), Qt::TabFocusReason);
  QTest::keyClick(tester.window()->focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->textCursor().selectedText(), "copy me");
  QApplication::clipboard()->clear();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "copy me");
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_FALSE(view->hasFocus());
  EXPECT_FALSE(view->textCursor().hasSelection());

  // Screen readers read it as one text that cannot be edited.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), "copy me");
  EXPECT_FALSE(accessible->state().editable);
  EXPECT_TRUE(accessible->state().readOnly);
}

TEST(Material, ATopBarTitleThatDoesNotFitEndsInAnEllipsisAndStaysWholeElsewhere) {
  struct Row {
    int title_length;
    int window_width;
  };
  for (const Row row : {Row{12, 640}, Row{300, 640}, Row{8000, 640}, Row{12, 260}, Row{40, 260}}) {
    const QString title = "Space: " + QString(row.title_length, QChar('x'));
    testing::UiTester tester(themed(page_frame({.top_bar = top_bar(title), .body = center(text("body"))})),
                             QSize(row.window_width, 400));
    tester.pump();
    const std::string what = std::to_string(title.size()) + " characters at " + std::to_string(row.window_width);
    auto* label = static_cast<TextLabel*>(tester.find_text(title));
    ASSERT_NE(label, nullptr) << what;
    QWidget* bar = label->parentWidget();
    const bool fits = QFontMetricsF(label->font()).horizontalAdvance(title) <= label->contentsRect().width();
    EXPECT_EQ(label->elided(), !fits) << what;
    EXPECT_EQ(label->toolTip(), fits ? QString() : title) << what;
    EXPECT_LE(label->geometry().right(), bar->width() - static_cast<int>(app_theme().top_bar.horizontal_padding))
        << what;
    EXPECT_EQ(tester.window()->width(), row.window_width) << what;
    EXPECT_LE(tester.window()->minimumSizeHint().width(), row.window_width) << what;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    EXPECT_EQ(accessible->text(QAccessible::Name), title) << what;
  }
}

// A label keeps its lines' widths between changes: a new text or a new
// font is measured again, for its size, its "…" and its tooltip.
TEST(Material, ALabelMeasuresItsTextAgainWhenTextOrFontChange) {
  TextLabel label;
  label.set_overflow(TextOverflow::ellipsis);
  QFont font = label.font();
  font.setPixelSize(12);
  label.setFont(font);
  label.set_text(QStringLiteral("Space: 3f2504e0"));
  const QSize short_text = label.sizeHint();
  label.resize(short_text);
  label.show();  // resized while shown, it hears of it at once
  EXPECT_FALSE(label.elided());

  label.set_text(QStringLiteral("Space: 3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
  EXPECT_GT(label.sizeHint().width(), short_text.width());
  EXPECT_TRUE(label.elided());
  label.resize(label.sizeHint());
  EXPECT_FALSE(label.elided());
  EXPECT_TRUE(label.toolTip().isEmpty());

  const int before = label.sizeHint().width();
  font.setPixelSize(24);
  label.setFont(font);
  EXPECT_GT(label.sizeHint().width(), before);
  EXPECT_GT(label.minimumSizeHint().width(), 0);
  EXPECT_TRUE(label.elided());
  EXPECT_EQ(label.toolTip(), label.text());
}

TEST(Material, ALongDescriptionWrapsWithinTheBodyMarginsAsOneText) {
  struct Row {
    const char* what;
    QString description;
    int window_width;
  };
  const QString location = "RouteError: no routes for location: /" + QString(250, QChar('n'));
  QStringList words;
  for (int i = 0; i < 40; ++i) words << "word";
  const Row rows[] = {
      {"short, wide window", "RouteError: no routes for location: /nowhere", 800},
      {"short, narrow window", "RouteError: no routes for location: /nowhere", 260},
      {"one long word, wide window", location, 800},
      {"one long word, narrow window", location, 260},
      {"many words, narrow window", words.join(' '), 260},
  };
  for (const Row& row : rows) {
    testing::UiTester tester(
        themed(page_frame({.top_bar = top_bar("Page Not Found"),
                           .body = center(column({selectable_text(row.description), text_button("Home", [] {})}))})),
        QSize(row.window_width, 600));
    tester.pump();
    auto* view = tester.widgets<SelectableTextView>().front();
    EXPECT_EQ(view->text(), row.description) << row.what;
    const int margin = PageFrame::body_margin(row.window_width);
    const QRect box(view->mapTo(tester.window(), QPoint(0, 0)), view->size());
    EXPECT_GE(box.left(), margin) << row.what;
    EXPECT_LE(box.right(), row.window_width - margin) << row.what;
    // The window keeps the size it was given, however narrow the text can go.
    EXPECT_EQ(tester.window()->size(), QSize(row.window_width, 600)) << row.what;
    EXPECT_LE(tester.window()->minimumSizeHint().width(), row.window_width) << row.what;
    // Tall enough for every line at the width it got.
    EXPECT_GE(view->height(), view->heightForWidth(view->width())) << row.what;
    const qreal line = app_theme().body_text.line_height;
    const bool one_line = view->sizeHint().width() <= row.window_width - 2 * margin;
    EXPECT_EQ(view->height() < 2 * line, one_line) << row.what;
    // The button sits below the whole text.
    EXPECT_GE(tester.find_button("Home")->geometry().top(), view->geometry().bottom()) << row.what;
  }
}

// What the window shows of `widget`, its background included.
QImage shot_of(testing::UiTester& tester, const QWidget* widget) {
  return tester.window()->grab(QRect(widget->mapTo(tester.window(), QPoint(0, 0)), widget->size())).toImage();
}

// The rows of `image` that hold ink (a pixel far from `background`).
std::vector<int> inked_rows(const QImage& image, const QColor& background) {
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.lightness() - background.lightness()) > 96) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

// The first inked row of each run of inked rows: where each line's ink begins.
std::vector<int> line_tops(const std::vector<int>& rows) {
  std::vector<int> tops;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == 0 || rows[i] != rows[i - 1] + 1) tops.push_back(rows[i]);
  }
  return tops;
}

TEST(Material, TextsTakeTheTypeScalesLineHeights) {
  // Two lines that begin with capitals of the same height, so their ink
  // begins one line height apart.
  const QString two_lines = "Welcome to Parvola\nUse a direct link to join a space";
  testing::UiTester tester(
      themed(center(column({text(two_lines), selectable_text("Hello there\nHow are you")}, {.spacing = 24}))),
      QSize(800, 400));
  tester.pump();
  const qreal line = app_theme().body_text.line_height;  // 20 for body medium
  ASSERT_EQ(line, 20);
  auto* label = static_cast<TextLabel*>(tester.find_text(two_lines));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->sizeHint().height(), 2 * line);
  const std::vector<int> label_lines = line_tops(inked_rows(shot_of(tester, label), app_theme().page_background));
  ASSERT_EQ(label_lines.size(), 2u);
  EXPECT_EQ(label_lines[1] - label_lines[0], line);

  auto* view = tester.widgets<SelectableTextView>().front();
  EXPECT_EQ(view->heightForWidth(view->width()), 2 * line);
  const std::vector<int> view_lines = line_tops(inked_rows(shot_of(tester, view), app_theme().page_background));
  ASSERT_EQ(view_lines.size(), 2u);
  EXPECT_EQ(view_lines[1] - view_lines[0], line);
}

}  // namespace
}  // namespace parvola::ui
