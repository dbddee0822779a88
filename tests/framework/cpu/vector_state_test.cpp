#include "framework/cpu/vector_state.h"

#include <gtest/gtest.h>

#include "testing/dirty_vector_state.h"

namespace parvola::cpu {
namespace {

TEST(VectorState, AWideWriteIsSeenAndClearingPutsTheUpperHalvesBack) {
  if (!testing::dirty_upper_vector_state()) GTEST_SKIP() << "this processor or compiler cannot show the state";
  ASSERT_EQ(upper_vector_state_in_use(), true);
  clear_upper_vector_state();
  EXPECT_EQ(upper_vector_state_in_use(), false);
  // Once more on a clean state: still harmless, still clean.
  clear_upper_vector_state();
  EXPECT_EQ(upper_vector_state_in_use(), false);
}

}  // namespace
}  // namespace parvola::cpu
