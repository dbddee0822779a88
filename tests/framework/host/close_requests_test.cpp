// Windows only: the door through which the installer and the uninstaller
// ask a running instance to close (scripts/windows-e2e.sh drives it with the
// real installer).
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QUuid>
#include <QWindow>
#include <optional>

#include "framework/host/close_requests.h"
#include "run_until.h"

namespace parvola::host {
namespace {

using testing::run_until;

// An application name of its own, so that no other test process's door
// answers.
AppIdentity fresh_identity() {
  return {.scheme = QStringLiteral("parvola"),
          .name = QStringLiteral("parvola-test-") + QUuid::createUuid().toString(QUuid::Id128)};
}

// The door of `identity` in this process, as the installer finds it.
HWND find_door(const AppIdentity& identity) {
  const std::wstring name = close_request_class(identity).toStdWString();
  HWND found = nullptr;
  while ((found = FindWindowExW(HWND_MESSAGE, found, name.c_str(), nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    if (process == GetCurrentProcessId()) return found;
  }
  return nullptr;
}

// A top-level window that counts its close events, and may refuse them.
class Window : public QWindow {
 public:
  bool refuse = false;
  int close_events = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Close) {
      ++close_events;
      if (refuse) {
        event->ignore();
        return true;
      }
    }
    return QWindow::event(event);
  }
};

class CloseRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override { QGuiApplication::setQuitOnLastWindowClosed(false); }
  void TearDown() override { QGuiApplication::setQuitOnLastWindowClosed(true); }
};

TEST_F(CloseRequestsTest, TheClassIsTheApplicationsName) {
  EXPECT_EQ(close_request_class({.scheme = QStringLiteral("parvola"), .name = QStringLiteral("parvola")}),
            QStringLiteral("parvola.CloseRequest"));
}

TEST_F(CloseRequestsTest, ARequestClosesTheWindowsAsTheirCloseButtonsDo) {
  const AppIdentity identity = fresh_identity();
  Window first;
  Window second;
  first.show();
  second.show();
  const CloseRequests requests(identity);
  ASSERT_TRUE(requests.listening());
  HWND door = find_door(identity);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(PostMessageW(door, WM_CLOSE, 0, 0));
  ASSERT_TRUE(run_until([&] { return !first.isVisible() && !second.isVisible(); }));
  EXPECT_EQ(first.close_events, 1);
  EXPECT_EQ(second.close_events, 1);
  // The door stays for a later request.
  EXPECT_EQ(find_door(identity), door);
}

TEST_F(CloseRequestsTest, AWindowThatRefusesStaysOpen) {
  const AppIdentity identity = fresh_identity();
  Window window;
  window.refuse = true;
  window.show();
  const CloseRequests requests(identity);
  HWND door = find_door(identity);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(PostMessageW(door, WM_CLOSE, 0, 0));
  ASSERT_TRUE(run_until([&] { return window.close_events == 1; }));
  EXPECT_TRUE(window.isVisible());
}

// A message-only window, not a top-level one, gone with its owner. (That
// FindWindow, which searches top-level windows, does not find it is
// Windows' to keep; Wine's finds it, so that is not checked here.)
TEST_F(CloseRequestsTest, TheDoorIsMessageOnlyAndLivesAsLongAsItsOwner) {
  const AppIdentity identity = fresh_identity();
  std::optional<CloseRequests> requests(std::in_place, identity);
  HWND door = find_door(identity);
  ASSERT_NE(door, nullptr);
  EXPECT_NE(GetAncestor(door, GA_PARENT), GetDesktopWindow());
  EXPECT_FALSE(IsWindowVisible(door));
  requests.reset();
  EXPECT_EQ(find_door(identity), nullptr);
  // A second one in the same process registers the class again.
  requests.emplace(identity);
  EXPECT_TRUE(requests->listening());
  EXPECT_NE(find_door(identity), nullptr);
}

}  // namespace
}  // namespace parvola::host
