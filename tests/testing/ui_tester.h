#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "framework/ui/component.h"
#include "framework/ui/element.h"
#include "framework/ui/root_view.h"

namespace parvola::testing {

/// Mounts a component tree in a shown window on the current (offscreen)
/// platform and lets a test drive it: pump frames, find elements and
/// widgets, press buttons, read what is shown, save a PNG of the window.
class UiTester {
 public:
  explicit UiTester(ui::ComponentPtr root, QSize size = QSize(800, 600));
  ~UiTester();
  UiTester(const UiTester&) = delete;
  UiTester& operator=(const UiTester&) = delete;

  [[nodiscard]] ui::RootView& view() { return *view_; }
  [[nodiscard]] QWidget* window() const { return view_->window(); }
  [[nodiscard]] ui::FrameScheduler& scheduler() { return view_->scheduler(); }

  /// Hands the root a new description (takes effect at once).
  void set_root(ui::ComponentPtr root);
  /// Unmounts the whole tree now (the window stays).
  void unmount();

  /// Runs the event loop until idle (frames, stream deliveries, Qt events),
  /// finishing page transitions, so the window shows the final state.
  void pump();
  /// Brings every running page transition to its end.
  void finish_transitions();

  /// Mounted elements whose description satisfies `match`, in tree order.
  [[nodiscard]] std::vector<ui::Element*> elements(const std::function<bool(const ui::Component&)>& match) const;
  /// Mounted elements whose description is exactly of kind T.
  template <typename T>
  [[nodiscard]] std::vector<ui::Element*> elements_of() const {
    return elements([](const ui::Component& c) { return typeid(c) == typeid(T); });
  }
  /// The widgets of kind W in the window (shown or not).
  template <typename W>
  [[nodiscard]] std::vector<W*> widgets() const {
    const auto list = window()->findChildren<W*>();
    return {list.begin(), list.end()};
  }

  /// The visible label showing exactly `text`, or null.
  [[nodiscard]] QLabel* find_text(const QString& text) const;
  /// The visible text widget, plain or selectable, showing exactly `text`,
  /// or null.
  [[nodiscard]] QWidget* find_shown(const QString& text) const;
  /// The visible button labelled `label`, or null.
  [[nodiscard]] QAbstractButton* find_button(const QString& label) const;
  /// The texts of visible labels, selectable texts and buttons, in tree order.
  [[nodiscard]] QStringList shown_texts() const;

  /// Clicks the visible button labelled `label` with the mouse, then pumps.
  /// Fails the test if there is no such button.
  void press(const QString& label);
  /// Sends a key press and release to `widget` (the focus widget if null),
  /// then pumps.
  void key(Qt::Key key, QWidget* widget = nullptr);

  /// Writes a PNG of the window to `path`; true on success.
  bool save_png(const QString& path) const;

  /// What the screen shows of the window and of the popups open over it
  /// (menus, tooltips): each as the platform holds what was painted and
  /// flushed, after the repaints that are due, a popup cut to its mask; a
  /// translucent popup over the window, as a compositing window system
  /// shows it.
  /// The area is the window's and the popups' together, within the screen;
  /// what no window covers is grey.
  [[nodiscard]] QImage screen_shot() const;

 private:
  std::unique_ptr<ui::RootView> view_;
};

}  // namespace parvola::testing
