#pragma once

#include <exception>
#include <functional>
#include <string>

namespace parvola::async {

/// Receives every error that escapes asynchronous work with nobody to take
/// it: a throwing task, a stream delivery to a listener without an error
/// callback, a failed future whose error was never looked at. The loop and
/// the subscription go on after a report.
using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

/// Hands `error` to the current handler. Never throws: a handler that throws
/// is itself reported to standard error. UI thread only.
void report_uncaught(std::exception_ptr error) noexcept;

/// Replaces the handler and returns the previous one. An empty handler
/// restores the default, which prints the error to standard error.
UncaughtErrorHandler set_uncaught_error_handler(UncaughtErrorHandler handler);

/// Describes an exception in one line (its what(), or "unknown error").
[[nodiscard]] std::string describe(std::exception_ptr error);

}  // namespace parvola::async
