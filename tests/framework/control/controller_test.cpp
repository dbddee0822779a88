#include "framework/control/controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/async/errors.h"
#include "framework/values/kind.h"
#include "testing/pump.h"

namespace parvola::control {
namespace {

using Log = std::vector<std::string>;

// A small state family: a counter.
class TestState : public values::Value {};
class Count final : public values::Kind<Count, TestState, "Count"> {
 public:
  explicit Count(int n) : n_(n) {}
  [[nodiscard]] int n() const { return n_; }
  [[nodiscard]] auto props() const { return std::tie(n_); }

 private:
  int n_;
};
using StatePtr = std::shared_ptr<const TestState>;
StatePtr count(int n) { return std::make_shared<Count>(n); }
int n_of(const StatePtr& state) { return dynamic_cast<const Count&>(*state).n(); }

// Events: one per way a handler can behave.
class TestEvent : public values::Value {};
class Set final : public values::Kind<Set, TestEvent, "Set"> {
 public:
  explicit Set(int n) : n(n) {}
  [[nodiscard]] auto props() const { return std::tie(n); }
  int n;
};
// Waits for `go`, then emits Count(n).
class Wait final : public values::Kind<Wait, TestEvent, "Wait"> {
 public:
  Wait(int n, async::Completer<> go) : n(n), go(std::move(go)) {}
  [[nodiscard]] auto props() const { return std::tie(n); }
  int n;
  async::Completer<> go;
};
class Keep final : public values::Kind<Keep, TestEvent, "Keep"> {};  // keeps its emitter
class Fail final : public values::Kind<Fail, TestEvent, "Fail"> {};  // throws at once
class FailLater final : public values::Kind<FailLater, TestEvent, "FailLater"> {
 public:
  FailLater(async::Completer<> go, std::string what) : go(std::move(go)), what(std::move(what)) {}
  async::Completer<> go;
  std::string what;
};
class Tagged : public TestEvent {};  // an event class with subclasses
class TaggedA final : public values::Kind<TaggedA, Tagged, "TaggedA"> {};
class Unhandled final : public values::Kind<Unhandled, TestEvent, "Unhandled"> {};

template <typename E, typename... Args>
std::shared_ptr<const TestEvent> event(Args&&... args) {
  return std::make_shared<E>(std::forward<Args>(args)...);
}

class TestController final : public Controller<TestEvent, TestState> {
 public:
  explicit TestController(Log& log) : Controller(count(0)), log_(log) {
    on<Set>([this](const Set& e, StateEmitter& emit) {
      log_.push_back("set " + std::to_string(e.n));
      emit(count(e.n));
    });
    // A capturing lambda that is itself the coroutine, taking the event by
    // shared_ptr.
    on<Wait>([this](std::shared_ptr<const Wait> e, StateEmitter& emit) -> async::Future<> {
      const std::string name = "wait " + std::to_string(e->n);
      log_.push_back(name + " start");
      waiting = emit;
      emit.done().on_complete([&log = log_, name](const async::Future<>&) { log.push_back(name + " emitter done"); });
      co_await e->go.future();
      log_.push_back(name + (emit.is_cancelled() ? " resumed cancelled" : " resumed"));
      emit(count(e->n));
    });
    on<Keep>([this](const Keep&, StateEmitter& emit) { kept = emit; });
    on<Fail>([](const Fail&, StateEmitter&) { throw std::runtime_error("boom"); });
    // The event, taken by reference, is read again after the wait.
    on<FailLater>([](const FailLater& e, StateEmitter&) -> async::Future<> {
      co_await e.go.future();
      throw std::runtime_error(e.what);
    });
    on<Tagged>([this](const Tagged& e, StateEmitter&) { log_.push_back("tagged " + e.to_string()); });
  }

  std::optional<StateEmitter> kept;
  std::optional<StateEmitter> waiting;  // the emitter of the last Wait

 private:
  Log& log_;
};

// Records what the state stream publishes, and its end.
struct Published {
  explicit Published(const Controller<TestEvent, TestState>& controller, Log* log = nullptr)
      : sub(controller.stream().listen([this](const StatePtr& s) { values.push_back(n_of(s)); }, {},
                                       [log] {
                                         if (log) log->push_back("states closed");
                                       })) {}
  std::vector<int> values;
  async::Subscription sub;
};

TEST(Controller, HandsEachEventToTheRegistrationOfItsClassInALaterTask) {
  Log log;
  auto controller = std::make_shared<TestController>(log);
  controller->add(event<Set>(1));
  controller->add(event<TaggedA>());    // a subclass of a registered class
  controller->add(event<Unhandled>());  // no registration: reaches nothing
  EXPECT_TRUE(log.empty()) << "a handler ran inside add()";
  testing::pump();
  EXPECT_EQ(log, (Log{"set 1", "tagged TaggedA"}));
  EXPECT_THROW(controller->add(nullptr), std::invalid_argument);
}

TEST(Controller, AppliesAtOncePublishesLaterAndSkipsEqualStatesAfterTheFirst) {
  Log log;
  auto controller = std::make_shared<TestController>(log);
  const StatePtr initial = controller->state();
  Published published(*controller);
  testing::pump();
  EXPECT_TRUE(published.values.empty()) << "the initial state was published";

  // The first emit is published although it equals the initial state.
  for (int n : {0, 0, 2, 2, 0}) controller->add(event<Set>(n));
  testing::pump();
  EXPECT_EQ(published.values, (std::vector<int>{0, 2, 0}));
  EXPECT_NE(controller->state(), initial);

  // An emitter applies synchronously, and one whose invocation has finished
  // is completed, not cancelled, and still applies.
  controller->add(event<Keep>());
  testing::pump();
  ASSERT_TRUE(controller->kept);
  EXPECT_TRUE(controller->kept->is_completed());
  EXPECT_FALSE(controller->kept->is_cancelled());
  (*controller->kept)(count(7));
  EXPECT_EQ(n_of(controller->state()), 7);
  EXPECT_EQ(published.values.size(), 3u) << "published inside the emit";
  testing::pump();
  EXPECT_EQ(published.values, (std::vector<int>{0, 2, 0, 7}));
  EXPECT_THROW((*controller->kept)(nullptr), std::invalid_argument);
}

TEST(Controller, AsynchronousInvocationsOverlapAndNoneIsDropped) {
  Log log;
  auto controller = std::make_shared<TestController>(log);
  Published published(*controller);
  async::Completer<> first, second;
  controller->add(event<Wait>(1, first));
  controller->add(event<Wait>(2, second));
  controller->add(event<Set>(5));
  testing::pump();
  EXPECT_EQ(log, (Log{"wait 1 start", "wait 2 start", "set 5"}));
  second.complete();
  testing::pump();
  EXPECT_EQ(n_of(controller->state()), 2);
  first.complete();
  testing::pump();
  EXPECT_EQ(published.values, (std::vector<int>{5, 2, 1}));
  EXPECT_EQ(log, (Log{"wait 1 start", "wait 2 start", "set 5", "wait 2 resumed", "wait 2 emitter done",
                      "wait 1 resumed", "wait 1 emitter done"}));
}

TEST(Controller, CloseCancelsWaitingInvocationsThenEndsTheStateStream) {
  testing::UncaughtErrors errors;
  Log log;
  auto controller = std::make_shared<TestController>(log);
  Published published(*controller, &log);
  controller->add(event<Keep>());
  testing::pump();
  async::Completer<> go;
  controller->add(event<Wait>(1, go));  // still on its way when close begins
  auto closed = controller->close();
  closed.on_complete([&log](const async::Future<>&) { log.push_back("close done"); });
  EXPECT_FALSE(controller->is_closed()) << "closed before the state stream";
  testing::pump();
  // The event on its way still started its handler; close cancelled its
  // emitter and finished without waiting for the handler itself.
  EXPECT_EQ(log, (Log{"wait 1 start", "wait 1 emitter done", "states closed", "close done"}));
  EXPECT_TRUE(closed.is_completed());
  EXPECT_TRUE(controller->is_closed());
  EXPECT_TRUE(controller->close().is_completed()) << "a second close gives the same completion";

  // Emits after close, through a cancelled or a completed emitter, and
  // events added after close are ignored without an error.
  go.complete();
  (*controller->kept)(count(9));
  controller->add(event<Set>(8));
  testing::pump();
  EXPECT_EQ(log.back(), "wait 1 resumed cancelled");
  EXPECT_EQ(n_of(controller->state()), 0);
  EXPECT_TRUE(published.values.empty());
  EXPECT_TRUE(errors.messages().empty());
}

TEST(Controller, AnInvocationIsFinishedWhenItsHandlerReturnsNotATaskLater) {
  Log log;
  auto controller = std::make_shared<TestController>(log);
  Published published(*controller);
  async::Completer<> go;
  controller->add(event<Wait>(1, go));
  testing::pump();
  ASSERT_TRUE(controller->waiting);
  // Close begins first; the handler resumes and returns in the turn after,
  // before close looks for invocations still in progress. It had finished:
  // close must leave its emitter alone.
  auto closed = controller->close();
  go.complete();
  testing::pump();
  ASSERT_TRUE(closed.is_completed());
  EXPECT_EQ(log, (Log{"wait 1 start", "wait 1 resumed", "wait 1 emitter done"}));
  EXPECT_TRUE(controller->waiting->is_completed());
  EXPECT_FALSE(controller->waiting->is_cancelled());
  EXPECT_EQ(published.values, (std::vector<int>{1}));
}

TEST(Controller, AFailingHandlerIsReportedAndTheControllerGoesOn) {
  testing::UncaughtErrors errors;
  Log log;
  auto controller = std::make_shared<TestController>(log);
  async::Completer<> go;
  controller->add(event<Fail>());
  controller->add(event<FailLater>(go, "late boom"));
  testing::pump();
  go.complete();
  testing::pump();
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"boom", "late boom"}));
  EXPECT_FALSE(controller->is_closed());
  controller->add(event<Set>(3));
  testing::pump();
  EXPECT_EQ(n_of(controller->state()), 3);
}

TEST(Controller, AWaitingHandlerOrACloseKeepsTheControllerAliveUntilItEnds) {
  Log log;
  auto controller = std::make_shared<TestController>(log);
  std::weak_ptr<TestController> weak = controller;
  async::Completer<> go;
  controller->add(event<Wait>(1, go));
  testing::pump();
  controller.reset();
  EXPECT_FALSE(weak.expired()) << "the waiting handler would resume into a destroyed controller";
  go.complete();
  testing::pump();
  EXPECT_TRUE(weak.expired()) << "the finished handler still holds the controller";
  EXPECT_EQ(log, (Log{"wait 1 start", "wait 1 resumed", "wait 1 emitter done"}));

  // The owner starts close and lets go at once.
  controller = std::make_shared<TestController>(log);
  weak = controller;
  auto closed = controller->close();
  controller.reset();
  testing::pump();
  EXPECT_TRUE(closed.is_completed());
  EXPECT_TRUE(weak.expired());
}

TEST(Controller, RegisteringTwiceForOneEventClassThrows) {
  class Twice final : public Controller<TestEvent, TestState> {
   public:
    Twice() : Controller(count(0)) {
      on<Set>([](const Set&, StateEmitter&) {});
      on<Set>([](const Set&, StateEmitter&) {});
    }
  };
  EXPECT_THROW(Twice{}, async::StateError);
}

}  // namespace
}  // namespace parvola::control
