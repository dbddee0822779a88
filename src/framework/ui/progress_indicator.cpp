#include "framework/ui/progress_indicator.h"

#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

namespace {

// What screen readers call a busy indicator; US English like the rest of
// the toolkit's own texts.
const QString kAccessibleName = QStringLiteral("Loading");

}  // namespace

QWidget* ProgressIndicator::create_widget(BuildContext& context) const {
  auto* indicator = new ProgressIndicatorWidget;
  indicator->setAccessibleName(kAccessibleName);
  update_widget(*indicator, context);
  return indicator;
}

void ProgressIndicator::update_widget(QWidget& widget, BuildContext& context) const {
  const auto& theme = theme_of(context);
  static_cast<ProgressIndicatorWidget&>(widget).set_style(theme.progress_indicator, theme.page_background);
}

ComponentPtr progress_indicator() { return std::make_shared<const ProgressIndicator>(); }

}  // namespace parvola::ui
