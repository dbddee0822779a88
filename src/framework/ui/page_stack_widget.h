#pragma once

#include <QImage>
#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace parvola::testing {
class PageStackProbe;
}  // namespace parvola::testing

namespace parvola::ui {

/// The widget of the page stack: pages on top of each other (a
/// QStackedLayout), the last one shown and given the keyboard focus.
///
/// A page that comes on top after another cross-fades over what the stack
/// showed until then: the outgoing picture stays on the screen and grows
/// fainter while the incoming page shows through it ever more strongly, so
/// that no frame of the change is empty and the two add up to the whole in
/// every frame. The incoming page is live all along (a running progress
/// indicator keeps moving); the outgoing one is the picture it last showed.
/// The window paints every step; nothing is left over or keeps running once
/// the change is over.
///
/// The owner inserts pages, says when one is about to go (page_leaving())
/// and, once its changes are made, calls settle(), which shows the top.
class PageStackWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit PageStackWidget(QWidget* parent = nullptr);

  void set_transition(std::chrono::milliseconds duration) { transition_ = duration; }
  [[nodiscard]] std::chrono::milliseconds transition() const noexcept { return transition_; }

  /// Inserts a page at `index` (0 is the bottom); it shows once settled.
  void insert_page(int index, QWidget& page);
  /// `page` is about to go. If it is on show, the stack keeps a picture of
  /// what it shows now, to cross-fade from.
  void page_leaving(QWidget& page);
  /// Shows the top page after a change of pages: at once the first time or
  /// without a transition, else cross-fading over what was on show. The top
  /// page takes the keyboard focus (once the stack is shown).
  void settle();

  /// The page on show (the top), or null.
  [[nodiscard]] QWidget* top() const;
  [[nodiscard]] int page_count() const { return layout_->count(); }

  /// Brings a running transition to its end at once.
  void finish_transition();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void take_picture();
  void cross_fade();
  // What tests ask of a transition, and a way to hold one still.
  [[nodiscard]] bool transition_running() const { return !animation_.isNull(); }
  void hold_transition_at(std::chrono::milliseconds at);
  [[nodiscard]] qreal top_opacity() const;
  friend class testing::PageStackProbe;

  QStackedLayout* layout_;
  std::chrono::milliseconds transition_{0};
  QPointer<QVariantAnimation> animation_;
  QPointer<QWidget> cover_;   // the outgoing picture over the incoming page (see the .cpp)
  QPointer<QWidget> shown_;   // the top page last shown
  QImage picture_;            // what the stack showed before its top page changed
  bool has_picture_ = false;  // picture_ holds what to cross-fade from
  bool ever_shown_ = false;
  bool focus_pending_ = false;  // the first page comes without a transition
};

}  // namespace parvola::ui
