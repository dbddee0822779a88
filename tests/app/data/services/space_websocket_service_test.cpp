/*
 * Drives the service from its sending side with add() and watches what reaches listeners of
 * messages(). Delivery is asynchronous: add() only queues, and testing::pump() runs the loop that
 * calls the listeners, so expectations on received messages come after a pump. The two helpers
 * build presence messages and unpack them into guest sets for comparison. Static assertions check
 * at compile time that channel() gives no way to replace or move the channel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/data/services/space_websocket_service_impl.h"
#include "testing/pump.h"

namespace parvola {
namespace {

std::shared_ptr<const SpaceMessage> presence(std::set<QString> guests) {
  return std::make_shared<SpacePresenceMessage>(std::move(guests));
}

std::vector<std::set<QString>> guests_of(const std::vector<std::shared_ptr<const SpaceMessage>>& messages) {
  std::vector<std::set<QString>> out;
  // The reference form of dynamic_cast throws std::bad_cast on another message kind, so a wrong
  // type fails the test instead of being skipped.
  for (const auto& m : messages) out.push_back(dynamic_cast<const SpacePresenceMessage&>(*m).guests());
  return out;
}

TEST(SpaceWebSocketService, MessagesIsTheBroadcastSideOfItsOwnChannel) {
  SpaceWebSocketServiceImpl service{SpaceWebSocketServiceImpl::Channel{}};
  EXPECT_FALSE(service.channel().is_closed());
  EXPECT_FALSE(service.channel().has_listener());

  std::vector<std::shared_ptr<const SpaceMessage>> early, late;
  auto early_sub = service.messages().listen([&early](const auto& m) { early.push_back(m); });
  service.add(presence({"Ada"}));
  service.add(presence({"Ada", "Bo"}));
  EXPECT_TRUE(early.empty()) << "delivered inside add()";
  // Subscribed after two adds but before the pump: the late listener must still miss both, so
  // recipients are settled when a message is added, not when it is delivered.
  auto late_sub = service.messages().listen([&late](const auto& m) { late.push_back(m); });
  service.add(presence({}));
  testing::pump();
  EXPECT_EQ(guests_of(early), (std::vector<std::set<QString>>{{"Ada"}, {"Ada", "Bo"}, {}}));
  // One message holding an empty guest set, not an empty list of messages.
  EXPECT_EQ(guests_of(late), (std::vector<std::set<QString>>{{}}));
  EXPECT_EQ(service.channel().listener_count(), 2u);
}

// The channel is reached read-only: neither replaced (which would drop every
// listener) nor moved out.
template <typename Service>
concept ChannelReplaceable = requires(Service& service) {
  // Depends on a template parameter, so an ill-formed assignment makes the concept false instead
  // of breaking the build.
  service.channel() = typename Service::Channel{};
};
// Moving from a const reference gives a const rvalue, which a move constructor cannot take.
template <typename Service>
concept ChannelMovable =
    std::is_constructible_v<typename Service::Channel, decltype(std::move(std::declval<Service&>().channel()))>;
static_assert(!ChannelReplaceable<SpaceWebSocketServiceImpl>, "the service's channel can be replaced");
static_assert(!ChannelMovable<SpaceWebSocketServiceImpl>, "the service's channel can be moved out");

TEST(SpaceWebSocketService, TwoServicesHaveSeparateChannels) {
  SpaceWebSocketServiceImpl first{SpaceWebSocketServiceImpl::Channel{}};
  SpaceWebSocketServiceImpl second{SpaceWebSocketServiceImpl::Channel{}};
  int to_first = 0, to_second = 0;
  auto a = first.messages().listen([&to_first](const auto&) { ++to_first; });
  auto b = second.messages().listen([&to_second](const auto&) { ++to_second; });
  first.add(presence({"Ada"}));
  testing::pump();
  EXPECT_EQ(to_first, 1);
  EXPECT_EQ(to_second, 0);
}

TEST(SpaceWebSocketService, PresenceMessagesAreValues) {
  // std::set orders its elements, so the order in which guests are listed affects neither equality
  // nor hash.
  EXPECT_TRUE(values::equal(presence({"Ada", "Bo"}), presence({"Bo", "Ada"})));
  EXPECT_EQ(presence({"Ada", "Bo"})->hash(), presence({"Bo", "Ada"})->hash());
  EXPECT_FALSE(values::equal(presence({"Ada"}), presence({"Ada", "Bo"})));
  EXPECT_FALSE(values::equal(presence({}), std::shared_ptr<const SpaceMessage>()));
  EXPECT_EQ(presence({"Ada"})->to_string(), "SpacePresenceMessage");
}

}  // namespace
}  // namespace parvola
