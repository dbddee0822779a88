#include <windows.h>

#include <algorithm>

#include "framework/host/local_connection.h"

namespace parvola::host {

namespace {

// What is left of `deadline`, in whole milliseconds, at least 1 while any
// is left.
DWORD remaining_ms(const QDeadlineTimer& deadline) {
  const qint64 left = deadline.remainingTimeNSecs();
  if (left <= 0) return 0;
  return static_cast<DWORD>(std::min<qint64>((left + 999'999) / 1'000'000, 24 * 3600 * 1000));
}

HANDLE pipe_of(qintptr descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

// One overlapped read or write (`start` issues it), waited for until the
// deadline and cancelled when late.
template <typename Start>
LocalConnection::Io overlapped(HANDLE pipe, const QDeadlineTimer& deadline, DWORD& transferred, Start start) {
  using Io = LocalConnection::Io;
  OVERLAPPED call{};
  call.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (call.hEvent == nullptr) return Io::closed;
  Io io = Io::closed;  // ERROR_BROKEN_PIPE, ERROR_NO_DATA: the server has gone
  if (start(&call) != FALSE || GetLastError() == ERROR_IO_PENDING) {
    if (WaitForSingleObject(call.hEvent, remaining_ms(deadline)) == WAIT_OBJECT_0) {
      io = GetOverlappedResult(pipe, &call, &transferred, FALSE) != FALSE ? Io::done : Io::closed;
    } else {
      CancelIoEx(pipe, &call);
      // It may have completed meanwhile; either way the call must be over
      // before `call` goes.
      io = GetOverlappedResult(pipe, &call, &transferred, TRUE) != FALSE ? Io::done : Io::late;
    }
  }
  CloseHandle(call.hEvent);
  return io;
}

}  // namespace

QString windows_pipe_path(const QString& server_name) {
  const QString prefix = QStringLiteral("\\\\.\\pipe\\");
  return server_name.startsWith(prefix) ? server_name : prefix + server_name;
}

LocalConnection::Opened LocalConnection::open(const QString& server_name, QDeadlineTimer deadline) {
  close();
  const QString path = windows_pipe_path(server_name);
  const auto* wide = reinterpret_cast<const wchar_t*>(path.utf16());
  while (true) {
    // SECURITY_IDENTIFICATION: whatever serves the name may learn who
    // connected, never act as this user.
    const HANDLE pipe = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      descriptor_ = reinterpret_cast<qintptr>(pipe);
      return Opened::connected;
    }
    if (GetLastError() != ERROR_PIPE_BUSY) return Opened::nobody;
    // Every instance of the pipe is taken: wait for the server to offer
    // another.
    const DWORD left = remaining_ms(deadline);
    if (left == 0) return Opened::late;
    if (WaitNamedPipeW(wide, left) == FALSE && GetLastError() == ERROR_SEM_TIMEOUT) return Opened::late;
  }
}

unsigned long LocalConnection::server_process_id() const {
  ULONG process_id = 0;
  if (descriptor_ == -1 || GetNamedPipeServerProcessId(pipe_of(descriptor_), &process_id) == FALSE) return 0;
  return process_id;
}

LocalConnection::Io LocalConnection::write(QByteArrayView bytes, QDeadlineTimer deadline) {
  if (descriptor_ == -1) return Io::closed;
  const HANDLE pipe = pipe_of(descriptor_);
  while (!bytes.isEmpty()) {
    DWORD written = 0;
    const Io io = overlapped(pipe, deadline, written, [&](OVERLAPPED* call) {
      return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, call);
    });
    if (io != Io::done) return io;
    if (written == 0) return Io::closed;
    bytes = bytes.sliced(written);
  }
  return Io::done;
}

LocalConnection::Io LocalConnection::read(char& byte, QDeadlineTimer deadline) {
  if (descriptor_ == -1) return Io::closed;
  const HANDLE pipe = pipe_of(descriptor_);
  while (true) {
    DWORD got = 0;
    const Io io =
        overlapped(pipe, deadline, got, [&](OVERLAPPED* call) { return ReadFile(pipe, &byte, 1, nullptr, call); });
    if (io != Io::done || got == 1) return io;
  }
}

void LocalConnection::close() {
  if (descriptor_ != -1) CloseHandle(pipe_of(descriptor_));
  descriptor_ = -1;
}

}  // namespace parvola::host
