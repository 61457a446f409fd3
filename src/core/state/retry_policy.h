#pragma once

#include <chrono>
#include <exception>
#include <optional>

namespace quorvane {

// When a failed provider computation is tried again. The default retries an
// exception up to 10 times, 200 ms after the first failure and twice the
// previous delay after each further one, never more than 6.4 s apart.
// Programming errors (std::logic_error) are not retried: running the same
// code again cannot fix them.
struct RetryPolicy {
    int maxRetries = 10;
    std::chrono::milliseconds firstDelay{200};
    std::chrono::milliseconds maxDelay{6400};

    // The delay before retry number retriesDone + 1, or none to give up.
    std::optional<std::chrono::milliseconds> delayBeforeRetry(int retriesDone,
                                                              std::exception_ptr error) const;

    static RetryPolicy standard() { return RetryPolicy{}; }
    static RetryPolicy never() { return RetryPolicy{0, {}, {}}; }
};

} // namespace quorvane
