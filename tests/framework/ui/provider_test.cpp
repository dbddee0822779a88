/*
 * Checks when a provider creates the object it owns, how long it keeps it and how it closes it.
 * The fixture's create function logs each creation and keeps a second reference in `made`, while
 * Reader logs its builds into the same log, so one comparison covers both what happened and in
 * which order. Swapping the tester's root drives placement and removal, and pump() lets queued
 * work run before the later checks.
 */
#include "framework/ui/provider.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/ui/column.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "testing/pump.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

using test::FakeController;
using test::Status;
using Log = std::vector<std::string>;

const auto kInitial = std::make_shared<const Status>(Status{"initial"});

// Looks the controller up (plainly or watching) and logs each build.
class Reader final : public StatelessComponent {
 public:
  Reader(std::string name, bool watch, Log* log) : name_(std::move(name)), watch_(watch), log_(log) {}
  ComponentPtr build(BuildContext& context) const override {
    auto controller = watch_ ? context.watch<FakeController>() : context.find<FakeController>();
    log_->push_back(name_ + " " + controller->state()->name);
    return text(QString::fromStdString(name_));
  }

 private:
  std::string name_;
  bool watch_;
  Log* log_;
};

struct ProviderFixture : ::testing::Test {
  Log log;
  int creates = 0;
  // Overwritten by each creation, so a test that needs an earlier object must copy the pointer
  // first. While set, it also keeps the object alive.
  std::shared_ptr<FakeController> made;

  // The returned function captures the fixture by pointer, so it must not outlive the test.
  Provider<FakeController>::Create create() {
    return [this](BuildContext&) {
      ++creates;
      log.push_back("create");
      made = std::make_shared<FakeController>(kInitial, &log);
      return made;
    };
  }
  // Runs after the test body's locals, including the tester, are destroyed. A close still pending
  // is completed first and the fixture's reference dropped; pumping then lets the remaining owners
  // let go before the live count is checked.
  void TearDown() override {
    if (made && !made->closing.is_completed()) made->closing.complete();
    made.reset();
    testing::pump();
    EXPECT_EQ(FakeController::alive, 0);
  }
};

TEST_F(ProviderFixture, CreatesAtTheFirstLookupNeverWhenPlaced) {
  testing::UiTester tester(provider<FakeController>(create(), text("no lookup")));
  tester.pump();
  EXPECT_EQ(creates, 0);

  // Placed again with a child that looks up: created once, during that build.
  tester.set_root(
      provider<FakeController>(create(), std::make_shared<Reader>("reader", false, &log), {.key = "other"}));
  // Compared before pump(), so creation and build must both have happened inside set_root().
  EXPECT_EQ(log, (Log{"create", "reader initial"}));
  tester.pump();
  EXPECT_EQ(creates, 1);
}

TEST_F(ProviderFixture, EagerProviderCreatesWhenPlaced) {
  testing::UiTester tester(provider<FakeController>(create(), text("x"), {.lazy = false}));
  EXPECT_EQ(creates, 1);
}

TEST_F(ProviderFixture, ANewDescriptionKeepsTheObject) {
  testing::UiTester tester(provider<FakeController>(create(), std::make_shared<Reader>("r", false, &log)));
  auto first = made;
  for (int i = 0; i < 3; ++i) {
    // Each pass hands over a fresh create function; had one run, `creates` would exceed 1 and
    // `made` would differ from `first`.
    tester.set_root(provider<FakeController>(create(), std::make_shared<Reader>("r", false, &log)));
    tester.pump();
  }
  EXPECT_EQ(creates, 1);
  EXPECT_EQ(made, first);
  EXPECT_EQ(made->closes, 0);
}

TEST_F(ProviderFixture, OnlyWatchersHearTheProvidersNotices) {
  testing::UiTester tester(provider<FakeController>(
      create(),
      column({std::make_shared<Reader>("finds", false, &log), std::make_shared<Reader>("watches", true, &log)})));
  // The provider listens for its own notices; lookups add no listener.
  EXPECT_EQ(made->listeners(), 1u);
  // Drops the creation and both first builds, leaving only what the publish causes.
  log.clear();
  made->publish(std::make_shared<const Status>(Status{"next"}));
  tester.pump();
  EXPECT_EQ(log, (Log{"watches next"}));
}

TEST_F(ProviderFixture, RemovalCancelsThenStartsTheCloseWithoutWaiting) {
  testing::UiTester tester(provider<FakeController>(create(), std::make_shared<Reader>("r", true, &log)));
  std::weak_ptr<FakeController> weak = made;
  // Leaves the test without a strong reference, so expiry of `weak` shows when the provider lets
  // go.
  made.reset();
  log.clear();
  tester.set_root(text("gone"));
  // At once: notices cancelled, close started, the tree already replaced
  // while the close is still running.
  auto controller = weak.lock();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->listeners(), 0u);
  EXPECT_EQ(controller->closes, 1);
  EXPECT_EQ(log, (Log{"close"}));
  EXPECT_EQ(tester.shown_texts(), QStringList{"gone"});
  EXPECT_FALSE(controller->closing.is_completed());
  // The provider keeps the object until its close is done, then lets go.
  auto closing = controller->closing;
  controller.reset();
  tester.pump();
  EXPECT_FALSE(weak.expired());
  closing.complete();
  tester.pump();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(log, (Log{"close"}));
}

TEST_F(ProviderFixture, AFailedCloseReachesTheUncaughtErrorReport) {
  // Declared outside the block so that it is still collecting while the tester is torn down.
  testing::UncaughtErrors errors;
  {
    testing::UiTester tester(provider<FakeController>(create(), std::make_shared<Reader>("r", false, &log)));
    // Must be set before the root is replaced, because removal starts the close.
    made->fail_close = true;
    made.reset();
    tester.set_root(text("gone"));
    tester.pump();
  }
  EXPECT_EQ(errors.messages(), (std::vector<std::string>{"close failed"}));
}

TEST_F(ProviderFixture, AProviderThatNeverCreatedClosesNothing) {
  { testing::UiTester tester(provider<FakeController>(create(), text("x"))); }
  EXPECT_EQ(creates, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ProviderFixture, EachPlacementGetsItsOwnObject) {
  testing::UiTester tester(provider<FakeController>(create(), std::make_shared<Reader>("r", false, &log)));
  auto first = made;
  tester.set_root(text("away"));
  tester.set_root(provider<FakeController>(create(), std::make_shared<Reader>("r", false, &log)));
  EXPECT_EQ(creates, 2);
  EXPECT_NE(made, first);
  EXPECT_EQ(first->closes, 1);
  // TearDown completes only the object in `made`, here the second one, so the first one's close is
  // completed by hand.
  first->closing.complete();
}

TEST(Provider, LookupWithoutAProviderFails) {
  class Orphan final : public StatelessComponent {
   public:
    ComponentPtr build(BuildContext& context) const override {
      EXPECT_THROW((void)context.find<FakeController>(), ProviderNotFound);
      return text("orphan");
    }
  };
  testing::UiTester tester(std::make_shared<Orphan>());
  // Shows that build() ran to its end, and so that the expectation inside it was evaluated.
  EXPECT_NE(tester.find_text("orphan"), nullptr);
}

}  // namespace
}  // namespace parvola::ui
