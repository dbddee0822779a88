/*
 * Turns a list of pages into keyed StandardPage children and passes changes to them on to the
 * PageStackWidget, which shows and cross-fades them. A leaving page has to be announced while it
 * is still on show, since its picture is taken then; settle() comes last, when the top page is
 * final.
 */
#include "framework/ui/page_stack.h"

#include "framework/ui/detail/fill.h"
#include "framework/ui/page_stack_widget.h"
#include "framework/ui/standard_page.h"
#include "framework/ui/theme_scope.h"

namespace parvola::ui {

PageStack::PageStack(const std::vector<Page>& pages, std::chrono::milliseconds transition, QString key)
    : RenderComponent(std::move(key)), transition_(transition) {
  pages_.reserve(pages.size());
  for (const auto& page : pages) pages_.push_back(std::make_shared<const StandardPage>(page.key, page.content));
}

QWidget* PageStack::create_widget(BuildContext& context) const {
  auto* stack = new PageStackWidget;
  // A new widget has a transition of 0 ms until this sets the duration.
  update_widget(*stack, context);
  return stack;
}

void PageStack::update_widget(QWidget& widget, BuildContext& context) const {
  auto& stack = static_cast<PageStackWidget&>(widget);
  stack.set_transition(transition_);
  detail::fill_background(stack, theme_of(context).page_background);
}

void PageStack::attach_child(QWidget& widget, std::size_t /*slot*/, int index, QWidget& child) const {
  // The index places the page, not the slot: 0 is the bottom, and the highest index is shown.
  static_cast<PageStackWidget&>(widget).insert_page(index, child);
}

void PageStack::child_leaving(QWidget& widget, std::size_t /*slot*/, QWidget& child) const {
  static_cast<PageStackWidget&>(widget).page_leaving(child);
}

void PageStack::children_updated(QWidget& widget) const { static_cast<PageStackWidget&>(widget).settle(); }

ComponentPtr page_stack(const std::vector<Page>& pages, std::chrono::milliseconds transition) {
  return std::make_shared<const PageStack>(pages, transition);
}

}  // namespace parvola::ui
