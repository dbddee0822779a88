/*
 * Checks that reading a SingleAssignment before it is set, or setting it twice, throws an
 * InitializationError whose message names the variable.
 */
#include "framework/values/single_assignment.h"

#include <gtest/gtest.h>

#include <string>

namespace parvola::values {
namespace {

// Turns a missing throw into a readable mismatch; an exception of an unrelated type passes through
// and fails the test.
std::string message_of(auto&& action) {
  try {
    action();
  } catch (const InitializationError& e) {
    return e.what();
  }
  return "no error";
}

TEST(SingleAssignment, GetBeforeSetNamesTheVariable) {
  SingleAssignment<int> router("_router");
  EXPECT_FALSE(router.is_set());
  EXPECT_EQ(message_of([&] { (void)router.get(); }), "Field '_router' has not been initialized.");
}

TEST(SingleAssignment, SecondSetFailsAndKeepsTheFirstValue) {
  SingleAssignment<int> router("_router");
  router.set(1);
  EXPECT_EQ(message_of([&] { router.set(2); }), "Field '_router' has already been initialized.");
  EXPECT_EQ(router.get(), 1);
}

}  // namespace
}  // namespace parvola::values
