// Windows only, on the windows platform: a window's sight as the system
// tells it. Another opaque window over all of it hides it, over part of it
// does not; minimised hides it; a locked session (the system's session
// notice, sent here as the system sends it) hides it. The progress
// indicator waits meanwhile and goes on after.
#include <windows.h>
// Windows headers first.
#include <gtest/gtest.h>
#include <wtsapi32.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include "framework/ui/center.h"
#include "framework/ui/progress_indicator.h"
#include "framework/ui/progress_indicator_widget.h"
#include "framework/ui/theme_scope.h"
#include "framework/ui/window_sight.h"
#include "testing/ui_tester.h"

namespace parvola::ui {
namespace {

constexpr int kPatienceMs = 20000;  // only catches a hang

std::string why(const WindowSight& sight) { return sight.hidden_by().join(", ").toStdString(); }

TEST(WindowsSight, CoveredMinimisedOrLockedTheWindowIsNotSeenAndTheIndicatorWaits) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("windows"));
  testing::UiTester tester(
      theme_scope(theme::Theme::from_seed(0xFF673AB7, theme::Brightness::light), center(progress_indicator())),
      QSize(400, 300));
  QWidget* window = tester.window();
  window->move(100, 100);
  tester.pump();
  auto* spinner = tester.widgets<ProgressIndicatorWidget>().front();
  WindowSight& sight = WindowSight::of(*spinner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return sight.seen(); }, kPatienceMs)) << why(sight);
  EXPECT_TRUE(spinner->running());

  // Part of it covered: still seen.
  QWidget half;
  half.setWindowFlags(Qt::FramelessWindowHint);
  half.setGeometry(QRect(window->geometry().topLeft(), QSize(150, 300)));
  half.setAutoFillBackground(true);
  half.show();
  QTest::qWait(500);
  EXPECT_TRUE(sight.seen()) << why(sight);

  // All of it covered: not seen until the cover goes.
  QWidget cover;
  cover.setWindowFlags(Qt::FramelessWindowHint);
  cover.setGeometry(window->frameGeometry().adjusted(-20, -20, 20, 20));
  cover.setAutoFillBackground(true);
  cover.show();
  cover.raise();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sight.seen(); }, kPatienceMs));
  EXPECT_TRUE(sight.hidden_by().contains(QStringLiteral("covered by other windows"))) << why(sight);
  EXPECT_FALSE(spinner->running());
  cover.hide();
  half.hide();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sight.seen(); }, kPatienceMs)) << why(sight);
  EXPECT_TRUE(spinner->running());

  // Minimised, then restored.
  window->showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sight.seen(); }, kPatienceMs));
  EXPECT_FALSE(spinner->running());
  window->showNormal();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sight.seen(); }, kPatienceMs)) << why(sight);

  // The session locked and unlocked, as the system tells a registered window.
  const auto hwnd = reinterpret_cast<HWND>(window->winId());
  SendMessageW(hwnd, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
  EXPECT_FALSE(sight.seen());
  EXPECT_TRUE(sight.hidden_by().contains(QStringLiteral("session locked"))) << why(sight);
  EXPECT_FALSE(spinner->running());
  SendMessageW(hwnd, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
  EXPECT_TRUE(sight.seen()) << why(sight);
  EXPECT_TRUE(spinner->running());
}

}  // namespace
}  // namespace parvola::ui
