#include "framework/ui/selectable_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

namespace parvola::ui {

SelectableTextView::SelectableTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A read-only text has no insertion point to show.
  setCursorWidth(0);
  setTabChangesFocus(true);
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDocumentMargin(0);
  document()->setUndoRedoEnabled(false);
  // The page shows through, as under a label.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  viewport()->setCursor(Qt::IBeamCursor);
}

void SelectableTextView::set_text(const QString& text) {
  if (text == toPlainText()) return;
  setPlainText(text);
  setAccessibleName(text);
  apply_line_height();
  updateGeometry();
}

void SelectableTextView::set_line_height(qreal line_height) {
  if (line_height == line_height_) return;
  line_height_ = line_height;
  apply_line_height();
  updateGeometry();
}

void SelectableTextView::set_colors(const QColor& text, const QColor& selection_background,
                                    const QColor& selection_text) {
  QPalette p = palette();
  if (p.color(QPalette::Text) == text && p.color(QPalette::Highlight) == selection_background &&
      p.color(QPalette::HighlightedText) == selection_text && p.color(QPalette::Base) == QColor(Qt::transparent)) {
    return;
  }
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Highlight, selection_background);
  p.setColor(QPalette::HighlightedText, selection_text);
  setPalette(p);
}

void SelectableTextView::apply_line_height() {
  if (line_height_ <= 0) return;
  QTextBlockFormat format;
  format.setLineHeight(line_height_, QTextBlockFormat::FixedHeight);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(format);
}

int SelectableTextView::heightForWidth(int width) const {
  // Laid out on a copy, so that asking never disturbs what is shown.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(std::max(1, width));
  return static_cast<int>(std::ceil(copy->size().height()));
}

QSize SelectableTextView::sizeHint() const {
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setTextWidth(-1);  // every line as long as it is
  const int width = static_cast<int>(std::ceil(copy->idealWidth())) + 1;
  return {width, heightForWidth(width)};
}

QSize SelectableTextView::minimumSizeHint() const {
  // Narrow enough for any window. The height a width takes comes from
  // heightForWidth(); asking here for the height at the narrowest width
  // would make a window as tall as a column of a few letters a line.
  const QFontMetricsF metrics(font());
  const int width = std::min(sizeHint().width(), static_cast<int>(std::ceil(metrics.maxWidth() * 2)));
  const qreal line = line_height_ > 0 ? line_height_ : metrics.lineSpacing();
  return {width, static_cast<int>(std::ceil(line))};
}

void SelectableTextView::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
}

void SelectableTextView::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A selection outlives a trip to the context menu or another window, not
  // the focus moving on within this one.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
  }
}

void SelectableTextView::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace parvola::ui
