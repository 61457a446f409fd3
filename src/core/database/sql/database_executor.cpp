#include "core/database/sql/database_executor.h"

#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <vector>

namespace quorvane {

struct DatabaseExecutor::Worker {
    struct QueuedJob {
        Job job;
        bool needsConnection = true;
    };
    struct LiveQuery {
        QSet<QString> tables;
        Runner runner;
        std::shared_ptr<detail::LiveQueryControl> control;
        bool scheduled = false;
    };

    explicit Worker(ConnectionOpener open)
        : opener(std::move(open)) {}

    // Shared with the callers' threads, under mutex.
    QMutex mutex;
    QWaitCondition wake;
    std::deque<QueuedJob> queue;
    bool closed = false;
    bool stop = false;

    // Touched only on the worker thread.
    ConnectionOpener opener;
    std::unique_ptr<SqlConnection> connection;
    std::exception_ptr openError;
    bool connectionDropped = false;
    std::vector<std::shared_ptr<LiveQuery>> liveQueries;
    QSet<QString> announced;

    bool push(QueuedJob job, bool evenWhenClosed = false) {
        QMutexLocker locker(&mutex);
        if (closed && !evenWhenClosed) return false;
        queue.push_back(std::move(job));
        wake.wakeOne();
        return true;
    }

    void ensureOpen() {
        if (connection || openError || connectionDropped) return;
        try {
            connection = opener();
        } catch (...) {
            openError = std::current_exception();
        }
    }

    void runLiveQuery(const std::shared_ptr<LiveQuery>& query) {
        query->scheduled = false;
        if (!query->runner(connection.get(), openError)) std::erase(liveQueries, query);
    }

    static bool isCancelled(const LiveQuery& query) {
        QMutexLocker locker(&query.control->mutex);
        return query.control->cancelled;
    }

    // Every live query that reads a changed table runs once more, after the
    // work already queued, so a burst of commits costs one re-run.
    void publishChanges() {
        QSet<QString> changed = std::exchange(announced, {});
        if (connection) changed.unite(connection->takeCommittedChanges());
        if (changed.isEmpty()) return;
        std::erase_if(liveQueries, [](const auto& query) { return isCancelled(*query); });
        for (const auto& query : liveQueries) {
            if (query->scheduled || !query->tables.intersects(changed)) continue;
            query->scheduled = true;
            push({[this, query](SqlConnection*, std::exception_ptr) { runLiveQuery(query); }});
        }
    }

    void loop() {
        for (;;) {
            QueuedJob next;
            {
                QMutexLocker locker(&mutex);
                while (queue.empty() && !stop)
                    wake.wait(&mutex);
                if (queue.empty()) return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            if (next.needsConnection) ensureOpen();
            next.job(connection.get(), openError);
            publishChanges();
        }
    }
};

DatabaseExecutor::DatabaseExecutor(ConnectionOpener opener, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>(std::move(opener))) {
    m_thread = QThread::create([worker = m_worker] { worker->loop(); });
    m_thread->setObjectName(QStringLiteral("DatabaseWorker"));
    m_thread->start();
}

DatabaseExecutor::~DatabaseExecutor() {
    shutdown();
}

void DatabaseExecutor::shutdown() {
    if (!m_thread) return;
    close();
    {
        QMutexLocker locker(&m_worker->mutex);
        m_worker->stop = true;
        m_worker->wake.wakeOne();
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool DatabaseExecutor::enqueue(Job job) {
    return m_worker->push({std::move(job)});
}

void DatabaseExecutor::addLiveQuery(const QSet<QString>& tables, Runner runner,
                                    std::shared_ptr<detail::LiveQueryControl> control) {
    auto query =
        std::make_shared<Worker::LiveQuery>(Worker::LiveQuery{tables, std::move(runner), std::move(control)});
    Worker* worker = m_worker.get();
    m_worker->push({[worker, query](SqlConnection*, std::exception_ptr) {
        worker->liveQueries.push_back(query);
        worker->runLiveQuery(query);
    }});
}

QFuture<int> DatabaseExecutor::customStatement(const QString& sql, const QVariantList& params) {
    return run([sql, params](SqlConnection& connection) { return connection.execute(sql, params); });
}

QFuture<QList<SqlRow>> DatabaseExecutor::customSelect(const QString& sql, const QVariantList& params) {
    return run([sql, params](SqlConnection& connection) { return connection.select(sql, params); });
}

void DatabaseExecutor::notifyTablesChanged(const QSet<QString>& tables) {
    Worker* worker = m_worker.get();
    m_worker->push(
        {[worker, tables](SqlConnection*, std::exception_ptr) { worker->announced.unite(tables); }, false});
}

QFuture<void> DatabaseExecutor::close() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    Worker* worker = m_worker.get();
    {
        QMutexLocker locker(&worker->mutex);
        if (worker->closed) {
            promise->finish();
            return future;
        }
        worker->closed = true;
    }
    worker->push({[worker, promise](SqlConnection*, std::exception_ptr) {
                      worker->liveQueries.clear();
                      worker->connection.reset();
                      worker->connectionDropped = true;
                      promise->finish();
                  },
                  false},
                 true);
    return future;
}

bool DatabaseExecutor::isWorkerThread() const {
    return QThread::currentThread() == m_thread;
}

bool DatabaseExecutor::isClosed() const {
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->closed;
}

} // namespace quorvane
