// Route entries made by the typed-route entry maker: the factory runs once
// per router state object, and the memo lives no longer than that object.
#include "framework/routing/route_entry.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/routing/resolution.h"

namespace parvola::routing {
namespace {

class Counted final : public TypedRoute {
 public:
  explicit Counted(QString id) : id(std::move(id)) {}
  ui::ComponentPtr build(ui::BuildContext&, const RouterState&) const override { return nullptr; }
  QString id;
};

// Shared by all tests in the process, so SetUp has to zero it before each one.
int factory_calls = 0;

std::shared_ptr<const Counted> counted_from_state(const RouterState& state) {
  ++factory_calls;
  return std::make_shared<const Counted>(state.path_parameter("id"));
}

class RouteEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { factory_calls = 0; }
  RouteList routes{typed_route_entry<Counted>("/item/:id", &counted_from_state)};
};

TEST_F(RouteEntryTest, OneFactoryCallPerRouterStateObject) {
  const Resolution resolution = resolve(routes, u"/item/7");
  const RouteEntry& entry = *resolution.entry();
  const auto state = resolution.state();
  const auto first = entry.route(*state);
  // The count below stays at 1 across both route() calls and this can_exit(), so asking whether
  // the route may be left does not build a second one.
  EXPECT_TRUE(entry.can_exit(*state));
  EXPECT_EQ(entry.route(*state), first);
  EXPECT_EQ(factory_calls, 1);
  // The entry hands out the base TypedRoute pointer. The downcast holds because the factory on
  // this entry makes nothing but Counted.
  EXPECT_EQ(std::static_pointer_cast<const Counted>(first)->id, "7");

  // Another state object for the same location asks the factory again.
  const auto again = resolution.state();
  EXPECT_NE(entry.route(*again), first);
  EXPECT_EQ(factory_calls, 2);
}

TEST_F(RouteEntryTest, TheMemoDiesWithItsState) {
  const Resolution resolution = resolve(routes, u"/item/7");
  auto state = resolution.state();
  const std::weak_ptr<const RouterState> weak_state = state;
  // The returned shared pointer is a temporary that dies with this statement, so from here on only
  // the memo can keep the route alive.
  const std::weak_ptr<const TypedRoute> weak_route = resolution.entry()->route(*state);
  EXPECT_FALSE(weak_route.expired());
  // The resolution, and the entry in it, outlive this reset, so the expiry below shows that
  // neither of them holds on to the route.
  state.reset();
  EXPECT_TRUE(weak_state.expired());
  EXPECT_TRUE(weak_route.expired());
}

TEST_F(RouteEntryTest, TheMemoBelongsToTheEntryThatMadeIt) {
  // Same pattern and same factory, but a separate entry object: the shared state must not hand one
  // entry's memo to the other, hence two factory calls.
  const RouteList other{typed_route_entry<Counted>("/item/:id", &counted_from_state)};
  const auto state = resolve(routes, u"/item/7").state();
  const auto mine = routes[0]->route(*state);
  EXPECT_NE(other[0]->route(*state), mine);
  EXPECT_EQ(factory_calls, 2);
}

TEST_F(RouteEntryTest, AFactoryWithoutAValueIsAnError) {
  // The unary plus turns the captureless lambda into a plain function pointer, like the
  // &counted_from_state passed elsewhere.
  const RouteList broken{typed_route_entry<Counted>(
      "/x", +[](const RouterState&) { return std::shared_ptr<const Counted>(); })};
  const auto state = resolve(broken, u"/x").state();
  EXPECT_THROW((void)broken[0]->route(*state), std::logic_error);
}

}  // namespace
}  // namespace parvola::routing
