/*
 * Routes errors nobody caught to one process-wide, replaceable handler, falling back to a line on
 * standard error while that slot is empty.
 */
#include "framework/async/uncaught_errors.h"

#include <cstdio>
#include <utility>

namespace parvola::async {
namespace {

void print_to_stderr(std::exception_ptr error) {
  std::fprintf(stderr, "Uncaught asynchronous error: %s\n", describe(error).c_str());
}

// Constructed empty on first use, whatever the static initialization order.
UncaughtErrorHandler& handler_slot() {
  static UncaughtErrorHandler handler;
  return handler;
}

}  // namespace

std::string describe(std::exception_ptr error) {
  if (!error) return "no error";
  try {
    // An exception_ptr exposes its exception only by rethrowing it.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void report_uncaught(std::exception_ptr error) noexcept {
  try {
    if (auto& handler = handler_slot()) {
      handler(error);
    } else {
      print_to_stderr(error);
    }
  } catch (...) {
    // Prints what was thrown while reporting, not the original `error`.
    print_to_stderr(std::current_exception());
  }
}

UncaughtErrorHandler set_uncaught_error_handler(UncaughtErrorHandler handler) {
  return std::exchange(handler_slot(), std::move(handler));
}

}  // namespace parvola::async
