#pragma once

#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>

namespace parvola::ui {

/// The widget of the page stack: pages on top of each other (a
/// QStackedLayout), the last one shown and given the keyboard focus. A page
/// that comes on show after another fades in over the stack's background,
/// and the window paints every step of the fade (what the new page shows,
/// a running progress indicator included, keeps moving under it); nothing
/// is left over or keeps running once the fade is over.
class PageStackWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit PageStackWidget(QWidget* parent = nullptr);

  void set_transition(std::chrono::milliseconds duration) { transition_ = duration; }
  [[nodiscard]] std::chrono::milliseconds transition() const noexcept { return transition_; }

  /// Inserts a page at `index` (0 is the bottom).
  void insert_page(int index, QWidget& page);

  /// The page on show (the top), or null.
  [[nodiscard]] QWidget* top() const;
  [[nodiscard]] int page_count() const { return layout_->count(); }

  /// Whether a page is still fading in.
  [[nodiscard]] bool transition_running() const { return !animation_.isNull(); }
  /// Brings a running fade to its end at once.
  void finish_transition();
  /// Stops a running fade `at` that far into it and holds it there, for
  /// tests and still pictures of a moment of the transition;
  /// finish_transition() ends it.
  void hold_transition_at(std::chrono::milliseconds at);
  /// The opacity the fading page is drawn with now: 1 when no fade runs.
  [[nodiscard]] qreal top_opacity() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // How a page that comes on top makes its entrance.
  enum class Entrance { fade_in, at_once };
  void show_top(Entrance entrance);

  QStackedLayout* layout_;
  std::chrono::milliseconds transition_{0};
  QPointer<QVariantAnimation> animation_;
  QPointer<QWidget> cover_;  // over a page that fades in (see the .cpp)
  QPointer<QWidget> shown_;  // the top page last shown
  bool ever_shown_ = false;
  bool focus_pending_ = false;  // the first page comes without a transition
};

}  // namespace parvola::ui
