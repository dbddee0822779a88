/*
 * Pins down when a BroadcastChannel hands over values, errors and its end, and to whom. Recorder
 * turns callbacks into log lines, so a test compares one log with the expected sequence. Adding
 * only queues work: checks placed before testing::pump() show what has not happened yet, and those
 * after it show what was delivered and in which order. Tests that expect an unhandled error create
 * UncaughtErrors first, so that the report is captured while pumping.
 */
#include "framework/async/broadcast_channel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/pump.h"

namespace parvola::async {
namespace {

using Log = std::vector<std::string>;

struct Recorder {
  Log log;
  std::string name;
  // The callbacks capture this, so a Recorder must stay in place for as long as its subscription
  // lives. The tests declare the Recorder before the subscription, which is therefore destroyed,
  // and so cancelled, first.
  Subscription listen(const Stream<int>& stream, bool with_error = true) {
    auto on_error = [this](std::exception_ptr e) { log.push_back(name + " error " + describe(e)); };
    return stream.listen([this](const int& v) { log.push_back(name + " " + std::to_string(v)); },
                         with_error ? Stream<int>::ErrorCallback(on_error) : Stream<int>::ErrorCallback{},
                         [this] { log.push_back(name + " done"); });
  }
};

TEST(BroadcastChannel, DeliversInOrderInLaterTasksToListenersPresentAtAdd) {
  BroadcastChannel<int> channel;
  Recorder r{{}, "r"};
  channel.add(0);  // nobody listens: dropped
  auto early = r.listen(channel.stream());
  channel.add(1);
  channel.add(2);
  EXPECT_TRUE(r.log.empty()) << "delivered inside add()";
  // Joins while 1 and 2 are queued but undelivered. Receivers are settled at add(), not at
  // delivery, so this listener gets 3 alone.
  Recorder late{{}, "late"};
  auto late_sub = late.listen(channel.stream());
  channel.add(3);
  testing::pump();
  EXPECT_EQ(r.log, (Log{"r 1", "r 2", "r 3"}));
  EXPECT_EQ(late.log, (Log{"late 3"}));
}

TEST(BroadcastChannel, CancelledListenerGetsNothingMoreEvenInFlight) {
  BroadcastChannel<int> channel;
  Recorder r{{}, "r"};
  auto sub = r.listen(channel.stream());
  channel.add(1);
  EXPECT_EQ(channel.listener_count(), 1u);
  // The value 1 is already queued for this listener, so delivery has to check again that the
  // subscription is still active. Cancelling needs no pump: its future is complete on return.
  Future<> cancelled = sub.cancel();
  EXPECT_TRUE(cancelled.is_completed());
  EXPECT_FALSE(channel.has_listener());
  std::ignore = sub.cancel();  // twice is harmless
  testing::pump();
  EXPECT_TRUE(r.log.empty());
}

TEST(BroadcastChannel, DestroyingTheSubscriptionCancelsIt) {
  BroadcastChannel<int> channel;
  Recorder r{{}, "r"};
  { auto sub = r.listen(channel.stream()); }
  EXPECT_FALSE(channel.has_listener());
  channel.add(1);
  testing::pump();
  EXPECT_TRUE(r.log.empty());
}

TEST(BroadcastChannel, ErrorsGoToTheErrorCallbackOrTheUncaughtReport) {
  testing::UncaughtErrors uncaught;
  BroadcastChannel<int> channel;
  Recorder with{{}, "with"}, without{{}, "without"};
  auto a = with.listen(channel.stream(), true);
  // Without an error callback, the same error goes to the uncaught report, once, while the other
  // listener handles its own copy of the event.
  auto b = without.listen(channel.stream(), false);
  channel.add_error(std::make_exception_ptr(std::runtime_error("bad")));
  channel.add(5);
  testing::pump();
  EXPECT_EQ(with.log, (Log{"with error bad", "with 5"}));
  EXPECT_EQ(without.log, (Log{"without 5"})) << "the subscription must stay after an unhandled error";
  EXPECT_EQ(uncaught.messages(), (Log{"bad"}));
}

TEST(BroadcastChannel, AThrowingListenerIsReportedAndOthersStillReceive) {
  testing::UncaughtErrors uncaught;
  BroadcastChannel<int> channel;
  auto thrower = channel.stream().listen([](const int&) { throw std::runtime_error("listener failed"); });
  Recorder r{{}, "r"};
  auto sub = r.listen(channel.stream());
  channel.add(1);
  testing::pump();
  EXPECT_EQ(r.log, (Log{"r 1"}));
  EXPECT_EQ(uncaught.messages(), (Log{"listener failed"}));
}

TEST(BroadcastChannel, CloseFinishesAfterTheEndReachedEveryListener) {
  BroadcastChannel<int> channel;
  Recorder r{{}, "r"};
  auto sub = r.listen(channel.stream());
  channel.add(1);
  Future<> closed = channel.close();
  EXPECT_TRUE(channel.is_closed());
  EXPECT_FALSE(closed.is_completed());
  bool close_seen_after_done = false;
  // Continuations run in a later task, so the log size is read at that moment: 2 means that both
  // "r 1" and "r done" came before the close completed.
  closed.on_complete([&](const Future<>&) { close_seen_after_done = r.log.size() == 2; });
  testing::pump();
  EXPECT_EQ(r.log, (Log{"r 1", "r done"}));
  EXPECT_TRUE(close_seen_after_done);
  EXPECT_FALSE(sub.is_active());
  EXPECT_FALSE(channel.has_listener());
  EXPECT_THROW(channel.add(2), StateError);
  EXPECT_THROW(channel.add_error(nullptr), StateError);
  EXPECT_TRUE(channel.close().is_completed()) << "closing again returns the same, finished, future";

  Recorder late{{}, "late"};
  // Listening to a closed channel is no error: the newcomer gets just the end, again through a
  // later task.
  auto late_sub = late.listen(channel.stream());
  testing::pump();
  EXPECT_EQ(late.log, (Log{"late done"}));
}

TEST(BroadcastChannel, ListenerMayCancelAnotherDuringDelivery) {
  BroadcastChannel<int> channel;
  Recorder second{{}, "second"};
  // Starts empty because the first listener's callback needs something to capture by reference. It
  // is assigned before the pump, so the callback cancels a real subscription while the value 1 is
  // being delivered.
  Subscription second_sub;
  auto first = channel.stream().listen([&](const int&) { std::ignore = second_sub.cancel(); });
  second_sub = second.listen(channel.stream());
  channel.add(1);
  testing::pump();
  EXPECT_TRUE(second.log.empty());
}

}  // namespace
}  // namespace parvola::async
