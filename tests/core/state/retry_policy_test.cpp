/*
 * Checks the delay RetryPolicy gives for the retries already done and the failure at hand, with
 * nullopt meaning to give up.
 */
#include "core/state/retry_policy.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvane::test {

using namespace std::chrono_literals;

TEST(RetryPolicy, DoublesFrom200msUpTo6400msForTenRetries) {
    const auto policy = RetryPolicy::standard();
    const auto failure = std::make_exception_ptr(std::runtime_error("disk"));
    // Indexed by retries already done: 0 gives 200 ms and 5 gives 200 * 32 = 6400 ms, the cap for
    // the rest.
    const std::chrono::milliseconds expected[] = {200ms,  400ms,  800ms,  1600ms, 3200ms,
                                                  6400ms, 6400ms, 6400ms, 6400ms, 6400ms};
    for (int done = 0; done < 10; ++done) {
        SCOPED_TRACE(done);
        EXPECT_EQ(policy.delayBeforeRetry(done, failure), expected[done]);
    }
    EXPECT_EQ(policy.delayBeforeRetry(10, failure), std::nullopt);
}

TEST(RetryPolicy, ProgrammingErrorsAndTheNeverPolicyAreNotRetried) {
    // std::invalid_argument derives from std::logic_error, so it is refused even before the first
    // retry.
    EXPECT_EQ(
        RetryPolicy::standard().delayBeforeRetry(0, std::make_exception_ptr(std::invalid_argument("bug"))),
        std::nullopt);
    EXPECT_EQ(RetryPolicy::never().delayBeforeRetry(0, std::make_exception_ptr(std::runtime_error("io"))),
              std::nullopt);
    // Anything that is not a std::exception still counts as a failure worth retrying.
    EXPECT_EQ(RetryPolicy::standard().delayBeforeRetry(0, std::make_exception_ptr(42)), 200ms);
}

} // namespace quorvane::test
