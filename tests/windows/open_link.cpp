// Starts the command line the current user registered for a link's scheme,
// exactly as the Windows shell does when that link is opened:
//
//   open_link [--wait] LINK
//
// The command is HKCU\Software\Classes\<scheme>\shell\open\command, with
// environment variables expanded and every %1 (or %L) replaced by the link;
// the resulting line goes to CreateProcessW unchanged. Windows' shell reads
// these per-user classes merged over the machine's; Wine's shell reads only
// the machine's, so the end-to-end run of the installer under Wine opens
// links with this program where `start` cannot.
//
// Without --wait it exits 0 as soon as the program has started; with --wait
// it exits with the program's own exit code. 2: wrong use, 3: no command is
// registered for the scheme, 4: the command did not start.
#include <windows.h>
// windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

int fail(int code, const wchar_t* message, const std::wstring& detail = {}) {
  std::fwprintf(stderr, L"open_link: %ls%ls\n", message, detail.c_str());
  return code;
}

// The registered command of `scheme`, expanded; empty when there is none.
std::wstring registered_command(const std::wstring& scheme) {
  const std::wstring key = L"Software\\Classes\\" + scheme + L"\\shell\\open\\command";
  // REG_SZ, or REG_EXPAND_SZ with its variables expanded.
  constexpr DWORD flags = RRF_RT_REG_SZ;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, flags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, flags, nullptr, value.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  value.resize(std::char_traits<wchar_t>::length(value.c_str()));
  return value;
}

// `command` with each %1 and %L replaced by `link`, and %% by %.
std::wstring substitute(const std::wstring& command, const std::wstring& link) {
  std::wstring line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == L'%' && i + 1 < command.size()) {
      const wchar_t next = command[i + 1];
      if (next == L'1' || next == L'L' || next == L'l') {
        line += link;
        ++i;
        continue;
      }
      if (next == L'%') {
        line += L'%';
        ++i;
        continue;
      }
    }
    line += command[i];
  }
  return line;
}

}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return fail(2, L"cannot read the command line");
  bool wait = false;
  std::wstring link;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--wait" && link.empty()) {
      wait = true;
    } else if (link.empty()) {
      link = argument;
    } else {
      link.clear();
      break;
    }
  }
  LocalFree(argv);
  const std::size_t colon = link.find(L':');
  if (link.empty() || colon == std::wstring::npos || colon == 0) {
    return fail(2, L"usage: open_link [--wait] SCHEME:LINK");
  }

  const std::wstring command = registered_command(link.substr(0, colon));
  if (command.empty()) return fail(3, L"no command is registered for the scheme ", link.substr(0, colon));
  std::wstring line = substitute(command, link);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return fail(4, L"could not start ", line);
  }
  CloseHandle(process.hThread);
  DWORD code = 0;
  if (wait) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
