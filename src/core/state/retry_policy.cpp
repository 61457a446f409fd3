/*
 * Works out the wait before the next attempt from the retries already done and the last exception,
 * or no value to give up.
 */
#include "core/state/retry_policy.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane {

namespace {
bool isProgrammingError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        return true;
    } catch (...) {
    }
    return false;
}
} // namespace

std::optional<std::chrono::milliseconds> RetryPolicy::delayBeforeRetry(int retriesDone,
                                                                       std::exception_ptr error) const {
    if (retriesDone < 0 || retriesDone >= maxRetries || isProgrammingError(error)) return std::nullopt;
    auto delay = firstDelay;
    // By default 3 retries done give 200 ms doubled three times, 1600; from 5 on it stays 6400.
    for (int i = 0; i < retriesDone && delay < maxDelay; ++i)
        delay *= 2;
    return std::min(delay, maxDelay);
}

} // namespace quorvane
