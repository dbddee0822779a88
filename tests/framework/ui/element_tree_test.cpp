#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "fake_controller.h"
#include "framework/ui/center.h"
#include "framework/ui/column.h"
#include "framework/ui/inherited_component.h"
#include "framework/ui/provider.h"
#include "framework/ui/state_builder.h"
#include "framework/ui/stateful_component.h"
#include "framework/ui/stateless_component.h"
#include "framework/ui/text.h"
#include "framework/ui/value_provider.h"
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
  static inline std::map<std::string, LifeState*> live;
};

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
  tester.set_root(root);
  EXPECT_TRUE(log.empty());
  tester.set_root(std::make_shared<Life>("root", &log, leaf));
  EXPECT_EQ(log, (Log{"update root", "build root"}));  // the leaf is the identical object
  EXPECT_EQ(tester.find_text("leaf"), label.data());
}

}  // namespace
}  // namespace parvola::ui
