/*
 * Drives the event loop by hand for tests and collects the errors that reach the uncaught error
 * handler.
 */
#include "testing/pump.h"

#include <gtest/gtest.h>

#include "framework/async/event_loop.h"
#include "testing/event_loop_access.h"

namespace parvola::testing {

void pump() { EXPECT_TRUE(EventLoopAccess::run_until_idle()) << "the event loop never went idle"; }

// The handler captures this, so the destructor has to put the previous one back.
UncaughtErrors::UncaughtErrors()
    : previous_(async::set_uncaught_error_handler(
          [this](std::exception_ptr error) { messages_.push_back(async::describe(error)); })) {}

UncaughtErrors::~UncaughtErrors() { async::set_uncaught_error_handler(std::move(previous_)); }

}  // namespace parvola::testing
