#pragma once

#include "core/diagnostics/crash_logger.h"
#include "core/state/async_value.h"
#include "core/state/change_signal.h"
#include "core/state/provider.h"
#include "core/state/retry_policy.h"
#include "core/state/scheduler.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quorvane {

// An asynchronous computation kept for the whole scope. It runs on the first
// read; later reads get its stored outcome, and readers that come while it
// runs share that run. A failure is retried by the retry policy (loading,
// last error kept); invalidating it, or a provider it watches, runs it again
// with the previous outcome still readable.
template <typename T>
class FutureProvider {
public:
    // The build should use its ref before its first wait: once the run is
    // thrown away (invalidation) its ref no longer records anything.
    using Build = std::function<QCoro::Task<T>(ProviderRef&)>;

    FutureProvider(QString name, Build build, Scheduler& scheduler,
                   RetryPolicy policy = RetryPolicy::standard())
        : m_name(std::move(name))
        , m_build(std::move(build))
        , m_scheduler(scheduler)
        , m_policy(policy) {}
    FutureProvider(const FutureProvider&) = delete;
    FutureProvider& operator=(const FutureProvider&) = delete;
    ~FutureProvider() {
        m_alive.reset();
        disposeRun();
    }

    const QString& name() const { return m_name; }

    // The current state; the first read starts the computation.
    const AsyncValue<T>& read() {
        if (!m_started) {
            m_started = true;
            run();
        }
        return m_state;
    }

    // Completes with the outcome of the current run, after its retries: the
    // value, or the final error rethrown.
    QFuture<T> future() {
        read();
        if (!m_state.isLoading()) return settledFuture();
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_waiters.push_back(promise);
        return promise->future();
    }

    void invalidate() { rebuild(m_state.refreshing()); }

    // Fires after every change of read().
    ChangeSignal& changed() { return m_changed; }
    // Fires when the outcome was thrown away, so that what watches it rebuilds.
    ChangeSignal& invalidated() { return m_invalidated; }

    // How many times the computation was started (tests and diagnostics).
    int runCount() const { return m_runCount; }

private:
    void rebuild(AsyncValue<T> loadingState) {
        if (!m_started) return;
        m_retries = 0;
        disposeRun();
        setState(std::move(loadingState));
        m_invalidated.emitChange();
        // Invalidations made together (the database and the bootstrap after a
        // wipe) give one new run, on the next turn of the event loop.
        if (m_runPending) return;
        m_runPending = true;
        QMetaObject::invokeMethod(
            &m_guard,
            [this] {
                m_runPending = false;
                run();
            },
            Qt::QueuedConnection);
    }

    void disposeRun() {
        ++m_run;
        m_retryTimer.cancel();
        if (auto ref = std::move(m_ref)) ref->dispose();
    }

    void run() {
        disposeRun();
        const quint64 runId = m_run;
        ++m_runCount;
        m_ref = std::make_shared<ProviderRef>([this] { rebuild(m_state.reloading()); });
        execute(std::weak_ptr<bool>(m_alive), this, runId, m_build, m_ref);
    }

    // The build and its ref are copied into the run: a coroutine lambda keeps
    // its captures in the lambda object, which must outlive the run even when
    // the provider does not.
    static QCoro::Task<void> execute(std::weak_ptr<bool> alive, FutureProvider* self, quint64 runId,
                                     Build build, std::shared_ptr<ProviderRef> ref) {
        std::optional<T> value;
        std::exception_ptr error;
        QString stack;
        try {
            value.emplace(co_await build(*ref));
        } catch (...) {
            error = std::current_exception();
            stack = currentStackTrace();
        }
        if (!alive.lock() || runId != self->m_run) co_return;
        if (value) {
            self->settleData(std::move(*value));
        } else {
            self->settleError(AsyncError::capture(error, stack));
        }
    }

    void settleData(T value) {
        m_retries = 0;
        setState(AsyncValue<T>::data(std::move(value)));
        completeWaiters();
    }

    void settleError(AsyncError error) {
        const auto delay = m_policy.delayBeforeRetry(m_retries, error.exception);
        if (!delay) {
            setState(m_state.withError(std::move(error)));
            completeWaiters();
            return;
        }
        ++m_retries;
        setState(m_state.withError(std::move(error)).refreshing());
        m_retryTimer = m_scheduler.singleShot(*delay, [this] { run(); });
    }

    QFuture<T> settledFuture() const {
        QPromise<T> promise;
        promise.start();
        if (m_state.kind() == AsyncValue<T>::Kind::data) {
            promise.addResult(m_state.value());
        } else {
            promise.setException(m_state.error()->exception);
        }
        promise.finish();
        return promise.future();
    }

    void completeWaiters() {
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (const auto& waiter : waiters) {
            if (m_state.kind() == AsyncValue<T>::Kind::data) {
                waiter->addResult(m_state.value());
            } else {
                waiter->setException(m_state.error()->exception);
            }
            waiter->finish();
        }
    }

    void setState(AsyncValue<T> state) {
        m_state = std::move(state);
        m_changed.emitChange();
    }

    QString m_name;
    Build m_build;
    Scheduler& m_scheduler;
    RetryPolicy m_policy;
    AsyncValue<T> m_state;
    ChangeSignal m_changed;
    ChangeSignal m_invalidated;
    std::shared_ptr<ProviderRef> m_ref;
    std::vector<std::shared_ptr<QPromise<T>>> m_waiters;
    TimerHandle m_retryTimer;
    QObject m_guard; // posted runs die with the provider
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_run = 0;
    int m_runCount = 0;
    int m_retries = 0;
    bool m_started = false;
    bool m_runPending = false;
};

} // namespace quorvane
