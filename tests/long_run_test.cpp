// Random operator sessions over virtual hours: every invariant holds after
// every port write, and nothing escapes or freezes. (bench/run runs longer ones.)
#include <gtest/gtest.h>

#include "tests/support/random_session.h"

TEST(LongRun, RandomSessionsKeepTheInvariants) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const RandomSessionReport report = RunRandomSession(seed, 1.0);
    EXPECT_GE(report.virtualMilliseconds, 3'600'000) << "seed " << seed;
    EXPECT_GT(report.portWrites, 1000) << "seed " << seed;
    EXPECT_GT(report.positionsChecked, 10000) << "seed " << seed;
    for (const std::string& violation : report.violations)
      ADD_FAILURE() << "seed " << seed << ": " << violation;
  }
}
