// Test entry point: one QApplication for the whole program, on the platform
// the environment names (the test runner sets offscreen).
#include <gtest/gtest.h>

#include <QApplication>

#include "framework/async/event_loop.h"
#include "testing/event_loop_access.h"

namespace {

// Every test starts and ends on an idle loop, so that no task leaks from one
// test into the next.
class DrainLoop final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    EXPECT_TRUE(parvola::testing::EventLoopAccess::run_until_idle()) << "tasks left running after the test";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new DrainLoop);
  return RUN_ALL_TESTS();
}
