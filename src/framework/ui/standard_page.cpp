/*
 * Fills the page with the theme's background when it is created and again on each update, over a
 * vertical layout without margins or spacing.
 */
#include "framework/ui/standard_page.h"

#include <QVBoxLayout>

#include "framework/ui/detail/fill.h"
#include "framework/ui/standard_page_widget.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

QWidget* StandardPage::create_widget(BuildContext& context) const {
  auto* page = new StandardPageWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  detail::fill_background(*page, theme_of(context).page_background);
  return page;
}

void StandardPage::update_widget(QWidget& widget, BuildContext& context) const {
  detail::fill_background(widget, theme_of(context).page_background);
}

// The name is read from the child widgets, so it is refreshed once they have been updated.
void StandardPage::children_updated(QWidget& widget) const { static_cast<StandardPageWidget&>(widget).refresh_name(); }

}  // namespace parvola::ui
