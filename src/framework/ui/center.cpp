/*
 * Centres a child in the only cell of a grid layout without margins.
 */
#include "framework/ui/center.h"

#include <QGridLayout>

namespace parvola::ui {

QWidget* Center::create_widget(BuildContext& /*context*/) const {
  auto* widget = new QWidget;
  auto* layout = new QGridLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return widget;
}

void Center::attach_child(QWidget& widget, std::size_t /*slot*/, int /*index*/, QWidget& child) const {
  // The alignment keeps the child at its preferred size; without one the grid would stretch it
  // over the cell.
  static_cast<QGridLayout*>(widget.layout())->addWidget(&child, 0, 0, Qt::AlignCenter);
}

ComponentPtr center(ComponentPtr child) { return std::make_shared<const Center>(std::move(child)); }

}  // namespace parvola::ui
