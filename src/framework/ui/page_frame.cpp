#include "framework/ui/page_frame.h"

#include <QVBoxLayout>

#include "framework/ui/detail/fill.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

QWidget* PageFrame::create_widget(BuildContext& context) const {
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  detail::fill_background(*frame, theme_of(context).page_background);
  return frame;
}

void PageFrame::update_widget(QWidget& widget, BuildContext& context) const {
  detail::fill_background(widget, theme_of(context).page_background);
}

void PageFrame::attach_child(QWidget& widget, std::size_t slot, int index, QWidget& child) const {
  // Slot 0 is the top bar at its own height; slot 1, the body, takes the rest.
  static_cast<QVBoxLayout*>(widget.layout())->insertWidget(index, &child, slot == 1 ? 1 : 0);
}

ComponentPtr page_frame(PageFrameSettings settings) { return std::make_shared<const PageFrame>(std::move(settings)); }

}  // namespace parvola::ui
