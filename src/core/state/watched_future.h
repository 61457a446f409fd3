#pragma once

#include "core/state/next_emission.h"

#include <QFuture>
#include <QFutureWatcher>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace quorvane {

// A future's outcome for a coroutine, taken through a watcher as the report
// loads take theirs: the coroutine awaits the watcher's finished signal, then
// the result (or the exception the work raised) is read from the watcher, and
// a future cancelled without a result raises instead of being read empty.
// Usage:
//   auto read = watched(repository->getById(id));
//   const auto product = co_await std::move(read);
template <typename T>
QCoro::Task<T> watched(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    // Emitted from the event loop even for a future that already finished.
    co_await nextEmission(&watcher, &QFutureWatcherBase::finished);
    QFuture<T> done = watcher.future();
    done.waitForFinished(); // raises what the work raised
    if constexpr (!std::is_void_v<T>) {
        if (done.resultCount() == 0) throw std::runtime_error("The operation was cancelled");
        co_return done.result();
    }
}

} // namespace quorvane
