// What Qt draws itself, in Material 3 from the theme: menus, tooltips and
// scroll bars; and what screen readers meet of the texts.
#include "framework/ui/material_style.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>
#include <string>

#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/selectable_text_view.h"
#include "framework/ui/text.h"
#include "framework/ui/text_label.h"
#include "framework/ui/theme_scope.h"
#include "framework/ui/top_bar.h"
#include "testing/pump.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

// Built once, on the first call, and then shared. The tests give this theme to the style and to
// the component tree, and take the expected sizes, fonts and colours from it, so an expectation
// follows the theme when its values change.
const theme::Theme& app_theme() {
  static const theme::Theme theme = theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light);
  return theme;
}

// Puts `child` below the same theme that the expectations are read from.
ComponentPtr themed(ComponentPtr child) { return theme_scope(app_theme(), std::move(child)); }

// `over` at `opacity` on the opaque `under`.
QColor blend(const QColor& under, const QColor& over, qreal opacity) {
  // Each channel goes from `a` towards `b` by `opacity` and is rounded: from 200 to 100 at 0.08
  // gives 192. The result is opaque, as a state layer on an opaque container is.
  auto mix = [opacity](int a, int b) { return qRound(a + (b - a) * opacity); };
  return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

// Compares channel by channel, the tolerance included, which leaves room for rounding when colours
// are blended. Alpha is not compared; a test that depends on it checks it on its own.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour as #AARRGGBB for failure messages, so that a transparent pixel can be told from an
// opaque one.
std::string name(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

// The visible top-level widgets of exactly this window type. The flags of Qt::ToolTip contain
// those of Qt::Popup, so the types are compared for equality and a tooltip is not taken for a
// menu. The list is a snapshot, so a caller may close the widgets while going through it.
QList<QWidget*> shown_popups(Qt::WindowType type) {
  QList<QWidget*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowType() == type) found << widget;
  }
  return found;
}

// Each test sets the application's style it needs; afterwards the one the
// application frame sets comes back and no popup is left open.
class MaterialStyleTest : public ::testing::Test {
 protected:
  // Makes a new style the application's and returns it. QApplication owns it from then on, so the
  // reference is good only until the next style is set: a test that calls this in a loop must take
  // the new reference in each round.
  static MaterialStyle& use(PopupBackground popups) {
    auto* style = new MaterialStyle(app_theme(), popups);
    QApplication::setStyle(style);
    return *style;
  }
  // Popups are closed and deleted first and the style is replaced last, so no menu of this test
  // lives on into the change of style. This also clears up after an ASSERT that left a test with
  // its menu open.
  void TearDown() override {
    QToolTip::hideText();
    for (QWidget* popup : shown_popups(Qt::Popup)) popup->close();
    testing::pump();
    // A menu with WA_DeleteOnClose is deleted through a DeferredDelete event, which ordinary event
    // processing may leave in the queue. Sending these events by hand, for all receivers, makes
    // the deletion happen now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setStyle(new MaterialStyle(app_theme()));
  }
};

// A menu like a text's context menu, opened at `at` (global coordinates).
struct Menu {
  // The menu has no parent and deletes itself when closed; the pointer then turns null. This
  // struct has no destructor that closes it, so the test or TearDown must do so.
  QPointer<QMenu> menu = new QMenu;
  // Both actions belong to the menu and are gone once it has been closed and deleted.
  QAction* copy = nullptr;
  QAction* select_all = nullptr;

  // Uses popup(), which returns at once, where exec() would block the test until the menu closes.
  // Events are then pumped so that the menu is shown and laid out before anyone measures it.
  explicit Menu(QPoint at) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    copy = menu->addAction("&Copy");
    copy->setShortcut(QKeySequence::Copy);
    menu->addSeparator();
    select_all = menu->addAction("Select All");
    select_all->setShortcut(QKeySequence::SelectAll);
    menu->popup(at);
    testing::pump();
  }
};

// Runs the same checks for an opaque and a translucent menu window. The rows must come out alike
// in both; what differs is the margin kept for the shadow and the way the corners are made round.
TEST_F(MaterialStyleTest, MenusHaveMaterialRowsColoursTypeAndCorners) {
  const theme::MenuStyle& m = app_theme().menu;
  for (const PopupBackground popups : {PopupBackground::opaque, PopupBackground::translucent}) {
    const bool translucent = popups == PopupBackground::translucent;
    const std::string what = translucent ? "translucent" : "opaque";
    MaterialStyle& style = use(popups);
    Menu menu(QPoint(100, 100));
    ASSERT_TRUE(menu.menu->isVisible()) << what;
    EXPECT_EQ(menu.menu->testAttribute(Qt::WA_TranslucentBackground), translucent) << what;
    EXPECT_EQ(menu.menu->font(), m.label_style.font()) << what;
    EXPECT_EQ(style.styleHint(QStyle::SH_UnderlineShortcut, nullptr, menu.menu), 0) << what;
    // Rows of 48 px, a divider with 8 px either side, 8 px above the first
    // row, the whole at least 112 px wide.
    const QRect copy = menu.menu->actionGeometry(menu.copy);
    const QRect all = menu.menu->actionGeometry(menu.select_all);
    EXPECT_EQ(copy.height(), 48) << what;
    EXPECT_EQ(all.height(), 48) << what;
    // QRect::bottom() is the last row of pixels inside, hence the -1. With the first row at 8 to
    // 55 and the second starting at 73, the gap is 73 - 55 - 1 = 17: 8 px, a divider of 1 px and 8
    // px again.
    EXPECT_EQ(all.top() - copy.bottom() - 1, 17) << what;
    // A translucent window is larger than its container by the shadow's margin on each side; an
    // opaque window is the container itself, so its rows are measured from the window's edge.
    const int margin = translucent ? style.menu_shadow_margin() : 0;
    EXPECT_EQ(copy.top(), margin + 8) << what;
    EXPECT_GE(copy.width(), 112) << what;
    EXPECT_EQ(menu.menu->width(), copy.width() + 2 * margin) << what;

    // The container's colour beside a row's label; the row under the
    // pointer or the keyboard with its state layer.
    const QPoint beside_all(all.left() + 4, all.center().y());
    // Four pixels into the row, before the label begins, so the sample meets the background and no
    // glyph.
    const QPoint beside_copy(copy.left() + 4, copy.center().y());
    QImage shot = menu.menu->grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(beside_all), m.container)) << what << " " << name(shot.pixelColor(beside_all));
    // Makes the row current without a real pointer. The picture has to be taken again, as the
    // first one shows the menu with no row chosen.
    menu.menu->setActiveAction(menu.copy);
    shot = menu.menu->grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(beside_copy), blend(m.container, m.state_layer, m.hover_opacity)))
        << what << " " << name(shot.pixelColor(beside_copy));
    // The state layer belongs to the current row alone.
    EXPECT_TRUE(near(shot.pixelColor(beside_all), m.container)) << what;

    if (translucent) {
      // Round corners and a shadow around the container, below more than
      // above; nothing painted at the window's corner.
      EXPECT_TRUE(menu.menu->mask().isEmpty());
      EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
      EXPECT_LT(shot.pixelColor(margin, margin).alpha(), 255);  // the container's rounded corner
      // Sampled in the middle of the width, away from the rounded corners.
      const int x = shot.width() / 2;
      // Both samples lie in the third pixel outside the container. With a height of 200 and a
      // margin of 12 the container covers 12 to 187, and the samples are at 190 and 9, so the two
      // alphas can be compared.
      const int below = shot.pixelColor(x, shot.height() - margin + 2).alpha();
      const int above = shot.pixelColor(x, margin - 3).alpha();
      EXPECT_GT(below, 0);
      EXPECT_GT(below, above);
    } else {
      // Cut to the rounded shape: the corner pixel is outside the mask.
      const QRegion mask = menu.menu->mask();
      // An empty region means that no mask is set. It would also contain no corner pixel, so
      // without this check the next one could pass for a menu that was never cut.
      EXPECT_FALSE(mask.isEmpty());
      EXPECT_FALSE(mask.contains(QPoint(0, 0)));
      EXPECT_TRUE(mask.contains(QPoint(menu.menu->width() / 2, 0)));
    }
    // Closed before the next round, which replaces the style this menu was drawn with.
    menu.menu->close();
    testing::pump();
  }
}

// Draws single rows into images through the style and compares whole pictures, so no window has to
// be shown.
TEST_F(MaterialStyleTest, AMenuRowShowsNoMnemonicAndKeepsItsShortcutAtTheEnd) {
  MaterialStyle& style = use(PopupBackground::opaque);
  QMenu menu;
  // This menu is never shown, and a widget is otherwise polished only when shown. The font and
  // palette that the rows copy below must already be the style's.
  menu.ensurePolished();
  // The same row drawn with and without a mnemonic: the same picture.
  auto row = [&](const QString& text) {
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = text;
    option.font = menu.font();
    option.rect = QRect(0, 0, 200, 48);
    option.state |= QStyle::State_Enabled;
    QImage image(200, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, two pictures of the same row could
    // differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuItem, &option, &painter, &menu);
    return image;
  };
  // The tab separates the label from the shortcut, and the "&" marks the mnemonic. Neither an
  // underline nor a shift of the text may remain of it.
  EXPECT_EQ(row("&Copy\tCtrl+C"), row("Copy\tCtrl+C"));
  // Shows that the comparison can see a difference: the shortcut is really painted, and the
  // pictures above are not equal merely because they are blank.
  EXPECT_NE(row("Copy\tCtrl+C"), row("Copy"));
}

// Opens the menu as the view itself does, from a context menu event, then works it by keyboard and
// finally opens it where it has no room.
TEST_F(MaterialStyleTest, TheTextContextMenuKeepsQtsTextsKeyboardAndPlacement) {
  use(PopupBackground::automatic);
  testing::UiTester tester(themed(center(selectable_text("copy this"))));
  tester.pump();
  auto* view = tester.widgets<SelectableTextView>().front();
  // Copy needs a selection to work on, and the later clipboard check expects the whole text, so
  // all of it is selected before the menu opens.
  view->setFocus();
  view->selectAll();
  // Sends a context menu event for a global point to the viewport and returns the popup that
  // appears, or null if there is none. The local point may lie outside the viewport, as it can for
  // the screen's corner.
  auto open_at = [&](QPoint global) -> QMenu* {
    const QPoint local = view->viewport()->mapFromGlobal(global);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, local, global);
    QApplication::sendEvent(view->viewport(), &event);
    testing::pump();
    const auto menus = shown_popups(Qt::Popup);
    return menus.isEmpty() ? nullptr : qobject_cast<QMenu*>(menus.front());
  };
  // Held in a QPointer so that the test can see the menu being deleted after Return.
  QPointer<QMenu> menu = open_at(view->viewport()->mapToGlobal(view->viewport()->rect().center()));
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* action : menu->actions()) {
    // Separators carry no label and would put empty entries into the joined text.
    if (!action->isSeparator()) texts << action->text();
  }
  EXPECT_EQ(texts.join("|").toStdString(), "&Copy\tCtrl+C|Select All\tCtrl+A");
  EXPECT_EQ(menu->font(), app_theme().menu.label_style.font());

  // The keyboard: Down to the first row, Return to copy.
  QApplication::clipboard()->clear();
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  testing::pump();
  EXPECT_TRUE(menu.isNull());  // closed, and gone with it
  EXPECT_EQ(QApplication::clipboard()->text(), "copy this");

  // Opened at the screen's bottom right corner, the menu stays on the screen.
  const QRect screen = view->screen()->availableGeometry();
  // Only 2 px from the corner, where a menu cannot open down and to the right without leaving the
  // screen.
  menu = open_at(screen.bottomRight() - QPoint(2, 2));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(screen.contains(menu->geometry())) << menu->geometry().x() << "," << menu->geometry().y();
  EXPECT_NE(menu->geometry().topLeft(), screen.bottomRight() - QPoint(2, 2));  // Qt moved it in
  QTest::keyClick(menu, Qt::Key_Escape);
  testing::pump();
  EXPECT_TRUE(shown_popups(Qt::Popup).isEmpty());
}

// The tooltip on show, or null.
QLabel* shown_tooltip() {
  // QTipLabel is a private class of Qt, so it can be recognised only by its class name. It derives
  // from QLabel, which is what makes the cast valid.
  for (QWidget* widget : shown_popups(Qt::ToolTip)) {
    if (widget->inherits("QTipLabel")) return static_cast<QLabel*>(widget);
  }
  return nullptr;
}

// Shows each text twice, at the middle of the target and 3 px from the screen's corner, and checks
// size, place, wrapping, colour and accessible name each time.
TEST_F(MaterialStyleTest, TooltipsWrapWithinTheirMaximumWidthAndStayOnTheScreen) {
  use(PopupBackground::opaque);
  const theme::TooltipStyle& t = app_theme().tooltip;
  QStringList words;
  for (int i = 0; i < 60; ++i) words << "word";
  struct Row {
    const char* what;
    QString tip;
  };
  // "Space: " has 7 characters, so 293 more make 300. The longest row, of 8000, is meant to be
  // more than a screen can hold and so to be cut.
  const Row rows[] = {
      {"a word", "Copy"},
      {"a 300-character title", "Space: " + QString(293, QChar('x'))},
      {"many words", words.join(' ')},
      {"lines of their own", "first line\nsecond line"},
      {"more than the screen holds", QString(8000, QChar('y'))},
  };
  testing::UiTester tester(themed(center(text("hover me"))));
  tester.pump();
  QWidget* target = tester.find_text("hover me");
  ASSERT_NE(target, nullptr);
  // Qt keeps a tooltip within its screen's whole geometry.
  const QRect screen = target->screen()->geometry();
  // The lines are measured in the font the tooltip is expected to use; a tooltip in another font
  // fails the font check below.
  const QFontMetricsF metrics(t.label_style.font());
  for (const Row& row : rows) {
    for (const QPoint at : {target->mapToGlobal(target->rect().center()), screen.bottomRight() - QPoint(3, 3)}) {
      const std::string what = std::string(row.what) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
      target->setToolTip(row.tip);
      // Sent by hand, so the test need not wait for the delay before a tooltip appears.
      QHelpEvent event(QEvent::ToolTip, target->mapFromGlobal(at), at);
      QApplication::sendEvent(target, &event);
      QLabel* tip = shown_tooltip();
      ASSERT_NE(tip, nullptr) << what;
      EXPECT_LE(tip->width(), t.max_width) << what;
      EXPECT_GE(tip->width(), t.min_width) << what;
      EXPECT_GE(tip->height(), t.min_height) << what;
      EXPECT_TRUE(screen.contains(tip->geometry()))
          << what << ": " << tip->geometry().y() << " + " << tip->height() << " on " << screen.height();
      EXPECT_EQ(tip->font(), t.label_style.font()) << what;
      // Every line fits within the padding; together they say the whole
      // text, or as much of it as the screen holds, ending in "…".
      const QStringList lines = tip->text().split('\n');
      // The 16 px are the part of the width taken up by the padding, so a line may be at most that
      // much narrower than the widest tooltip.
      for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), t.max_width - 16) << what;
      // Wrapping may turn a space into a line feed, so both texts are compared without whitespace:
      // "word word" and "word\nword" both become "wordword". Whether line feeds are kept is
      // checked in the wrapping test.
      QString joined = tip->text();
      joined.remove(QRegularExpression("\\s"));
      QString whole = row.tip;
      whole.remove(QRegularExpression("\\s"));
      // Only the row of 8000 characters is above this limit; the others have at most 300. With its
      // last character, the "…", taken off, the text shown must be a beginning of the whole.
      if (row.tip.size() > 2000) {
        EXPECT_TRUE(joined.endsWith(QChar(0x2026))) << what;
        EXPECT_TRUE(whole.startsWith(joined.chopped(1))) << what;
      } else {
        EXPECT_EQ(joined, whole) << what;
      }
      // Only "Copy" has four characters, a text short enough for the smallest tooltip.
      if (row.tip.size() == 4) {
        EXPECT_EQ(tip->height(), t.min_height) << what;  // one line, in the middle
      }
      // Screen readers read the text whole.
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tip);
      ASSERT_NE(accessible, nullptr) << what;
      // The name is the text as it was set, without the line feeds added by wrapping and without
      // any cut.
      EXPECT_EQ(accessible->text(QAccessible::Name), row.tip) << what;
      // The inverse surface, in the padding before the first line.
      const QImage shot = tip->grab().toImage();
      EXPECT_TRUE(near(shot.pixelColor(3, shot.height() / 2), t.container))
          << what << " " << name(shot.pixelColor(3, shot.height() / 2));
      QToolTip::hideText();
      testing::pump();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// Needs no fixture, since the wrapping is a static function that takes the font as an argument.
// The table checks the limits on width and number of lines; exact results follow for a few texts.
TEST(MaterialStyleWrap, BreaksAtWordsAnywhereInALongWordAndKeepsLineFeeds) {
  const QFont font = app_theme().tooltip.label_style.font();
  const QFontMetricsF metrics(font);
  const qreal width = 100;
  struct Row {
    QString text;
    int max_lines;
  };
  for (const Row& row : {Row{"short", 10}, Row{QString(200, QChar('m')), 100}, Row{"one two three four five six", 10},
                         Row{"a\n\nb", 10}, Row{QString(200, QChar('m')), 3}}) {
    // 200 letters without a space appear twice: with 100 lines allowed, where they must break
    // inside the word, and with 3, where the rest must be dropped.
    const QString wrapped = MaterialStyle::wrap_to_width(row.text, font, width, row.max_lines);
    const QStringList lines = wrapped.split('\n');
    EXPECT_LE(lines.size(), row.max_lines) << row.text.toStdString();
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << row.text.toStdString();
  }
  // The empty line between the two feeds survives.
  EXPECT_EQ(MaterialStyle::wrap_to_width("a\n\nb", font, width), "a\n\nb");
  // One pixel more than the text needs, so it stays on one line whatever the rounding.
  EXPECT_EQ(MaterialStyle::wrap_to_width("one two", font, metrics.horizontalAdvance("one two") + 1), "one two");
  // There is room for "one t", yet the break comes at the space and not after the "t"; the line
  // feed takes the place of that space.
  EXPECT_EQ(MaterialStyle::wrap_to_width("one two", font, metrics.horizontalAdvance("one t")), "one\ntwo");
  const QString cut = MaterialStyle::wrap_to_width(QString(200, QChar('m')), font, width, 3);
  // Two line feeds make three lines, the most allowed here.
  EXPECT_EQ(cut.count('\n'), 2);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

// Puts a text of 33 * 30 = 990 characters, and then a short one, into a window of 360 by 400, and
// looks at the view's scroll bar in both cases.
TEST_F(MaterialStyleTest, ADescriptionTallerThanItsRoomScrollsWithAThinMaterialScrollBar) {
  use(PopupBackground::automatic);
  const theme::ScrollBarStyle& s = app_theme().scroll_bar;
  const QString long_text = QString("a-location-that-matches-no-route/").repeated(30);
  for (const bool overflows : {true, false}) {
    const std::string what = overflows ? "overflowing" : "fitting";
    testing::UiTester tester(themed(page_frame({.top_bar = top_bar("Page Not Found"),
                                                .body = center(selectable_text(overflows ? long_text : "short"))})),
                             QSize(360, 400));
    tester.pump();
    auto* view = tester.widgets<SelectableTextView>().front();
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->isVisible(), overflows) << what;
    // The text wraps at the view's width, so there is nothing to scroll sideways, even without
    // spaces in it.
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << what;
    // With a fitting text no bar is shown, so there is no thumb to measure.
    if (!overflows) continue;
    EXPECT_EQ(bar->width(), s.thickness);
    // The thumb in the middle of the bar's thickness, nothing beside it.
    QStyleOptionSlider option;
    // QScrollBar::initStyleOption is protected, so the values from which the style works out the
    // thumb are copied by hand: range, position and page.
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_GE(thumb.height(), s.min_thumb_length);
    EXPECT_LT(thumb.height(), bar->height());
    // Grabbed from the window and not from the bar, so that the page's colour shows wherever the
    // bar paints nothing.
    const QImage shot = tester.window()->grab(QRect(bar->mapTo(tester.window(), QPoint(0, 0)), bar->size())).toImage();
    EXPECT_TRUE(near(shot.pixelColor(bar->width() / 2, thumb.center().y()), s.thumb))
        << name(shot.pixelColor(bar->width() / 2, thumb.center().y()));
    EXPECT_EQ(shot.pixelColor(0, thumb.center().y()), app_theme().page_background);
    // The wheel scrolls it.
    const int before = bar->value();
    const QPoint inside = view->viewport()->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user, which
    // moves the content on.
    QWheelEvent wheel(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(bar->value(), before);
    // Screen readers meet the one text, none of the scroll bars.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->childCount(), 0);
  }
}

// Gives the style the states of a resting, hovered and dragged bar directly, so the result does
// not depend on a real pointer or on the platform reporting hover.
TEST_F(MaterialStyleTest, TheThumbWidensUnderThePointerAndDarkensWhileDragged) {
  MaterialStyle& style = use(PopupBackground::opaque);
  const theme::ScrollBarStyle& s = app_theme().scroll_bar;
  struct Row {
    QStyle::State state;
    QStyle::SubControls active;
    qreal width;
    QColor color;
  };
  // Dragging is told by State_Sunken together with the slider as the active part. It keeps the
  // hover width and changes only the colour.
  for (const Row& row :
       {Row{QStyle::State_Enabled, QStyle::SC_None, s.thumb_width, s.thumb},
        Row{QStyle::State_Enabled | QStyle::State_MouseOver, QStyle::SC_None, s.thumb_hover_width, s.thumb_hover},
        Row{QStyle::State_Enabled | QStyle::State_Sunken, QStyle::SC_ScrollBarSlider, s.thumb_hover_width,
            s.thumb_pressed}}) {
    QStyleOptionSlider option;
    option.rect = QRect(0, 0, static_cast<int>(s.thickness), 200);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    // A page as long as the range: in Qt's usual proportion the thumb takes 100 / (100 + 100) of
    // the 200 px. At position 0 it then covers about the first 100 px, so the row sampled at y =
    // 50 lies within it.
    option.pageStep = 100;
    option.sliderPosition = 0;
    option.state = row.state;
    option.activeSubControls = row.active;
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // On a transparent ground, alpha alone tells what the style has painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    painter.end();
    int inked = 0;
    // Counts the pixels across the thumb that are more than half opaque, so faint antialiased
    // edges do not add to the width. The count is a whole number, and so must the theme's width be
    // for the two to be equal.
    for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, 50).alpha() > 128 ? 1 : 0;
    EXPECT_EQ(inked, row.width);
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 50), row.color));
  }
}

// Starts from a foreign style, so the first call has to install one. A second call with an equal
// theme must leave the same object in place, since a change of style polishes the widgets anew;
// another theme must bring a style that carries it.
TEST_F(MaterialStyleTest, TheApplicationFramesStyleIsSetOnceForATheme) {
  QApplication::setStyle(QStringLiteral("Fusion"));
  MaterialStyle::apply_to_application(app_theme());
  auto* first = qobject_cast<MaterialStyle*>(QApplication::style());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->theme(), app_theme());
  MaterialStyle::apply_to_application(app_theme());
  EXPECT_EQ(QApplication::style(), first);
  // From here on `first` is not used again, as the application deletes a style it owns when
  // another replaces it.
  const theme::Theme other = theme::Theme::from_seed(0xFF006A6A, theme::Brightness::light);
  MaterialStyle::apply_to_application(other);
  auto* second = qobject_cast<MaterialStyle*>(QApplication::style());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->theme(), other);
}

// Where the "…" of a cut line stands on the screen: its left and right
// edge when the line is laid out left to right.
std::pair<qreal, qreal> ellipsis_span(const QString& shown, const QFont& font) {
  // `shown` must contain a "…", or the index below is -1; the caller checks this first. The base
  // direction is fixed, so a text that starts with Hebrew letters is not laid out from the right
  // on that account.
  QTextLayout layout(shown, font);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  // No width is set, so the one line takes the whole text.
  QTextLine line = layout.createLine();
  layout.endLayout();
  const int at = static_cast<int>(shown.indexOf(QChar(0x2026)));
  const qreal a = line.cursorToX(at);
  const qreal b = line.cursorToX(at + 1);
  // In a right-to-left run the position after a character lies to the left of the one before it,
  // so the two edges are put in order.
  return {std::min(a, b), std::max(a, b)};
}

// Cuts lines of mixed direction at 300 px and checks two things: in memory the result is a
// beginning of the text followed by "…", and on the screen the "…" stands where reading of the
// kept text ends.
TEST(TextElision, TheEllipsisEndsTheTextThatIsKeptInItsOwnDirection) {
  const QFont font = app_theme().top_bar.title.font();
  const QFontMetricsF metrics(font);
  const QString hebrew = QString::fromUtf8("\u05de\u05e8\u05d7\u05d1-\u05e9\u05dc\u05d5\u05dd-");
  const qreal width = 300;
  const qreal prefix = metrics.horizontalAdvance("Space: ");
  struct Row {
    const char* what;
    QString line;
    // Where the "…" stands: right after "Space: ", at the far right or at
    // the far left.
    enum { after_prefix, far_right, far_left } place;
  };
  const Row rows[] = {
      {"a left-to-right UUID", "Space: " + QString(300, QChar('x')), Row::far_right},
      {"a right-to-left UUID", "Space: " + hebrew.repeated(20), Row::after_prefix},
      {"a right-to-left UUID with digits", "Space: " + QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd-123-").repeated(20),
       Row::after_prefix},
      {"right-to-left from the start", hebrew.repeated(20), Row::far_left},
      {"right to left, then left to right where it is cut", "Space: " + hebrew + QString(300, QChar('x')),
       Row::far_right},
  };
  for (const Row& row : rows) {
    const QString shown = TextLabel::elided_line(row.line, metrics, width);
    // Each row is too long for the width; an unchanged line would have no "…" to look for.
    ASSERT_NE(shown, row.line) << row.what;
    // Logically: a beginning of the text, then the "…" (and a mark).
    const qsizetype at = shown.indexOf(QChar(0x2026));
    ASSERT_GT(at, 0) << row.what;
    // Everything before the "…" must be an unchanged beginning of the line, in the order of the
    // characters in memory, whatever their order on the screen.
    EXPECT_TRUE(row.line.startsWith(shown.left(at))) << row.what;
    EXPECT_LE(metrics.horizontalAdvance(shown), width) << row.what;
    const auto [left, right] = ellipsis_span(shown, font);
    // The right edge is taken from the shown text's own advance, not from the width of 300, since
    // the cut line may be narrower than its room.
    const qreal total = metrics.horizontalAdvance(shown);
    switch (row.place) {
      case Row::after_prefix:
        EXPECT_NEAR(left, prefix, 1.0) << row.what;
        break;
      case Row::far_right:
        EXPECT_NEAR(right, total, 1.0) << row.what;
        break;
      case Row::far_left:
        EXPECT_NEAR(left, 0, 1.0) << row.what;
        break;
    }
  }
  EXPECT_EQ(TextLabel::elided_line("Space: abc", metrics, width), "Space: abc");  // fits: unchanged
}

// Reads the roles, names and descriptions that a screen reader gets for a cut title, a plain text
// and the progress indicator, all on one page.
TEST(TextAccessibility, TitlesAreHeadingsReadOnceAndTheIndicatorIsNamed) {
  const QString title = "Space: " + QString(300, QChar('x'));
  testing::UiTester tester(
      themed(page_frame({.top_bar = top_bar(title), .body = center(column({text("body"), progress_indicator()}))})),
      QSize(640, 400));
  tester.pump();
  auto* label = static_cast<TextLabel*>(tester.find_text(title));
  ASSERT_NE(label, nullptr);
  // The check of the description below needs a tooltip to be there, and the tooltip is expected
  // because the title is cut.
  ASSERT_TRUE(label->elided());
  EXPECT_EQ(label->toolTip(), title);
  QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(label);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->role(), QAccessible::Heading);
  EXPECT_EQ(heading->text(QAccessible::Name), title);
  EXPECT_EQ(heading->text(QAccessible::Description), "");  // the tooltip is not read again

  QAccessibleInterface* body = QAccessible::queryAccessibleInterface(tester.find_text("body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->role(), QAccessible::StaticText);
  EXPECT_EQ(body->text(QAccessible::Name), "body");

  QAccessibleInterface* indicator =
      QAccessible::queryAccessibleInterface(tester.widgets<ProgressIndicatorWidget>().front());
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->role(), QAccessible::ProgressBar);
  EXPECT_EQ(indicator->text(QAccessible::Name), "Loading");
  EXPECT_TRUE(indicator->state().busy);
}

// Goes through Qt's accessible text interface as a screen reader would: reading by range and by
// word, selecting, and finding a character by its place.
TEST(TextAccessibility, ASelectableTextIsOneReadOnlyTextToReadSelectAndFind) {
  const QString words = "RouteError: no routes for location: /nowhere";
  testing::UiTester tester(themed(center(selectable_text(words))));
  tester.pump();
  auto* view = tester.widgets<SelectableTextView>().front();
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->childCount(), 0);
  EXPECT_EQ(accessible->text(QAccessible::Name), words);
  EXPECT_EQ(accessible->text(QAccessible::Description), "");
  const QAccessible::State state = accessible->state();
  EXPECT_TRUE(state.readOnly);
  EXPECT_FALSE(state.editable);
  EXPECT_TRUE(state.selectableText);
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), words.size());
  EXPECT_EQ(text->text(0, 10), "RouteError");
  // A range that reaches past both ends is cut to the text and is not refused.
  EXPECT_EQ(text->text(-5, 1000), words);
  int start = -1;
  int end = -1;
  // In "RouteError: no routes", "no" is at 12 and 13 and "routes" starts at 15, so offset 16 is
  // inside that word. The word may come with the space after it, hence the trim.
  EXPECT_EQ(text->textAtOffset(16, QAccessible::WordBoundary, &start, &end).trimmed(), "routes");
  // The end is exclusive: 12 to 14 covers "no". The view's own cursor must show it too, so that
  // the interface and the user work on one selection.
  text->setSelection(0, 12, 14);
  EXPECT_EQ(view->textCursor().selectedText(), "no");
  EXPECT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(end, 14);
  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  // A character's place on the screen leads back to it.
  const QRect r = text->characterRect(5);
  // An empty rectangle would have no inside, and the point taken from it below would prove
  // nothing.
  ASSERT_FALSE(r.isEmpty());
  // One pixel in from the left edge, so that the point belongs to character 5 and not to the
  // border with character 4.
  EXPECT_EQ(text->offsetAtPoint(QPoint(r.left() + 1, r.center().y())), 5);
  // A point far outside the text belongs to no character, not to the nearest one.
  EXPECT_EQ(text->offsetAtPoint(QPoint(-10000, -10000)), -1);
}

}  // namespace
}  // namespace parvola::ui
