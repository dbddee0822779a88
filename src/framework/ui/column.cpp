/*
 * Stacks children in a vertical box layout whose first and last items are spacers. A new widget
 * gets its settings before any child is attached, and later updates go through the same apply(),
 * which returns early when nothing changed. Because of the leading spacer, a child's place in the
 * layout is its index plus one.
 */
#include "framework/ui/column.h"

#include <QSpacerItem>
#include <QVBoxLayout>

namespace parvola::ui {
namespace {

Qt::Alignment cross_alignment(CrossAxisAlignment cross) {
  switch (cross) {
    case CrossAxisAlignment::start:
      return Qt::AlignLeading;
    case CrossAxisAlignment::center:
      return Qt::AlignHCenter;
    case CrossAxisAlignment::end:
      return Qt::AlignTrailing;
    case CrossAxisAlignment::stretch:
      break;
  }
  // An empty alignment lets the layout give the child the full width, which is what stretch means.
  return {};
}

// A QVBoxLayout between two spacers: the spacers take the room the children
// do not need, on one side or both, as the main-axis alignment says.
class ColumnWidget final : public QWidget {
 public:
  ColumnWidget() : layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addItem(lead_);
    layout_->addItem(trail_);
  }

  void apply(const ColumnSettings& settings) {
    // The flag lets the first call through even when the settings equal the default ones already
    // held.
    if (applied_ && settings == settings_) return;
    const bool first = !applied_;
    applied_ = true;
    settings_ = settings;
    layout_->setSpacing(settings.spacing);
    // With `center` both spacers grow and share the spare room; `start` grows only the trailing
    // one and `end` only the leading one.
    const bool grow_lead = settings.main_axis != MainAxisAlignment::start;
    const bool grow_trail = settings.main_axis != MainAxisAlignment::end;
    lead_->changeSize(0, 0, QSizePolicy::Minimum, grow_lead ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    trail_->changeSize(0, 0, QSizePolicy::Minimum, grow_trail ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    if (!first) {
      // Starts at 1 and stops before the last item to pass over the two spacers.
      for (int i = 1; i + 1 < layout_->count(); ++i) {
        if (auto* child = layout_->itemAt(i)->widget())
          layout_->setAlignment(child, cross_alignment(settings.cross_axis));
      }
    }
    // Resizing a spacer does not notify its layout, so the cached sizes have to be dropped here.
    layout_->invalidate();
  }

  void insert(int index, QWidget& child) {
    layout_->insertWidget(index + 1, &child, 0, cross_alignment(settings_.cross_axis));
  }

 private:
  QVBoxLayout* layout_;
  QSpacerItem* lead_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  QSpacerItem* trail_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  ColumnSettings settings_;
  bool applied_ = false;
};

}  // namespace

QWidget* Column::create_widget(BuildContext& /*context*/) const {
  auto* widget = new ColumnWidget;
  widget->apply(settings_);
  return widget;
}

void Column::update_widget(QWidget& widget, BuildContext& /*context*/) const {
  static_cast<ColumnWidget&>(widget).apply(settings_);
}

void Column::attach_child(QWidget& widget, std::size_t /*slot*/, int index, QWidget& child) const {
  static_cast<ColumnWidget&>(widget).insert(index, child);
}

ComponentPtr column(std::vector<ComponentPtr> children, ColumnSettings settings) {
  return std::make_shared<const Column>(std::move(children), settings);
}

}  // namespace parvola::ui
