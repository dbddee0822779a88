/*
 * Covers the Future and Completer pair, both through callbacks and through coroutines that return
 * a Future. Completing stores the result at once but resumes waiters in a later task, so the tests
 * complete, check that nothing has run, then call testing::pump(). Failures are followed along the
 * same path until something reads them or the last handle goes.
 */
#include "framework/async/future.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/pump.h"

namespace parvola::async {
namespace {

using Log = std::vector<std::string>;

TEST(Future, ContinuationRunsInALaterTaskWithTheValue) {
  Completer<int> completer;
  int seen = 0;
  completer.future().on_complete([&](const Future<int>& f) { seen = f.value(); });
  completer.complete(7);
  EXPECT_EQ(seen, 0) << "continuation ran inside complete()";
  testing::pump();
  EXPECT_EQ(seen, 7);
}

TEST(Future, CompletesExactlyOnce) {
  Completer<int> completer;
  completer.complete(1);
  // Failing counts as a second completion just as a value does, and neither attempt disturbs the
  // stored 1.
  EXPECT_THROW(completer.complete(2), StateError);
  EXPECT_THROW(completer.fail(std::make_exception_ptr(std::runtime_error("x"))), StateError);
  EXPECT_EQ(completer.future().value(), 1);
}

// The log is held by reference and must outlive the suspended coroutine, while the input future is
// copied into its frame and so survives the caller's.
Future<> two_steps(Log& log, Future<int> input) {
  log.push_back("started");
  // If the input failed, this throws, the second line is never logged and the error ends up in the
  // returned future.
  int v = co_await input;
  log.push_back("got " + std::to_string(v));
}

TEST(Future, CoroutineStartsAtOnceAndResumesInALaterTask) {
  Log log;
  Completer<int> completer;
  Future<> done = two_steps(log, completer.future());
  EXPECT_EQ(log, (Log{"started"})) << "the coroutine must run to its first co_await at once";
  completer.complete(3);
  EXPECT_EQ(log, (Log{"started"}));
  testing::pump();
  EXPECT_EQ(log, (Log{"started", "got 3"}));
  EXPECT_TRUE(done.is_completed());
  EXPECT_FALSE(done.has_error());
}

Future<int> rethrows(Future<int> input) { co_return co_await input + 1; }

TEST(Future, ErrorsTravelThroughCoroutines) {
  Completer<int> completer;
  Future<int> out = rethrows(completer.future());
  completer.fail(std::make_exception_ptr(std::runtime_error("nope")));
  testing::pump();
  ASSERT_TRUE(out.has_error());
  EXPECT_THROW((void)out.value(), std::runtime_error);
}

TEST(Future, DroppedCompleterBreaksThePromiseAndFreesTheWaiter) {
  Log log;
  // The completer dies when the lambda returns, with the coroutine still suspended on its future.
  // That breaks the promise, and the pump then resumes the waiter with BrokenPromise.
  Future<> waiting = [&] {
    Completer<int> completer;
    return two_steps(log, completer.future());
  }();
  testing::pump();
  ASSERT_TRUE(waiting.has_error());
  EXPECT_THROW((void)waiting.value(), BrokenPromise);
}

// Destroying the last handle triggers the report directly, so no pump is needed. Calling error()
// marks the second failure as observed and keeps it out of the messages.
TEST(Future, UnobservedFailureIsReported) {
  testing::UncaughtErrors errors;
  { auto lost = Future<>::failed(std::make_exception_ptr(std::runtime_error("lost"))); }
  {
    auto seen = Future<>::failed(std::make_exception_ptr(std::runtime_error("seen")));
    (void)seen.error();
  }
  EXPECT_EQ(errors.messages(), (Log{"lost"}));
}

TEST(Future, WhenAllWaitsForEveryFutureAndKeepsTheFirstError) {
  Completer<> a, b, c;
  // The failure of b does not end the wait early: the combined future stays open until a
  // completes, then carries b's error. An empty list is complete immediately.
  Future<> all = when_all({a.future(), b.future(), c.future()});
  c.complete();
  b.fail(std::make_exception_ptr(std::runtime_error("b failed")));
  testing::pump();
  EXPECT_FALSE(all.is_completed()) << "a is still running";
  a.complete();
  testing::pump();
  ASSERT_TRUE(all.has_error());
  EXPECT_EQ(describe(all.error()), "b failed");
  EXPECT_TRUE(when_all({}).is_completed());
}

}  // namespace
}  // namespace parvola::async
