/*
 * Builds the page for a location without a route, taking its wording from error_description(), so
 * that a missing error still gives readable text.
 */
#include "framework/routing/error_page.h"

#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/selectable_text.h"
#include "framework/ui/text_button.h"
#include "framework/ui/top_bar.h"

namespace parvola::routing {

QString error_description(const std::optional<RouteError>& error) {
  // An error's description opens with its kind name; the fallback text stands without one.
  return error ? error->description() : QStringLiteral("page not found");
}

ui::ComponentPtr error_page(const std::optional<RouteError>& error, std::function<void()> go_home) {
  return ui::page_frame({
      .top_bar = ui::top_bar(QStringLiteral("Page Not Found")),
      .body = ui::center(ui::column({
          ui::selectable_text(error_description(error)),
          ui::text_button(QStringLiteral("Home"), std::move(go_home)),
      })),
  });
}

}  // namespace parvola::routing
