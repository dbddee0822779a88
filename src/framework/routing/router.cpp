#include "framework/routing/router.h"

#include <QCoreApplication>
#include <stdexcept>
#include <utility>

#include "framework/routing/error_page.h"
#include "framework/ui/stateless_component.h"

namespace parvola::routing {
namespace {

// The content of a matched route's page: the entry's typed route, built
// from the router state in the page's own build context.
class RoutePage final : public ui::StatelessComponent {
 public:
  RoutePage(RouteEntryPtr entry, std::shared_ptr<const RouterState> state)
      : entry_(std::move(entry)), state_(std::move(state)) {}

  [[nodiscard]] ui::ComponentPtr build(ui::BuildContext& context) const override {
    return entry_->build(context, *state_);
  }

 private:
  RouteEntryPtr entry_;
  std::shared_ptr<const RouterState> state_;
};

}  // namespace

std::shared_ptr<Router> Router::create(RouteList routes, std::shared_ptr<host::Host> host) {
  // The link to the platform is the Qt application object; it needs the
  // process's arguments, so main makes it before anything reads the host.
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error("the router needs the Qt application object before it reads the host");
  }
  if (!host) throw std::invalid_argument("the router needs a host");
  std::shared_ptr<Router> router(new Router(std::move(routes), std::move(host)));
  router->pushed_routes_ =
      router->host_->pushed_routes().listen([weak = std::weak_ptr<Router>(router)](const QString& location) {
        if (auto self = weak.lock()) self->go(location);
      });
  router->host_->report_location(router->location());
  return router;
}

Router::Router(RouteList routes, std::shared_ptr<host::Host> host)
    : routes_(std::move(routes)), host_(std::move(host)), current_(resolve(routes_, host_->initial_route())) {}

Router::~Router() = default;

void Router::go(QStringView location) { show(resolve(routes_, location)); }

void Router::show(Resolution resolution) {
  if (resolution.same_matches(current_)) return;
  current_ = std::move(resolution);
  pages_.clear();
  host_->report_location(current_.location().text());
  changes_.add(std::monostate{});
}

std::vector<ui::Page> Router::pages() {
  if (pages_.empty()) pages_.push_back(build_page());
  return pages_;
}

ui::Page Router::build_page() {
  auto state = current_.state();
  if (current_.entry()) {
    return {state->page_key(), std::make_shared<const RoutePage>(current_.entry(), state)};
  }
  auto go_home = [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->go(u"/");
  };
  return {state->page_key(), error_page(state->error(), std::move(go_home))};
}

async::Future<bool> Router::handle_back() {
  // Nothing lies below the one page; the page on show is asked whether it
  // may be left, and the request is not handled either way.
  if (current_.entry()) (void)current_.entry()->can_exit(*current_.state());
  return async::Future<bool>::ready(false);
}

}  // namespace parvola::routing
