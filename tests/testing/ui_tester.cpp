/*
 * Drives a component tree mounted in a real window and reads the result back by two paths: the
 * element tree, for descriptions and texts in tree order, and Qt's widget tree, for lookups by
 * exact text. Simulated input ends in a pump, so a test sees settled state once the call returns.
 * The window is reached only through the root view, so whatever replaces or destroys the view has
 * to take the window pointer first.
 */
#include "testing/ui_tester.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include "framework/ui/page_stack_widget.h"
#include "testing/pump.h"

namespace parvola::testing {

UiTester::UiTester(ui::ComponentPtr root, QSize size) {
  auto* window = new QWidget;
  window->resize(size);
  window->show();
  view_ = std::make_unique<ui::RootView>(std::move(root), window);
  // The view does not own a host it was given; the window goes with us.
}

UiTester::~UiTester() {
  QWidget* window = view_->window();
  view_.reset();
  delete window;
}

void UiTester::set_root(ui::ComponentPtr root) { view_->set_root(std::move(root)); }

void UiTester::unmount() {
  QWidget* window = view_->window();
  view_.reset();
  // A new view without a root takes over the same window, so window() stays usable after the
  // unmount.
  view_ = std::make_unique<ui::RootView>(nullptr, window);
}

// Ending a transition can post further work, which the second run carries out.
void UiTester::pump() {
  testing::pump();
  finish_transitions();
  testing::pump();
}

void UiTester::finish_transitions() {
  for (auto* stack : widgets<ui::PageStackWidget>()) stack->finish_transition();
  // Objects dropped with deleteLater go now, so that widgets() no longer finds them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<ui::Element*> UiTester::elements(const std::function<bool(const ui::Component&)>& match) const {
  std::vector<ui::Element*> found;
  std::function<void(ui::Element&)> visit = [&](ui::Element& element) {
    if (match(*element.component())) found.push_back(&element);
    element.visit_children(visit);
  };
  if (auto* root = view_->root_element()) visit(*root);
  return found;
}

namespace {

QString shown_text(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* view = qobject_cast<QTextEdit*>(widget)) return view->toPlainText();
  return {};
}

// Kept apart from shown_text, whose empty result may mean either an empty label or a widget of
// another kind.
bool shows_text(QWidget* widget) {
  return qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) || qobject_cast<QTextEdit*>(widget);
}

}  // namespace

QStringList UiTester::shown_texts() const {
  QStringList texts;
  for (auto* element : elements([](const ui::Component&) { return true; })) {
    QWidget* widget = element->widget();
    if (!widget || !widget->isVisible()) continue;
    // Each widget once: only the element that made it (a render element's
    // widget is also its composite ancestors' widget).
    bool own = true;
    // With a composite around a label, both elements return the same QLabel; the composite meets
    // it again on its child and is skipped, so the text is listed once.
    element->visit_children([&](ui::Element& child) { own = own && child.widget() != widget; });
    if (!own) continue;
    if (shows_text(widget)) texts << shown_text(widget);
  }
  return texts;
}

QLabel* UiTester::find_text(const QString& text) const {
  for (auto* label : widgets<QLabel>()) {
    if (label->isVisible() && label->text() == text) return label;
  }
  return nullptr;
}

QWidget* UiTester::find_shown(const QString& text) const {
  for (auto* widget : widgets<QWidget>()) {
    if (widget->isVisible() && (qobject_cast<QLabel*>(widget) || qobject_cast<QTextEdit*>(widget)) &&
        shown_text(widget) == text) {
      return widget;
    }
  }
  return nullptr;
}

// The comparison takes the text as set, so an & marking a shortcut is part of the label. Among
// equal labels the first one found wins.
QAbstractButton* UiTester::find_button(const QString& label) const {
  for (auto* button : widgets<QAbstractButton>()) {
    if (button->isVisible() && button->text() == label) return button;
  }
  return nullptr;
}

void UiTester::press(const QString& label) {
  QAbstractButton* button = find_button(label);
  // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
  // failure.
  ASSERT_NE(button, nullptr) << "no visible button labelled " << label.toStdString();
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  pump();
}

void UiTester::key(Qt::Key key, QWidget* widget) {
  if (!widget) widget = window()->focusWidget();
  ASSERT_NE(widget, nullptr) << "no widget to send the key to";
  QTest::keyClick(widget, key);
  pump();
}

bool UiTester::save_png(const QString& path) const { return window()->grab().save(path, "PNG"); }

QImage UiTester::screen_shot() const {
  // This is the free function, not the member pump, so a page transition under way is not forced
  // to its end and can appear in the picture.
  testing::pump();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QWidget* main = window();
  // The window comes first, so popups are painted over it.
  std::vector<QWidget*> shown{main};
  QRect area = main->geometry();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = widget->windowType();
    if (widget != main && widget->isVisible() && (type == Qt::Popup || type == Qt::ToolTip)) {
      shown.push_back(widget);
      area |= widget->geometry();
    }
  }
  area &= main->screen()->geometry();
  QImage canvas(area.size(), QImage::Format_RGB32);
  canvas.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&canvas);
  for (QWidget* widget : shown) {
    // Screen position becomes canvas position. With the window at (100, 100) sized 800x600 and a
    // 200x100 popup at (850, 650), on a screen that holds both, the area is 950x650 from (100,
    // 100) and the popup lands at (750, 550).
    const QPoint at = widget->geometry().topLeft() - area.topLeft();
    painter.save();
    // An empty mask means that none is set, so nothing is clipped. The mask is in the widget's own
    // coordinates and has to move with it.
    if (!widget->mask().isEmpty()) painter.setClipRegion(widget->mask().translated(at));
    // A translucent popup over what lies below it, as a compositing window
    // system shows it (the offscreen platform keeps no alpha).
    painter.drawImage(at, widget->testAttribute(Qt::WA_TranslucentBackground)
                              ? widget->grab().toImage()
                              : widget->screen()->grabWindow(widget->winId()).toImage());
    painter.restore();
  }
  return canvas;
}

}  // namespace parvola::testing
