#include "framework/ui/standard_page.h"

#include <QVBoxLayout>

#include "framework/ui/detail/fill.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

QWidget* StandardPage::create_widget(BuildContext& context) const {
  auto* page = new QWidget;
  page->setAccessibleName(key());
  // The page itself can hold the keyboard focus; Tab moves on into it.
  page->setFocusPolicy(Qt::ClickFocus);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  detail::fill_background(*page, theme_of(context).page_background);
  return page;
}

void StandardPage::update_widget(QWidget& widget, BuildContext& context) const {
  detail::fill_background(widget, theme_of(context).page_background);
}

}  // namespace parvola::ui
