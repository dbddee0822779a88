#pragma once

#include <QColor>
#include <QString>
#include <QTextEdit>

namespace parvola::ui {

/// The widget of a selectable text: a read-only QTextEdit shaped like a
/// label, so that it is one text for selection, copying and screen readers
/// however many lines it takes.
///
/// It wraps at word boundaries, and anywhere inside a word longer than the
/// line, never wider than the width it is given; it asks for the width of
/// its longest line and is as tall as its text at the width it gets (height
/// for width). Lines are `line_height` logical px apart. The mouse and the
/// keyboard select (Shift with the arrows, Ctrl+A), Ctrl+C and the context
/// menu copy. It takes the keyboard focus for that, but draws no text
/// cursor: nothing in it can be edited. Focus from Tab selects the whole
/// text, so that the focus shows and one Ctrl+C copies it; Tab moves on.
/// Given less height than its text needs, it scrolls, with a scroll bar
/// (the application's style draws it). Screen readers see one read-only
/// text with no children, named by the whole text.
class SelectableTextView final : public QTextEdit {
  Q_OBJECT

 public:
  explicit SelectableTextView(QWidget* parent = nullptr);

  void set_text(const QString& text);
  [[nodiscard]] QString text() const { return toPlainText(); }
  /// Logical px from one baseline to the next; 0 takes the font's spacing.
  void set_line_height(qreal line_height);
  void set_colors(const QColor& text, const QColor& selection_background, const QColor& selection_text);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply_line_height();

  qreal line_height_ = 0;
};

}  // namespace parvola::ui
