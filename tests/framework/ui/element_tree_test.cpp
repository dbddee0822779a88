/*
 * Mounts small logging components through a UiTester and checks, from the order of the log lines
 * and from which QLabel pointers survive, how elements are updated, rebuilt, replaced and
 * disposed. A description given to the tester's constructor or to set_root is built at once, while
 * a rebuild asked for by set_state or by a changed inherited value waits for pump. The stateful
 * helpers publish their running state in static `live` members, through which a test pokes a state
 * that the tree owns. Components write to the log through a raw pointer, even while being
 * disposed, so a test that uses a log declares it before its tester.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/async/event_loop.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/inherited_component.h"
#include "framework/ui/provider.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/stateful_component.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "framework/ui/value_provider.h"
#include "testing/pump.h"
#include "testing/ui_test_access.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

using Log = std::vector<std::string>;

// A stateless component that logs each build and shows its child (or a text).
class Probe final : public StatelessComponent {
 public:
  Probe(std::string name, Log* log, ComponentPtr child = nullptr, QString key = {})
      : StatelessComponent(std::move(key)), name_(std::move(name)), log_(log), child_(std::move(child)) {}
  ComponentPtr build(BuildContext&) const override {
    log_->push_back("build " + name_);
    // The stored child is returned as the same object on every build, which lets a test tell an
    // identical description from an equal one. The fallback text is a new object each time.
    return child_ ? child_ : text(QString::fromStdString(name_));
  }

 private:
  std::string name_;
  Log* log_;
  ComponentPtr child_;
};

// A stateful component that logs its life.
class Life final : public StatefulComponent {
 public:
  Life(std::string name, Log* log, ComponentPtr child = nullptr, QString key = {})
      : StatefulComponent(std::move(key)), name(std::move(name)), log(log), child(std::move(child)) {}
  std::unique_ptr<ComponentState> create_state() const override;
  std::string name;
  Log* log;
  ComponentPtr child;
};

// Reads name, log and child through component() rather than keeping copies, so after an in-place
// update the lines carry the new description's name: "a" updated to "b" logs "update b".
class LifeState final : public State<Life> {
 public:
  void init_state() override {
    component().log->push_back("init " + component().name);
    live[component().name] = this;
  }
  void did_update_component(const Component&) override { component().log->push_back("update " + component().name); }
  ComponentPtr build(BuildContext&) override {
    component().log->push_back("build " + component().name);
    return component().child ? component().child : text(QString::fromStdString(component().name));
  }
  void dispose() override {
    component().log->push_back("dispose " + component().name);
    live.erase(component().name);
  }
  void poke() { set_state(); }
  // Shared by all tests in the process and keyed by name, so components mounted together need
  // different names. Looking up a name that is not there with at() throws.
  static inline std::map<std::string, LifeState*> live;
};

// Defined out here because make_unique needs the complete LifeState, which itself needs Life to be
// declared first.
std::unique_ptr<ComponentState> Life::create_state() const { return std::make_unique<LifeState>(); }

TEST(ElementTree, UpdatesInPlaceOnlyForTheSameKindAndKey) {
  Log log;
  testing::UiTester tester(std::make_shared<Life>("a", &log));
  QPointer<QLabel> label = tester.find_text("a");
  ASSERT_TRUE(label);
  EXPECT_EQ(log, (Log{"init a", "build a"}));

  struct Row {
    const char* what;
    ComponentPtr next;
    Log expected;
    bool same_widget;
  };
  // The rows run in order on one tree, each starting from what the row before left. The third
  // keeps its element only because the second mounted one with the key "k".
  const std::vector<Row> rows = {
      {"same kind, no key: in place", std::make_shared<Life>("b", &log), {"update b", "build b"}, true},
      {"same kind, new key: replaced",
       std::make_shared<Life>("c", &log, nullptr, "k"),
       {"dispose b", "init c", "build c"},
       false},
      {"same kind and key: in place", std::make_shared<Life>("d", &log, nullptr, "k"), {"update d", "build d"}, true},
      {"other kind: replaced", std::make_shared<Probe>("e", &log), {"dispose d", "build e"}, false},
  };
  for (const auto& row : rows) {
    log.clear();
    // A QPointer turns null when its label is destroyed, so it tells a kept label from a new one
    // even if both show the same text.
    QPointer<QLabel> before = tester.widgets<QLabel>().front();
    tester.set_root(row.next);
    EXPECT_EQ(log, row.expected) << row.what;
    // The text is a render component below: kept when its parent is kept.
    EXPECT_EQ(!before.isNull(), row.same_widget) << row.what;
    EXPECT_EQ(tester.widgets<QLabel>().size(), 1u) << row.what;
  }
}

TEST(ElementTree, IdenticalDescriptionRebuildsNothing) {
  Log log;
  auto leaf = std::make_shared<Probe>("leaf", &log);
  auto root = std::make_shared<Life>("root", &log, leaf);
  testing::UiTester tester(root);
  log.clear();
  QPointer<QLabel> label = tester.find_text("leaf");
  // The same root object again: neither an update nor a build is logged, not even for the root.
  tester.set_root(root);
  EXPECT_TRUE(log.empty());
  // A new root object with equal fields does count as an update. The rebuild stops at the leaf,
  // because the root hands down the same leaf pointer as before.
  tester.set_root(std::make_shared<Life>("root", &log, leaf));
  EXPECT_EQ(log, (Log{"update root", "build root"}));  // the leaf is the identical object
  EXPECT_EQ(tester.find_text("leaf"), label.data());
}

// A stateful parent that hands its child a new description on every build.
class FreshChild final : public StatefulComponent {
 public:
  FreshChild(Log* log) : log(log) {}
  std::unique_ptr<ComponentState> create_state() const override;
  Log* log;
};

// Builds a new Life object every time, so a rebuild of the parent always updates the child, unlike
// a parent that passes on a stored pointer.
class FreshChildState final : public State<FreshChild> {
 public:
  void init_state() override { live = this; }
  void dispose() override { live = nullptr; }
  ComponentPtr build(BuildContext&) override {
    component().log->push_back("build parent");
    return std::make_shared<Life>("child", component().log);
  }
  void poke() { set_state(); }
  static inline FreshChildState* live = nullptr;
};

std::unique_ptr<ComponentState> FreshChild::create_state() const { return std::make_unique<FreshChildState>(); }

TEST(ElementTree, DirtyElementsAreRebuiltOnceInOneFrameParentsFirst) {
  Log log;
  auto child = std::make_shared<Life>("c", &log);
  testing::UiTester tester(std::make_shared<Life>("p", &log, child));
  log.clear();
  // Taken after mounting, so that the check below counts only the frame run by the pump.
  const auto frames = FrameSchedulerTestAccess::frames(tester.scheduler());

  // Marked in any order, any number of times: one posted task, no build yet.
  LifeState::live.at("c")->poke();
  LifeState::live.at("p")->poke();
  LifeState::live.at("c")->poke();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(async::EventLoop::pending(), 1u);
  tester.pump();
  // The parent hands the identical child description: the child still
  // rebuilds, in its own turn, after the parent.
  EXPECT_EQ(log, (Log{"build p", "build c"}));
  EXPECT_EQ(FrameSchedulerTestAccess::frames(tester.scheduler()), frames + 1);
  // Three pokes on two elements give two rebuilds: the second poke of "c" adds nothing.
  EXPECT_EQ(FrameSchedulerTestAccess::last_frame_rebuilds(tester.scheduler()), 2u);
}

TEST(ElementTree, AChildUpdatedByItsParentInTheFrameIsNotRebuiltAgain) {
  Log log;
  testing::UiTester tester(std::make_shared<FreshChild>(&log));
  log.clear();
  // The child is marked before its parent, so it is already waiting when the parent's build
  // updates it. That update brings the child up to date and uses up its own mark, hence a single
  // "build child".
  LifeState::live.at("child")->poke();
  FreshChildState::live->poke();
  tester.pump();
  EXPECT_EQ(log, (Log{"build parent", "update child", "build child"}));
}

TEST(ElementTree, UnmountingDisposesDepthFirstAndDestroysTheWidgetsAtOnce) {
  Log log;
  testing::UiTester tester(
      std::make_shared<Life>("a", &log,
                             column({std::make_shared<Life>("b", &log, std::make_shared<Life>("c", &log)),
                                     std::make_shared<Life>("d", &log)})));
  QPointer<QLabel> c = tester.find_text("c");
  QPointer<QLabel> d = tester.find_text("d");
  ASSERT_TRUE(c && d);
  // A rebuild that was asked for and never ran must not touch a dead element.
  LifeState::live.at("c")->poke();
  log.clear();
  tester.set_root(text("gone"));
  // Children go before their parent and siblings in slot order: c, then b, which held it, then d,
  // and a last.
  EXPECT_EQ(log, (Log{"dispose c", "dispose b", "dispose d", "dispose a"}));
  EXPECT_TRUE(c.isNull());
  EXPECT_TRUE(d.isNull());
  // Runs the frame that the poke asked for, now that the element it was meant for is gone.
  tester.pump();
  EXPECT_EQ(tester.shown_texts(), QStringList{"gone"});
}

TEST(ElementTree, ChildrenOfARenderComponentAreMatchedBySlot) {
  testing::UiTester tester(column({text("a"), text("b"), text("c")}));
  tester.pump();
  QPointer<QLabel> a = tester.find_text("a");
  QPointer<QLabel> b = tester.find_text("b");
  // One slot fewer: the first two labels are kept and the third goes away.
  tester.set_root(column({text("a"), text("B")}));
  tester.pump();
  EXPECT_EQ(tester.find_text("a"), a.data());
  EXPECT_EQ(tester.find_text("B"), b.data());  // same kind in the same slot: the label is kept
  EXPECT_EQ(tester.shown_texts(), (QStringList{"a", "B"}));
  tester.set_root(column({center(text("x")), text("B"), text("z")}));
  tester.pump();
  EXPECT_TRUE(a.isNull());  // another kind in slot 0: replaced
  EXPECT_EQ(tester.find_text("B"), b.data());
  EXPECT_EQ(tester.shown_texts(), (QStringList{"x", "B", "z"}));
}

// An inherited value for the lookups below.
class Level final : public InheritedComponent {
 public:
  Level(int value, ComponentPtr child) : InheritedComponent(std::move(child)), value(value) {}
  bool update_should_notify(const InheritedComponent& old) const override {
    // The cast relies on being handed an older description of the same kind. Only a different
    // value notifies, so going from 1 to 1 is silent and from 1 to 2 is not.
    return static_cast<const Level&>(old).value != value;
  }
  int value;
};

// Shows the level it finds, depending on it or not.
class LevelReader final : public StatelessComponent {
 public:
  LevelReader(std::string name, bool depend, Log* log) : name_(std::move(name)), depend_(depend), log_(log) {}
  ComponentPtr build(BuildContext& context) const override {
    // Both lookups return the enclosing Level, but only depend_on also signs this element up for a
    // rebuild when the Level notifies.
    const Level* level = depend_ ? context.depend_on<Level>() : context.find<Level>();
    log_->push_back(name_ + " " + std::to_string(level ? level->value : -1));
    return text(QString::fromStdString(name_));
  }

 private:
  std::string name_;
  bool depend_;
  Log* log_;
};

TEST(ElementTree, DependentsOfAnInheritedComponentRebuildWhenItNotifies) {
  Log log;
  // The same column object is used under every Level below, so replacing the Level does not
  // rebuild the readers by itself. A new log line can then come only from a notice.
  const ComponentPtr readers = column(
      {std::make_shared<LevelReader>("depends", true, &log), std::make_shared<LevelReader>("finds", false, &log)});
  testing::UiTester tester(std::make_shared<Level>(1, readers));
  EXPECT_EQ(log, (Log{"depends 1", "finds 1"}));
  log.clear();
  tester.set_root(std::make_shared<Level>(1, readers));  // equal: no notice
  tester.pump();
  EXPECT_TRUE(log.empty());
  tester.set_root(std::make_shared<Level>(2, readers));
  EXPECT_TRUE(log.empty());  // in the next frame
  tester.pump();
  EXPECT_EQ(log, (Log{"depends 2"}));
  // Without an enclosing one, the lookup finds nothing.
  log.clear();
  // A root of another kind is mounted on the spot, so the line is there without a pump. The -1
  // stands for a null result.
  tester.set_root(std::make_shared<LevelReader>("alone", true, &log));
  EXPECT_EQ(log, (Log{"alone -1"}));
}

// Builds its text, or throws while `fail` is set.
class Fragile final : public StatefulComponent {
 public:
  Fragile(bool* fail, Log* log) : fail(fail), log(log) {}
  std::unique_ptr<ComponentState> create_state() const override;
  // A pointer, so a test can switch the failure on and off for a component that is already
  // mounted, without giving it a new description.
  bool* fail;
  Log* log;
};

class FragileState final : public State<Fragile> {
 public:
  // Set before the first build, so it is filled in even when that build throws. Only dispose
  // clears it.
  void init_state() override { live = this; }
  ComponentPtr build(BuildContext&) override {
    if (*component().fail) throw std::runtime_error("build failed");
    return std::make_shared<Life>("under fragile", component().log);
  }
  void dispose() override { live = nullptr; }
  void poke() { set_state(); }
  static inline FragileState* live = nullptr;
};

std::unique_ptr<ComponentState> Fragile::create_state() const { return std::make_unique<FragileState>(); }

TEST(ElementTree, AFailingBuildIsReportedAndLeavesTheTreeWhole) {
  testing::UncaughtErrors errors;
  Log log;
  // Declared outside the inner block, like the log, because the tester's end can still dispose
  // components that hold pointers to them.
  bool fail = false;
  {
    testing::UiTester tester(column({std::make_shared<Fragile>(&fail, &log), std::make_shared<Life>("other", &log)}));
    QPointer<QLabel> kept = tester.find_text("under fragile");
    fail = true;
    FragileState::live->poke();
    LifeState::live.at("other")->poke();
    log.clear();
    tester.pump();
    // A build that throws inside a frame ends up among the uncaught errors and pump returns
    // normally, whereas below, set_root passes the exception on to its caller.
    EXPECT_EQ(errors.messages(), (std::vector<std::string>{"build failed"}));
    EXPECT_EQ(log, (Log{"build other"}));  // the rest of the frame still ran
    EXPECT_FALSE(kept.isNull());           // what was shown stays
    fail = false;
    // The failed element can still be marked and built again, and its next good build recovers it.
    FragileState::live->poke();
    tester.pump();
    EXPECT_EQ(tester.shown_texts(), (QStringList{"under fragile", "other"}));

    // A description that fails on its first build is not left half mounted.
    fail = true;
    log.clear();
    EXPECT_THROW(
        tester.set_root(column({std::make_shared<Life>("before", &log), std::make_shared<Fragile>(&fail, &log)})),
        std::runtime_error);
    fail = false;
    tester.set_root(text("after"));
    tester.pump();
    EXPECT_EQ(tester.shown_texts(), QStringList{"after"});
    // The second Fragile set this in init_state before its build threw, so null shows that its
    // state was disposed as well.
    EXPECT_EQ(FragileState::live, nullptr);
  }
  // Slot 0 swaps the old Fragile for "before", then slot 1 drops "other" to make room for the
  // Fragile that throws. That one logs nothing itself and never got as far as making a child.
  // "before" was fully mounted, so it is disposed like any other component.
  EXPECT_EQ(log, (Log{"dispose under fragile", "init before", "build before", "dispose other", "dispose before"}));
}

}  // namespace
}  // namespace parvola::ui
