/*
 * Checks that a state_builder shows the state of the controller its provider supplies, rebuilds
 * when that controller publishes, and lets go of it after removal or replacement. The fixture's
 * page() wraps a Screen in a provider, and the shared log and bodies counter tell screen builds
 * from body builds. Tests mount a component in a UiTester, publish on a controller they hold, and
 * pump before checking what the change did. For the fixture's page, TearDown then closes and
 * releases the controller.
 */
#include "framework/ui/state_builder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/ui/center.h"
#include "framework/ui/page_frame.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/provider.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "framework/ui/top_bar.h"
#include "framework/ui/value_provider.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

using test::FakeController;
using test::Status;
using test::StatusPtr;
using Log = std::vector<std::string>;

// Makes a new object each call, and states are compared by pointer, so a state has to be published
// through its constant: a second status("joined") would not be equal to kJoined.
StatusPtr status(const char* name) { return std::make_shared<const Status>(Status{name}); }
const StatusPtr kNotJoined = status("not joined");
const StatusPtr kJoining = status("joining");
const StatusPtr kJoined = status("joined");

// The two bodies are shared constants, as a screen keeps them.
const ComponentPtr kWaiting = center(progress_indicator());
const ComponentPtr kJoinedBody = center(text("No guests yet"));

// A screen: the top bar is built with the screen, the body by the builder.
class Screen final : public StatelessComponent {
 public:
  Screen(Log* log, int* bodies) : log_(log), bodies_(bodies) {}
  ComponentPtr build(BuildContext&) const override {
    log_->push_back("screen");
    // The builder's function copies this pointer instead of capturing the Screen, so calling it
    // does not depend on the Screen still existing.
    int* bodies = bodies_;
    return page_frame({.top_bar = top_bar("Space: abc"),
                       .body = state_builder<FakeController>([bodies](BuildContext&, const StatusPtr& state) {
                         ++*bodies;
                         // Every state but the kJoined object itself gives the waiting body, so
                         // kNotJoined and kJoining return the same component pointer.
                         return state == kJoined ? kJoinedBody : kWaiting;
                       })});
  }

 private:
  Log* log_;
  int* bodies_;
};

struct StateBuilderFixture : ::testing::Test {
  // The page writes through pointers to log and bodies, so the fixture has to outlive the tester;
  // the tester is a local of the test body, which ends before TearDown.
  Log log;
  int bodies = 0;
  // Set by the provider's create function, so it is null until the first lookup.
  std::shared_ptr<FakeController> made;

  ComponentPtr page() {
    return provider<FakeController>(
        [this](BuildContext&) {
          log.push_back("create");
          made = std::make_shared<FakeController>(kNotJoined);
          return made;
        },
        std::make_shared<Screen>(&log, &bodies));
  }
  void TearDown() override {
    // A test may have completed closing already, hence the check. The fixture's own reference goes
    // next, and the pump runs what is still queued before the live count is read.
    if (made && !made->closing.is_completed()) made->closing.complete();
    made.reset();
    testing::pump();
    EXPECT_EQ(FakeController::alive, 0);
    EXPECT_EQ(ProgressIndicatorTestAccess::running_count(), 0);
  }
};

TEST_F(StateBuilderFixture, TheFirstFrameShowsTheCurrentState) {
  testing::UiTester tester(page());
  // Mounted, not pumped: the lookup created the controller during the first
  // build, and the body already shows its state.
  EXPECT_EQ(log, (Log{"screen", "create"}));
  EXPECT_EQ(bodies, 1);
  EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().size(), 1u);
  // The builder listens; the provider listens for its own notices.
  EXPECT_EQ(made->listeners(), 2u);
}

TEST_F(StateBuilderFixture, EveryPublishedStateRebuildsOnlyTheBody) {
  testing::UiTester tester(page());
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  // A QPointer becomes null when its widget is deleted, so the kJoined row can check for that
  // without touching a dead pointer.
  QPointer<ProgressIndicatorWidget> kept = spinner;
  ASSERT_TRUE(spinner->running());
  const auto ticks = ProgressIndicatorTestAccess::ticks(*spinner);
  const auto shown = spinner->animation_time();
  log.clear();

  struct Row {
    StatusPtr state;
    bool spinner;
  };
  const std::vector<Row> rows = {
      {kJoining, true}, {kJoining, true},   {kNotJoined, true},  // equal states rebuild too
      {kJoined, false}, {kNotJoined, true},                      // a retry brings the waiting body back
  };
  for (const auto& row : rows) {
    // Read anew for each row: one publish and one pump must add exactly one build, also for the
    // second kJoining in a row.
    const int before = bodies;
    made->publish(row.state);
    tester.pump();
    EXPECT_EQ(bodies, before + 1) << row.state->name;
    EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().size(), row.spinner ? 1u : 0u) << row.state->name;
    EXPECT_EQ(tester.find_text("No guests yet") != nullptr, !row.spinner) << row.state->name;
    if (row.state == kJoined) {
      EXPECT_TRUE(kept.isNull());  // its widget went with its element
    }
  }
  EXPECT_TRUE(log.empty()) << "the screen around the builder was rebuilt";
  (void)ticks;
  (void)shown;
}

TEST_F(StateBuilderFixture, TheIdenticalBodyKeepsTheSpinnerRunning) {
  testing::UiTester tester(page());
  tester.pump();
  QPointer<ProgressIndicatorWidget> spinner = tester.widgets<ProgressIndicatorWidget>().front();
  const qint64 shown = spinner->animation_time();
  const auto ticks = ProgressIndicatorTestAccess::ticks(*spinner);
  // All three states map to kWaiting, so each rebuild returns the component already mounted and
  // the widget must stay the same one.
  for (const auto& state : {kJoining, kNotJoined, kJoining}) {
    made->publish(state);
    tester.pump();
    ASSERT_FALSE(spinner.isNull());
    EXPECT_EQ(tester.widgets<ProgressIndicatorWidget>().front(), spinner.data());
    EXPECT_TRUE(spinner->running());
  }
  EXPECT_GE(spinner->animation_time(), shown);  // never restarted
  EXPECT_GE(ProgressIndicatorTestAccess::ticks(*spinner), ticks);
}

TEST_F(StateBuilderFixture, AStateDeliveredAfterRemovalIsIgnored) {
  testing::UncaughtErrors errors;
  testing::UiTester tester(page());
  tester.pump();
  auto controller = made;
  controller->publish(kJoined);  // on its way
  // Taken after the publish and before the next pump, so a build caused by late delivery would
  // raise the count.
  const int before = bodies;
  tester.set_root(text("gone"));
  tester.pump();
  EXPECT_EQ(bodies, before);
  EXPECT_EQ(controller->listeners(), 0u);
  EXPECT_TRUE(errors.messages().empty());
  EXPECT_EQ(tester.shown_texts(), QStringList{"gone"});
}

TEST(StateBuilder, SwitchesWhenTheProviderSuppliesAnotherInstance) {
  auto first = std::make_shared<FakeController>(status("first"));
  auto second = std::make_shared<FakeController>(status("second"));
  int builds = 0;
  // The same body object goes under both providers, so what set_root changes is the supplied
  // controller.
  const ComponentPtr body = state_builder<FakeController>([&builds](BuildContext&, const StatusPtr& state) {
    ++builds;
    return text(QString::fromStdString(state->name));
  });
  {
    testing::UiTester tester(provider_value(first, body));
    EXPECT_EQ(tester.shown_texts(), QStringList{"first"});
    tester.set_root(provider_value(second, body));
    tester.pump();
    EXPECT_EQ(tester.shown_texts(), QStringList{"second"});
    EXPECT_EQ(first->listeners(), 0u);

    first->publish(status("first again"));
    second->publish(status("second again"));
    tester.pump();
    EXPECT_EQ(tester.shown_texts(), QStringList{"second again"});
  }
  // Someone else's objects: a value provider closes nothing.
  EXPECT_EQ(first->closes + second->closes, 0);
  EXPECT_EQ(second->listeners(), 0u);
}

}  // namespace
}  // namespace parvola::ui
