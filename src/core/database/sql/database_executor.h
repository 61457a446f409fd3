#pragma once

#include "core/database/database_errors.h"
#include "core/database/sql/sql_connection.h"
#include "core/database/sql/table_changes.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThread;

namespace quorvane {

namespace detail {
// Shared between a live query's subscription handle and the worker: once
// cancelled (under the mutex), the worker posts no further results.
struct LiveQueryControl {
    QMutex mutex;
    bool cancelled = false;
};
} // namespace detail

// Keeps a live query running; dropping it stops the query. Destroy it before
// the context object its results are delivered to.
class LiveQuerySubscription {
public:
    LiveQuerySubscription() = default;
    explicit LiveQuerySubscription(std::shared_ptr<detail::LiveQueryControl> control)
        : m_control(std::move(control)) {}
    LiveQuerySubscription(LiveQuerySubscription&&) noexcept = default;
    LiveQuerySubscription& operator=(LiveQuerySubscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_control = std::move(other.m_control);
        }
        return *this;
    }
    LiveQuerySubscription(const LiveQuerySubscription&) = delete;
    LiveQuerySubscription& operator=(const LiveQuerySubscription&) = delete;
    ~LiveQuerySubscription() { cancel(); }

    bool isActive() const { return m_control != nullptr; }
    // Names the query to DatabaseExecutor::rerun without keeping it alive.
    std::weak_ptr<detail::LiveQueryControl> handle() const { return m_control; }
    void cancel() {
        if (!m_control) return;
        QMutexLocker locker(&m_control->mutex);
        m_control->cancelled = true;
        locker.unlock();
        m_control.reset();
    }

private:
    std::shared_ptr<detail::LiveQueryControl> m_control;
};

// Runs SQLite work off the callers' threads. Writes go to one worker thread
// that owns the writer connection, in the order they were asked for; reads
// and live queries go to a small pool of read-only connections (WAL readers),
// so neither waits behind the other. A read starts only once every write
// asked for before it has committed, so it sees them. Results (or exceptions,
// with their type kept) come back as QFutures; live queries re-read after
// committed writes to the tables they read.
class DatabaseExecutor : public QObject {
    Q_OBJECT
public:
    using ConnectionOpener = std::function<std::unique_ptr<SqlConnection>()>;

    // The opener runs on the worker at the first statement; what it throws is
    // kept and raised again for every later statement. The reader opener runs
    // on a reader thread once the writer is open (so the schema exists) and
    // must return a connection that refuses writes.
    DatabaseExecutor(ConnectionOpener opener, ConnectionOpener readerOpener, QObject* parent = nullptr);
    ~DatabaseExecutor() override;

    template <typename F>
    using ResultOf = std::invoke_result_t<F&, SqlConnection&>;

    // Runs body(connection) on the worker. A body uses the connection it is
    // given; calling run (or a table's QFuture form) from inside a body is
    // refused, since that work would escape the body's transaction or wait
    // for itself forever.
    template <typename F>
    QFuture<ResultOf<F>> run(F body) {
        return submit(std::move(body), false);
    }

    // Runs body(connection) on a reader, in one read transaction, after the
    // writes asked for before it. The connection refuses writes.
    template <typename F>
    QFuture<ResultOf<F>> read(F body) {
        return submit(std::move(body), true);
    }

    // Runs body(connection) inside one transaction (a savepoint when the
    // body itself opens another). Rolled back when the body throws.
    template <typename F>
    QFuture<ResultOf<F>> transaction(F body) {
        return run([body = std::move(body)](SqlConnection& connection) mutable {
            return connection.transaction(body);
        });
    }

    // Raw SQL; does not make live queries re-run.
    QFuture<int> customStatement(const QString& sql, const QVariantList& params = {});
    QFuture<QList<SqlRow>> customSelect(const QString& sql, const QVariantList& params = {});

    // Runs a live query's step again with no change, once it is idle: for a
    // step that reads more on request (a window asked for more rows).
    void rerun(const std::weak_ptr<detail::LiveQueryControl>& query);

    // Makes the live queries that read these tables re-run, as a write through
    // a table object would (for writers that use raw SQL, such as sync).
    void notifyTablesChanged(const QSet<QString>& tables);

    // Runs query on a reader now and again after each committed change to
    // one of the tables; each result is handed to onResult on the context's
    // thread. When several results pile up before delivery, only the last
    // one is delivered.
    template <typename F, typename OnResult>
    LiveQuerySubscription watch(const QSet<QString>& tables, F query, QObject* context, OnResult onResult,
                                std::function<void(std::exception_ptr)> onError = {}) {
        using R = ResultOf<F>;
        return watchChanges<R>(
            tables,
            [query = std::move(query)](SqlConnection& connection, const TableChanges*) mutable {
                return std::optional<R>(query(connection));
            },
            context, std::move(onResult), std::move(onError));
    }

    // The general form: step(connection, changes) runs first with no changes
    // (read everything) and then with what the commits since its last run
    // changed; it returns the new result, or nothing when that result is
    // unchanged. Runs of one query never overlap. A result that says what
    // changed (it has R::coalesce(older, newer)) is merged with one still
    // waiting for delivery instead of replacing it, so no change is lost.
    template <typename R, typename Step, typename OnResult>
    LiveQuerySubscription watchChanges(const QSet<QString>& tables, Step step, QObject* context,
                                       OnResult onResult,
                                       std::function<void(std::exception_ptr)> onError = {}) {
        struct Delivery {
            std::optional<R> latest;
            std::exception_ptr error;
            bool posted = false;
        };
        auto control = std::make_shared<detail::LiveQueryControl>();
        auto delivery = std::make_shared<Delivery>();
        auto deliver = [control, delivery, onResult = std::move(onResult), onError = std::move(onError)]() {
            QMutexLocker locker(&control->mutex);
            delivery->posted = false;
            if (control->cancelled) return;
            std::optional<R> result = std::exchange(delivery->latest, std::nullopt);
            std::exception_ptr error = std::exchange(delivery->error, nullptr);
            locker.unlock();
            if (result) {
                onResult(*result);
            } else if (error && onError) {
                onError(error);
            }
        };
        QPointer<QObject> target(context);
        Runner runner = [step = std::move(step), control, delivery, deliver,
                         target](SqlConnection* connection, std::exception_ptr openError,
                                 const TableChanges* changes) mutable {
            std::optional<R> result;
            std::exception_ptr error = openError;
            if (!error) {
                try {
                    result = step(*connection, changes);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            QMutexLocker locker(&control->mutex);
            if (control->cancelled) return false;
            if (!result && !error) return true;
            if constexpr (requires(R a, R b) { R::coalesce(std::move(a), std::move(b)); }) {
                if (result && delivery->latest)
                    result = R::coalesce(std::move(*delivery->latest), std::move(*result));
            }
            delivery->latest = std::move(result);
            delivery->error = error;
            if (!delivery->posted) {
                delivery->posted = true;
                if (QObject* receiver = target.data()) {
                    QMetaObject::invokeMethod(receiver, deliver, Qt::QueuedConnection);
                }
            }
            return true;
        };
        addLiveQuery(tables, std::move(runner), control);
        return LiveQuerySubscription(control);
    }

    // Waits for the queued work, closes the connections and refuses every
    // later statement with DatabaseClosedException.
    QFuture<void> close();
    bool isClosed() const;
    // True on the worker and on the readers.
    bool isWorkerThread() const;

protected:
    // Closes and joins the worker; derived classes call it in their destructor
    // so that no job runs against a half-destroyed object.
    void shutdown();

private:
    using Job = std::function<void(SqlConnection*, std::exception_ptr)>;
    // Returns false when the query was cancelled and should be dropped.
    using Runner = std::function<bool(SqlConnection*, std::exception_ptr, const TableChanges*)>;
    struct Worker;

    template <typename F>
    QFuture<ResultOf<F>> submit(F body, bool reading) {
        using R = ResultOf<F>;
        if (isWorkerThread()) {
            throw StateException(QStringLiteral(
                "A database body must use the connection it was given, not start another operation"));
        }
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        auto shared = std::make_shared<F>(std::move(body));
        Job job = [promise, shared](SqlConnection* connection, std::exception_ptr openError) {
            try {
                if (openError) std::rethrow_exception(openError);
                if constexpr (std::is_void_v<R>) {
                    (*shared)(*connection);
                } else {
                    promise->addResult((*shared)(*connection));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        };
        if (!(reading ? enqueueRead(std::move(job)) : enqueue(std::move(job)))) {
            promise->setException(std::make_exception_ptr(DatabaseClosedException()));
            promise->finish();
        }
        return future;
    }

    bool enqueue(Job job);
    bool enqueueRead(Job job);
    void addLiveQuery(const QSet<QString>& tables, Runner runner,
                      std::shared_ptr<detail::LiveQueryControl> control);

    std::shared_ptr<Worker> m_worker;
    QThread* m_thread = nullptr;
};

} // namespace quorvane
