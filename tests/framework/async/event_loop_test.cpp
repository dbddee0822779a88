#include "framework/async/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/pump.h"

namespace parvola::async {
namespace {

using Log = std::vector<std::string>;

TEST(EventLoop, RunsTasksLaterInPostingOrder) {
  Log log;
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
    int* count;
    void operator()() const {
      if (++*count < 500) EventLoop::post(*this);
    }
  };
  int count = 0;
  EventLoop::post(Repost{&count});
  EXPECT_FALSE(EventLoop::run_until_idle(50));
  EXPECT_LT(count, 500);
  EXPECT_TRUE(EventLoop::run_until_idle());
  EXPECT_EQ(count, 500);
}

}  // namespace
}  // namespace parvola::async
