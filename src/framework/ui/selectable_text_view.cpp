#include "framework/ui/selectable_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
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

#include "framework/ui/detail/accessible_factory.h"

namespace parvola::ui {
namespace {

// What screen readers meet: one read-only text, named by the whole text,
// that they can read by character, word and line, select and have scrolled
// into view. It has no children: the viewport and the scroll bars (two of
// them hidden, with no size) are for the eye and the pointer.
class SelectableTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit SelectableTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return 0; }
  QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
  QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Value:
        return view().toPlainText();
      case QAccessible::Description:
        return view().accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  // QAccessibleTextInterface: offsets are positions in the plain text.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    const QTextCursor cursor = view().textCursor();
    if (index != 0 || !cursor.hasSelection()) return;
    *start = cursor.selectionStart();
    *end = cursor.selectionEnd();
  }
  int selectionCount() const override { return view().textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index != 0) return;
    QTextCursor cursor = view().textCursor();
    cursor.clearSelection();
    view().setTextCursor(cursor);
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    QTextCursor cursor(view().document());
    cursor.setPosition(clamped(start));
    cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
    view().setTextCursor(cursor);
  }
  int cursorPosition() const override { return view().textCursor().position(); }
  void setCursorPosition(int position) override {
    QTextCursor cursor = view().textCursor();
    cursor.setPosition(clamped(position));
    view().setTextCursor(cursor);
  }
  QString text(int start, int end) const override {
    const int from = clamped(start);
    return view().toPlainText().mid(from, std::max(0, clamped(end) - from));
  }
  int characterCount() const override { return static_cast<int>(view().toPlainText().size()); }
  QRect characterRect(int offset) const override {
    if (offset < 0 || offset >= characterCount()) return {};
    QTextCursor cursor(view().document());
    cursor.setPosition(offset);
    QRect rect = view().cursorRect(cursor);
    const QString character = view().toPlainText().mid(offset, 1);
    rect.setWidth(std::max(1, QFontMetrics(view().font()).horizontalAdvance(character)));
    return QRect(view().viewport()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = view().viewport()->mapFromGlobal(point);
    if (!view().viewport()->rect().contains(local)) return -1;
    return view().cursorForPosition(local).position();
  }
  void scrollToSubstring(int start, int end) override {
    // Scrolls only: the selection stays as it is.
    QTextCursor from(view().document());
    from.setPosition(clamped(start));
    QTextCursor to(view().document());
    to.setPosition(clamped(end));
    // The end into view, then the start, which wins where both do not fit.
    QScrollBar* bar = view().verticalScrollBar();
    const int height = view().viewport()->height();
    if (const QRect last = view().cursorRect(to); last.bottom() >= height) {
      bar->setValue(bar->value() + last.bottom() - height + 1);
    }
    if (const QRect first = view().cursorRect(from); first.top() < 0 || first.bottom() >= height) {
      bar->setValue(bar->value() + first.top());
    }
  }
  QString attributes(int /*offset*/, int* start, int* end) const override {
    // One run of the same attributes: the whole text.
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QTextEdit& view() const { return *static_cast<QTextEdit*>(widget()); }
  int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

}  // namespace

SelectableTextView::SelectableTextView(QWidget* parent) : QTextEdit(parent) {
  detail::install_accessible<SelectableTextView>(
      [](QWidget* widget) -> QAccessibleInterface* { return new SelectableTextAccessible(widget); });
  setReadOnly(true);
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // A read-only text has no insertion point to show.
  setCursorWidth(0);
  setTabChangesFocus(true);
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A text taller than the room it gets scrolls, and shows that it does.
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
