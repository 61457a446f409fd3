#pragma once

#include "support/wait.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace quorvane::test {

// Keeps a task's result where the caller can wait for it.
template <typename T>
QCoro::Task<void> into(QCoro::Task<T> task, std::optional<T>& out) {
    out = co_await std::move(task);
}

// Runs a task on the event loop until it ends and gives back its failure, if
// any (QCoro::waitFor does not come back from a task that throws).
struct TaskOutcome {
    bool done = false;
    std::exception_ptr failure;

    // The failure's what(), or empty when the task succeeded.
    std::string message() const {
        if (!failure) return {};
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown";
        }
    }
};

inline TaskOutcome finish(QCoro::Task<void> task,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto outcome = std::make_shared<TaskOutcome>();
    [](QCoro::Task<void> inner, std::shared_ptr<TaskOutcome> out) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out->failure = std::current_exception();
        }
        out->done = true;
    }(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->done; }, timeout)) throw std::runtime_error("task did not finish");
    return *outcome;
}

} // namespace quorvane::test
