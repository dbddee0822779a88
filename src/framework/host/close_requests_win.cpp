#include <windows.h>
// windows.h first.
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <string>

#include "framework/async/event_loop.h"
#include "framework/host/close_requests.h"

namespace parvola::host {

namespace {

// Closes the application's windows as their title bars' close buttons do:
// each gets its close event, and may refuse; the last one closed ends the
// application. One that shows no window has nothing to ask and quits.
void close_top_level_windows() {
  QList<QPointer<QWindow>> windows;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible()) windows.append(window);
  }
  if (windows.isEmpty()) {
    QCoreApplication::quit();
    return;
  }
  for (const QPointer<QWindow>& window : windows) {
    if (window != nullptr) window->close();
  }
}

LRESULT CALLBACK close_request_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    // Not inside the message: a window's close may run a nested loop (a
    // dialog), and this call may itself be inside one.
    async::EventLoop::post(close_top_level_windows);
    return 0;  // the message-only window stays for a later request
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

struct CloseRequests::Window {
  std::wstring class_name;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  ATOM atom = 0;
  HWND handle = nullptr;

  ~Window() {
    if (handle != nullptr) DestroyWindow(handle);
    if (atom != 0) UnregisterClassW(class_name.c_str(), instance);
  }
};

CloseRequests::CloseRequests(const AppIdentity& identity) : window_(std::make_unique<Window>()) {
  window_->class_name = close_request_class(identity).toStdWString();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = close_request_procedure;
  window_class.hInstance = window_->instance;
  window_class.lpszClassName = window_->class_name.c_str();
  window_->atom = RegisterClassExW(&window_class);
  if (window_->atom == 0) return;
  window_->handle = CreateWindowExW(0, window_->class_name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    window_->instance, nullptr);
}

CloseRequests::~CloseRequests() = default;

bool CloseRequests::listening() const { return window_->handle != nullptr; }

}  // namespace parvola::host
