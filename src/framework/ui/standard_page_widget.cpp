#include "framework/ui/standard_page_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "framework/ui/detail/accessible_factory.h"
#include "framework/ui/selectable_text_view.h"
#include "framework/ui/top_bar.h"

namespace parvola::ui {
namespace {

// The text a widget shows, if it is one of the text widgets.
QString shown_text(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (const auto* view = dynamic_cast<const SelectableTextView*>(&widget)) return view->text();
  return {};
}

// The first line of the first text under `root`, in the order of the tree.
QString first_text_line(const QWidget& root) {
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    const QString text = shown_text(*widget);
    if (!text.isEmpty()) return text.section(QChar('\n'), 0, 0);
  }
  return {};
}

}  // namespace

StandardPageWidget::StandardPageWidget(QWidget* parent) : QWidget(parent) {
  detail::install_accessible<StandardPageWidget>(
      [](QWidget* widget) -> QAccessibleInterface* { return new QAccessibleWidget(widget, QAccessible::Pane); });
  // The page itself can hold the keyboard focus; Tab moves on into it.
  setFocusPolicy(Qt::ClickFocus);
}

void StandardPageWidget::refresh_name() {
  const QString name = heading_of(*this);
  if (name != accessibleName()) setAccessibleName(name);  // tells screen readers of the change
}

QString StandardPageWidget::heading_of(const QWidget& page) {
  if (const auto* bar = page.findChild<QWidget*>(QString::fromLatin1(kTopBarObjectName))) {
    const QString title = first_text_line(*bar);
    if (!title.isEmpty()) return title;
  }
  return first_text_line(page);
}

}  // namespace parvola::ui
