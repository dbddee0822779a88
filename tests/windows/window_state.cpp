// What the end-to-end run of the Windows installer (scripts/windows-e2e.sh)
// does to and reads from the windows on the desktop, as a user's hands and
// the taskbar do:
//
//   window_state show TITLE       prints the state of the top-level window
//                                 titled TITLE: "minimised", "maximised" or
//                                 "normal", then "foreground" or "background"
//   window_state minimise TITLE   minimises it, as its taskbar button does
//   window_state maximise TITLE   maximises it
//   window_state close TITLE      asks it to close, as its close button does
//   window_state activate TITLE   brings it to the foreground, as the user's
//                                 click into it does (under Wine, which
//                                 lets any process do so)
//   window_state browser          opens a window titled "Browser" and takes
//                                 the foreground with it, as the user does
//                                 when they click into another application;
//                                 runs until it is closed or ended
//
// Exits 0; 2: wrong use, 3: no window has the title, 4: the window could not
// be made.
#include <windows.h>
// windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int usage() {
  std::fputs("usage: window_state show|minimise|maximise|close|activate TITLE | window_state browser\n", stderr);
  return 2;
}

LRESULT CALLBACK browser_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

int browser() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW kind{};
  kind.lpfnWndProc = browser_procedure;
  kind.hInstance = instance;
  kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  kind.lpszClassName = L"ParvolaTestBrowser";
  if (RegisterClassW(&kind) == 0) return 4;
  const HWND window = CreateWindowExW(0, kind.lpszClassName, L"Browser", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 800,
                                      600, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 4;
  SetForegroundWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int run(int argc, wchar_t** argv) {
  if (argc == 2 && std::wcscmp(argv[1], L"browser") == 0) return browser();
  if (argc != 3) return usage();
  const HWND window = FindWindowW(nullptr, argv[2]);
  if (window == nullptr) {
    std::fwprintf(stderr, L"window_state: no window titled %ls\n", argv[2]);
    return 3;
  }
  if (std::wcscmp(argv[1], L"show") == 0) {
    const char* state = IsIconic(window) ? "minimised" : IsZoomed(window) ? "maximised" : "normal";
    std::printf("%s %s\n", state, GetForegroundWindow() == window ? "foreground" : "background");
    return 0;
  }
  if (std::wcscmp(argv[1], L"minimise") == 0) {
    ShowWindow(window, SW_MINIMIZE);
    return 0;
  }
  if (std::wcscmp(argv[1], L"maximise") == 0) {
    ShowWindow(window, SW_MAXIMIZE);
    return 0;
  }
  if (std::wcscmp(argv[1], L"activate") == 0) {
    SetForegroundWindow(window);
    return 0;
  }
  if (std::wcscmp(argv[1], L"close") == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  return usage();
}

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return usage();
  const int code = run(argc, argv);
  LocalFree(argv);
  return code;
}
