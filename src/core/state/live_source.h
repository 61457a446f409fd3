#pragma once

#include "core/diagnostics/crash_logger.h"
#include "core/state/async_value.h"
#include "core/state/change_signal.h"
#include "core/state/retry_policy.h"
#include "core/state/scheduler.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

// What a live query hands its subscriber: each new result, or its failure.
template <typename T>
using DataCallback = std::function<void(const T&)>;
using ErrorCallback = std::function<void(std::exception_ptr)>;

// Keeps a live feed running for as long as it exists: any movable RAII object
// (a database watch handle, a signal connection, watches on other sources).
class LiveSubscription {
public:
    LiveSubscription() = default;
    template <typename Handle>
    requires(!std::same_as<std::decay_t<Handle>, LiveSubscription>)
        LiveSubscription(Handle handle) // NOLINT: any handle converts
        : m_handle(std::make_shared<std::decay_t<Handle>>(std::move(handle))) {}

    // Runs stop when the subscription ends.
    static LiveSubscription onStop(std::function<void()> stop) {
        return LiveSubscription(StopGuard{std::move(stop)});
    }

    explicit operator bool() const { return m_handle != nullptr; }
    void reset() { m_handle.reset(); }

private:
    struct StopGuard {
        std::function<void()> stop;
        StopGuard(std::function<void()> s)
            : stop(std::move(s)) {}
        StopGuard(StopGuard&& other) noexcept
            : stop(std::exchange(other.stop, nullptr)) {}
        StopGuard& operator=(StopGuard&&) = delete;
        ~StopGuard() {
            if (stop) stop();
        }
    };

    std::shared_ptr<void> m_handle;
};

template <typename T>
class LiveSource;

// Where a feed delivers. Copies may be captured by callbacks that outlive the
// source or the run they belong to: their deliveries are then dropped.
template <typename T>
class LiveSink {
public:
    void data(T value) const {
        if (auto source = m_source.lock()) source->deliverData(m_run, std::move(value));
    }
    void error(std::exception_ptr error, QString stackTrace = {}) const {
        if (auto source = m_source.lock())
            source->deliverError(m_run, AsyncError::capture(error, stackTrace));
    }
    // Starts the feed again (loading, previous value kept) whenever signal
    // fires: the provider this feed was built from has been rebuilt.
    void dependsOn(ChangeSignal& signal) const {
        if (auto source = m_source.lock()) source->addDependency(m_run, signal, true);
    }
    // Starts the feed again after any change of another source's value. The
    // current feed keeps running until the new one has started, so what both
    // hold (usually that other source) is not let go in between. Connect
    // after reading the other source, or its first value restarts the feed.
    template <typename U>
    void dependsOn(LiveSource<U>& other) const {
        if (auto source = m_source.lock()) source->addDependency(m_run, other.changed(), false);
    }

    // The object to deliver results to from another thread (a database
    // watch): it lives exactly as long as the source, so a result that
    // arrives after the source was disposed is dropped with it.
    QObject* context() const {
        const auto source = m_source.lock();
        return source ? &source->m_guard : nullptr;
    }

    std::function<void(T)> dataCallback() const {
        return [sink = *this](T value) { sink.data(std::move(value)); };
    }
    std::function<void(std::exception_ptr)> errorCallback() const {
        return [sink = *this](std::exception_ptr e) { sink.error(e); };
    }

private:
    friend class LiveSource<T>;
    LiveSink(std::weak_ptr<LiveSource<T>> source, quint64 run)
        : m_source(std::move(source))
        , m_run(run) {}

    std::weak_ptr<LiveSource<T>> m_source;
    quint64 m_run = 0;
};

// One shared live value, reference-counted by its holders: it starts its feed
// when created and stops it when the last holder lets go. A failing feed is
// retried by the retry policy; the value keeps the previous data meanwhile.
template <typename T>
class LiveSource : public std::enable_shared_from_this<LiveSource<T>> {
public:
    using Start = std::function<LiveSubscription(LiveSink<T>)>;

    LiveSource(QString name, Start start, Scheduler& scheduler, RetryPolicy policy = RetryPolicy::standard())
        : m_name(std::move(name))
        , m_start(std::move(start))
        , m_scheduler(scheduler)
        , m_policy(policy) {}
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;
    ~LiveSource() { stop(); }

    const QString& name() const { return m_name; }
    const AsyncValue<T>& value() const { return m_value; }
    // Fires after every change of value().
    ChangeSignal& changed() { return m_changed; }

    // Starts the feed again at once; the previous value stays readable as
    // data while the new one loads.
    void refresh() {
        const auto self = this->shared_from_this();
        m_retries = 0;
        restart(m_value.refreshing());
    }

    // The first start; called by whoever made the source once a shared_ptr
    // owns it.
    void start() {
        if (m_running) return;
        m_running = true;
        run();
    }

private:
    friend class LiveSink<T>;

    void run() {
        const quint64 runId = ++m_run;
        m_dependencies.clear();
        LiveSubscription previous = std::move(m_subscription);
        try {
            m_subscription = m_start(LiveSink<T>(this->weak_from_this(), runId));
        } catch (...) {
            deliverError(runId, AsyncError::capture(std::current_exception(), currentStackTrace()));
        }
        // The old feed ends only after the new one holds what both share, so a
        // shared upstream source is not torn down and started again.
        previous.reset();
    }

    void restart(AsyncValue<T> loadingState) {
        m_retryTimer.cancel();
        setValue(std::move(loadingState));
        if (m_running) run();
    }

    void stop() {
        m_running = false;
        ++m_run;
        m_retryTimer.cancel();
        m_dependencies.clear();
        m_subscription.reset();
    }

    void deliverData(quint64 runId, T value) {
        if (runId != m_run) return;
        m_retries = 0;
        setValue(AsyncValue<T>::data(std::move(value)));
    }

    void deliverError(quint64 runId, AsyncError error) {
        if (runId != m_run) return;
        const auto delay = m_policy.delayBeforeRetry(m_retries, error.exception);
        if (!delay) {
            setValue(m_value.withError(std::move(error)));
            return;
        }
        ++m_retries;
        // The failed run delivers nothing more; it is replaced when the retry starts.
        ++m_run;
        setValue(m_value.withError(std::move(error)).refreshing());
        m_retryTimer = m_scheduler.singleShot(*delay, [this] {
            const auto self = this->shared_from_this();
            if (m_running) run();
        });
    }

    void addDependency(quint64 runId, ChangeSignal& signal, bool stopAtOnce) {
        if (runId != m_run) return;
        m_dependencies.push_back(signal.connect([this, stopAtOnce] { dependencyChanged(stopAtOnce); }));
    }

    void dependencyChanged(bool stopAtOnce) {
        const auto self = this->shared_from_this();
        m_retries = 0;
        // A rebuilt provider stops the feed at once: it may read from a
        // database that is closing. Either way the old feed delivers nothing
        // more, and the restart waits for the next turn of the event loop so
        // that several changes made together rebuild once.
        ++m_run;
        m_retryTimer.cancel();
        m_dependencies.clear();
        if (stopAtOnce) m_subscription.reset();
        setValue(m_value.reloading());
        if (m_restartPending) return;
        m_restartPending = true;
        QMetaObject::invokeMethod(
            &m_guard,
            [this] {
                const auto self = this->shared_from_this();
                m_restartPending = false;
                if (m_running) run();
            },
            Qt::QueuedConnection);
    }

    void setValue(AsyncValue<T> value) {
        m_value = std::move(value);
        // A listener may drop the last holder; finish the emission first.
        const auto self = this->weak_from_this().lock();
        m_changed.emitChange();
    }

    QString m_name;
    Start m_start;
    Scheduler& m_scheduler;
    RetryPolicy m_policy;
    AsyncValue<T> m_value;
    ChangeSignal m_changed;
    QObject m_guard; // posted restarts die with the source
    std::vector<SignalConnection> m_dependencies;
    LiveSubscription m_subscription;
    TimerHandle m_retryTimer;
    quint64 m_run = 0;
    int m_retries = 0;
    bool m_running = false;
    bool m_restartPending = false;
};

// A holder of a live source: keeps it alive and is told of its changes. The
// source's feed stops when its last holder is gone.
template <typename T>
class Watch {
public:
    using Listener = std::function<void(const AsyncValue<T>&)>;

    Watch() = default;
    explicit Watch(std::shared_ptr<LiveSource<T>> source, Listener onChange = {})
        : m_source(std::move(source)) {
        if (m_source && onChange) {
            m_connection = m_source->changed().connect(
                [source = m_source.get(), onChange = std::move(onChange)] { onChange(source->value()); });
        }
    }
    Watch(Watch&&) noexcept = default;
    Watch& operator=(Watch&& other) noexcept {
        if (this != &other) {
            m_connection = std::move(other.m_connection);
            m_source = std::move(other.m_source);
        }
        return *this;
    }

    explicit operator bool() const { return m_source != nullptr; }
    const AsyncValue<T>& value() const { return m_source->value(); }
    LiveSource<T>& source() const { return *m_source; }
    void reset() {
        m_connection.disconnect();
        m_source.reset();
    }

private:
    std::shared_ptr<LiveSource<T>> m_source;
    SignalConnection m_connection;
};

// The text of a family argument in a provider's diagnostic name.
inline QString describeArgument(const QString& value) {
    return value;
}
inline QString describeArgument(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}
template <typename A, typename B>
QString describeArgument(const std::pair<A, B>& value) {
    return QStringLiteral("(") + describeArgument(value.first) + QStringLiteral(", ") +
           describeArgument(value.second) + QStringLiteral(")");
}

// Live sources keyed by an argument: every holder of one argument shares one
// instance, so two screens share one feed; it is disposed with its last holder.
// A repository watch plugs in as the start:
//
//   Family<QString, QList<StaffEntity>> staffForBusinessProvider{
//       "staffForBusinessProvider",
//       [&scope](const QString& businessId, LiveSink<QList<StaffEntity>> sink) {
//           auto& repository = scope[staffRepositoryProvider];
//           sink.dependsOn(repository.invalidated()); // a new database restarts it
//           return repository.read()->watchForBusiness(businessId, sink.context(), sink.dataCallback(),
//                                                      sink.errorCallback());
//       },
//       scope.scheduler()};
//
//   Watch<QList<StaffEntity>> m_staff = staffForBusinessProvider.watch(id, [this](auto&) { emit changed();
//   });
template <typename Arg, typename T>
class Family {
public:
    using Start = std::function<LiveSubscription(const Arg&, LiveSink<T>)>;

    Family(QString name, Start start, Scheduler& scheduler, RetryPolicy policy = RetryPolicy::standard())
        : m_name(std::move(name))
        , m_start(std::make_shared<Start>(std::move(start)))
        , m_scheduler(scheduler)
        , m_policy(policy) {}

    const QString& name() const { return m_name; }

    // The live instance for arg, created (and started) when it has none.
    std::shared_ptr<LiveSource<T>> operator()(const Arg& arg) {
        if (const auto it = m_registry->find(arg); it != m_registry->end()) {
            if (auto existing = it->second.lock()) return existing;
        }
        std::weak_ptr<Registry> registry = m_registry;
        auto* raw = new LiveSource<T>(
            m_name + QStringLiteral("(") + describeArgument(arg) + QStringLiteral(")"),
            [start = m_start, arg](LiveSink<T> sink) { return (*start)(arg, std::move(sink)); }, m_scheduler,
            m_policy);
        std::shared_ptr<LiveSource<T>> source(raw, [registry, arg](LiveSource<T>* dead) {
            if (const auto entries = registry.lock()) {
                const auto it = entries->find(arg);
                if (it != entries->end() && it->second.expired()) entries->erase(it);
            }
            delete dead;
        });
        (*m_registry)[arg] = source;
        source->start();
        return source;
    }

    Watch<T> watch(const Arg& arg, typename Watch<T>::Listener onChange = {}) {
        return Watch<T>(operator()(arg), std::move(onChange));
    }

    // Starts the live instance for arg again, if there is one.
    void invalidate(const Arg& arg) {
        if (const auto it = m_registry->find(arg); it != m_registry->end()) {
            if (auto existing = it->second.lock()) existing->refresh();
        }
    }

    // Instances that still have a holder.
    int liveInstanceCount() const {
        int count = 0;
        for (const auto& [arg, source] : *m_registry)
            count += source.expired() ? 0 : 1;
        return count;
    }

private:
    using Registry = std::map<Arg, std::weak_ptr<LiveSource<T>>>;

    QString m_name;
    std::shared_ptr<Start> m_start;
    Scheduler& m_scheduler;
    RetryPolicy m_policy;
    std::shared_ptr<Registry> m_registry = std::make_shared<Registry>();
};

// A live source without an argument that is disposed with its last holder.
template <typename T>
class AutoDisposeProvider {
public:
    using Start = std::function<LiveSubscription(LiveSink<T>)>;

    AutoDisposeProvider(QString name, Start start, Scheduler& scheduler,
                        RetryPolicy policy = RetryPolicy::standard())
        : m_name(std::move(name))
        , m_start(std::make_shared<Start>(std::move(start)))
        , m_scheduler(scheduler)
        , m_policy(policy) {}

    const QString& name() const { return m_name; }

    std::shared_ptr<LiveSource<T>> operator()() {
        if (auto existing = m_current.lock()) return existing;
        auto source = std::make_shared<LiveSource<T>>(
            m_name, [start = m_start](LiveSink<T> sink) { return (*start)(std::move(sink)); }, m_scheduler,
            m_policy);
        m_current = source;
        source->start();
        return source;
    }

    Watch<T> watch(typename Watch<T>::Listener onChange = {}) {
        return Watch<T>(operator()(), std::move(onChange));
    }

    bool isAlive() const { return !m_current.expired(); }

    // Starts the live instance again, if there is one; its previous value
    // stays readable as data meanwhile.
    void invalidate() {
        if (auto existing = m_current.lock()) existing->refresh();
    }

private:
    QString m_name;
    std::shared_ptr<Start> m_start;
    Scheduler& m_scheduler;
    RetryPolicy m_policy;
    std::weak_ptr<LiveSource<T>> m_current;
};

} // namespace quorvane
