/*
 * Checks the order in which EventLoop runs posted tasks, how it survives one that throws or keeps
 * reposting, and when it drops a task whose owner has gone. Tasks only queue up until
 * testing::pump() or EventLoopAccess::run_until_idle() drives the loop, so locals captured by
 * reference must outlive that call. The owner tests run the same scenario over the table from
 * guards(), which covers weak pointers and QObject contexts alike.
 */
#include "framework/async/event_loop.h"

#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/event_loop_access.h"
#include "testing/pump.h"

namespace parvola::async {
namespace {

using Log = std::vector<std::string>;

TEST(EventLoop, RunsTasksLaterInPostingOrder) {
  Log log;
  // By the time this task runs, "b" is already queued, so the nested post lands behind it and the
  // order is a, b, c.
  EventLoop::post([&] {
    log.push_back("a");
    EventLoop::post([&] { log.push_back("c"); });
  });
  EventLoop::post([&] { log.push_back("b"); });
  EXPECT_TRUE(log.empty()) << "a task ran inside the call that posted it";
  testing::pump();
  EXPECT_EQ(log, (Log{"a", "b", "c"}));
}

TEST(EventLoop, ReportsAThrowingTaskAndGoesOn) {
  testing::UncaughtErrors errors;
  bool ran_after = false;
  EventLoop::post([] { throw std::runtime_error("boom"); });
  EventLoop::post([&] { ran_after = true; });
  testing::pump();
  EXPECT_EQ(errors.messages(), (Log{"boom"}));
  EXPECT_TRUE(ran_after);
}

TEST(EventLoop, RunUntilIdleGivesUpOnATaskThatKeepsReposting) {
  // Reposts itself 500 times: far more rounds than the watchdog allows.
  struct Repost {
    // A pointer, because each repost copies the struct and the copies must share one counter.
    int* count;
    void operator()() const {
      // Runs 1 to 499 post a successor and run 500 does not, so the chain ends with the count at
      // exactly 500.
      if (++*count < 500) EventLoop::post(*this);
    }
  };
  int count = 0;
  EventLoop::post(Repost{&count});
  // Giving up returns false but keeps the pending task queued, which is why the next call can
  // carry the count on to 500.
  EXPECT_FALSE(testing::EventLoopAccess::run_until_idle(50));
  EXPECT_LT(count, 500);
  EXPECT_TRUE(testing::EventLoopAccess::run_until_idle());
  EXPECT_EQ(count, 500);
}

// A guard for one posted task, and the way to make its owner go.
struct Guard {
  const char* name;
  // Posts `task` under a new owner; returns what ends that owner.
  std::function<std::function<void()>(EventLoop::Task task)> post;
};

const std::vector<Guard>& guards() {
  static const std::vector<Guard> list = {
      {"weak owner",
       [](EventLoop::Task task) -> std::function<void()> {
         auto owner = std::make_shared<int>(0);
         EventLoop::post(std::weak_ptr<const void>(owner), std::move(task));
         // The local owner dies on return, leaving this closure with the only strong reference. It
         // is mutable so that calling it can reset that reference.
         return [owner]() mutable { owner.reset(); };
       }},
      {"QObject context",
       [](EventLoop::Task task) -> std::function<void()> {
         auto* context = new QObject;
         EventLoop::post(context, std::move(task));
         // The closure owns a raw pointer, so it must be called exactly once: never calling it
         // leaks the context, and a second call would delete it twice.
         return [context] { delete context; };
       }},
  };
  return list;
}

TEST(EventLoop, AGuardedTaskRunsWhileItsOwnerLivesAndIsDroppedOnceItHasGone) {
  for (const Guard& guard : guards()) {
    for (const bool owner_goes : {false, true}) {
      Log log;
      EventLoop::post([&] { log.push_back("before"); });
      auto end_owner = guard.post([&] { log.push_back("guarded"); });
      EventLoop::post([&] { log.push_back("after"); });
      if (owner_goes) end_owner();
      testing::pump();
      EXPECT_EQ(log, owner_goes ? (Log{"before", "after"}) : (Log{"before", "guarded", "after"}))
          << guard.name << (owner_goes ? ", owner gone" : ", owner alive");
      // The owner was kept alive through the pump and still has to be released here, after its
      // task has run.
      if (!owner_goes) end_owner();
    }
  }
}

TEST(EventLoop, AnOwnerThatGoesInAnEarlierTaskOfTheSameTurnDropsTheTask) {
  for (const Guard& guard : guards()) {
    Log log;
    std::function<void()> end_owner;
    // Captures end_owner by reference because it is still empty here: it is filled in by the
    // guarded post below, before the pump runs this task.
    EventLoop::post([&] {
      log.push_back("owner ends");
      end_owner();
    });
    end_owner = guard.post([&] { log.push_back("guarded"); });
    testing::pump();
    EXPECT_EQ(log, (Log{"owner ends"})) << guard.name;
  }
}

TEST(EventLoop, AWeakOwnerStaysAliveUntilItsTaskReturnsAndANeverSetOneCountsAsGone) {
  struct Owner {
    Log* log;
    ~Owner() { log->push_back("owner destroyed"); }
  };
  Log log;
  std::shared_ptr<Owner> owner(new Owner{&log});
  std::weak_ptr<Owner> weak = owner;
  // The loop holds a strong reference while the task runs, so resetting the outside one does not
  // destroy the owner yet. Its destructor logs only after the task has returned.
  EventLoop::post(std::weak_ptr<const void>(weak), [&] {
    owner.reset();  // the last strong reference outside the loop
    log.push_back(weak.expired() ? "task sees it gone" : "task still has it");
  });
  testing::pump();
  EXPECT_EQ(log, (Log{"task still has it", "owner destroyed"}));

  bool ran = false;
  // An empty weak pointer cannot be locked, so it means an owner that has gone, not a task without
  // a guard.
  EventLoop::post(std::weak_ptr<const void>(), [&] { ran = true; });
  testing::pump();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace parvola::async
