#include "core/database/sql/database_executor.h"

#include "core/database/sql/change_capture.h"

#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <iterator>
#include <vector>

#include <sqlite3.h>

namespace quorvane {

namespace {

// The executor whose worker or reader runs on this thread.
thread_local const void* tl_owner = nullptr;

constexpr int kReaderCount = 2;
// A reader checkpoints once the WAL holds this many frames and it is idle;
// past the limit the writer checkpoints itself, so the WAL stays bounded
// even when the readers never rest.
constexpr int kCheckpointFrames = 1000;
constexpr int kWalFrameLimit = 16000;
// Past this many changed rows of one table, re-reading the whole list is cheaper.
constexpr int kMaxTrackedRows = 2000;

} // namespace

struct DatabaseExecutor::Worker {
    struct QueuedJob {
        Job job;
        bool needsConnection = true;
        quint64 sequence = 0;
    };
    struct ReadJob {
        quint64 after = 0; // runs once the writer has finished this job
        Job job;
    };
    struct LiveQuery {
        QSet<QString> tables;
        Runner runner;
        std::shared_ptr<detail::LiveQueryControl> control;
        quint64 registeredAt = 0;
        bool queued = false;
        bool running = false;
        bool started = false;
        // Asked to run again without a change (a window wants more rows).
        bool poked = false;
        TableChanges pending;
    };

    Worker(ConnectionOpener open, ConnectionOpener openReader)
        : opener(std::move(open))
        , readerOpener(std::move(openReader))
        , readerConnections(kReaderCount) {}

    // The writer queue, shared with the callers' threads under mutex.
    QMutex mutex;
    QWaitCondition wake;
    std::deque<QueuedJob> queue;
    bool closed = false;
    bool stop = false;
    quint64 lastSequence = 0;

    // Touched only on the worker thread.
    ConnectionOpener opener;
    std::unique_ptr<SqlConnection> connection;
    std::unique_ptr<ChangeCapture> capture;
    std::exception_ptr openError;
    bool connectionDropped = false;
    QSet<QString> announced;
    // Rows changed since their table was last announced; raw SQL writes are
    // announced later (or never), and a later patch must still re-read them.
    QHash<QString, QSet<qint64>> changedRows;
    QSet<QString> untrackedTables;
    bool unreportedChanges = false;

    // The readers, shared under poolMutex.
    QMutex poolMutex;
    QWaitCondition poolWake;
    QWaitCondition poolIdle;
    std::deque<ReadJob> reads;
    quint64 completed = 0;
    int busy = 0;
    bool writerSettled = false;
    std::exception_ptr writerError;
    bool readersClosed = false;
    bool poolStop = false;
    bool checkpointWanted = false;
    std::vector<std::shared_ptr<LiveQuery>> liveQueries;
    // Live queries their subscribers dropped. What one holds can be a list of
    // 100,000 rows: a reader frees it outside the pool's lock, never the
    // writer in the middle of handing out a commit's changes.
    std::vector<std::shared_ptr<LiveQuery>> dropped;
    std::vector<QThread*> readerThreads;
    ConnectionOpener readerOpener;
    // Slot i belongs to reader i; touched by others only while no read runs.
    std::vector<std::unique_ptr<SqlConnection>> readerConnections;

    // Returns the job's sequence number, 0 when refused.
    quint64 push(QueuedJob job, bool evenWhenClosed = false) {
        QMutexLocker locker(&mutex);
        if (closed && !evenWhenClosed) return 0;
        job.sequence = ++lastSequence;
        const quint64 sequence = job.sequence;
        queue.push_back(std::move(job));
        wake.wakeOne();
        return sequence;
    }

    // The sequence a new read must wait for; 0 when the database is closed.
    // Makes sure the writer has opened (and created the schema) first.
    quint64 readBarrier() {
        {
            QMutexLocker locker(&mutex);
            if (closed) return 0;
        }
        {
            QMutexLocker locker(&poolMutex);
            if (!writerSettled) {
                locker.unlock();
                return push({[](SqlConnection*, std::exception_ptr) {}});
            }
        }
        QMutexLocker locker(&mutex);
        return closed ? 0 : lastSequence;
    }

    void ensureOpen() {
        if (connection || openError || connectionDropped) return;
        try {
            connection = opener();
            capture = std::make_unique<ChangeCapture>(connection->handle());
        } catch (...) {
            openError = std::current_exception();
            connection.reset();
        }
        QMutexLocker locker(&poolMutex);
        writerSettled = true;
        writerError = openError;
    }

    // Under poolMutex.
    void ensureReaders() {
        if (!readerThreads.empty()) return;
        for (int i = 0; i < kReaderCount; ++i) {
            QThread* thread = QThread::create([this, i] { readerLoop(i); });
            thread->setObjectName(QStringLiteral("DatabaseReader%1").arg(i));
            thread->start();
            readerThreads.push_back(thread);
        }
    }

    // Under poolMutex.
    void schedule(const std::shared_ptr<LiveQuery>& query, quint64 after) {
        if (query->queued || query->running) return;
        query->queued = true;
        reads.push_back(
            {after, [this, query](SqlConnection* c, std::exception_ptr e) { runLive(query, c, e); }});
        ensureReaders();
        poolWake.wakeAll();
    }

    static bool isCancelled(const LiveQuery& query) {
        QMutexLocker locker(&query.control->mutex);
        return query.control->cancelled;
    }

    // Under poolMutex. Hands the cancelled live queries to a reader to free.
    void dropCancelled() {
        const auto live = std::stable_partition(liveQueries.begin(), liveQueries.end(),
                                                [](const auto& query) { return !isCancelled(*query); });
        if (live == liveQueries.end()) return;
        dropped.insert(dropped.end(), std::make_move_iterator(live),
                       std::make_move_iterator(liveQueries.end()));
        liveQueries.erase(live, liveQueries.end());
        ensureReaders();
        poolWake.wakeAll();
    }

    void runLive(const std::shared_ptr<LiveQuery>& query, SqlConnection* connection,
                 std::exception_ptr error) {
        TableChanges changes;
        bool first = false;
        {
            QMutexLocker locker(&poolMutex);
            query->queued = false;
            if (readersClosed) return;
            query->running = true;
            changes = std::exchange(query->pending, {});
            query->poked = false;
            first = !query->started;
            query->started = true;
        }
        const bool keep = query->runner(connection, error, first ? nullptr : &changes);
        QMutexLocker locker(&poolMutex);
        query->running = false;
        if (!keep) {
            std::erase(liveQueries, query);
        } else if (!query->pending.isEmpty() || query->poked) {
            schedule(query, 0);
        }
    }

    // What the job just finished committed, by table: row by row where the
    // rows are known, else the whole table.
    TableChanges takeChanges() {
        TableChanges batch;
        QSet<QString> tables = std::exchange(announced, {});
        if (!connection) {
            batch.whole = tables;
            return batch;
        }
        tables.unite(connection->takeCommittedChanges());
        if (capture->takeUnreported()) unreportedChanges = true;
        const QHash<QString, QSet<qint64>> committed = capture->takeCommitted();
        for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
            if (untrackedTables.contains(it.key())) continue;
            QSet<qint64>& rows = changedRows[it.key()];
            rows.unite(it.value());
            if (rows.size() > kMaxTrackedRows) {
                changedRows.remove(it.key());
                untrackedTables.insert(it.key());
            }
        }
        if (tables.isEmpty()) return batch;
        const bool unreported = std::exchange(unreportedChanges, false);
        for (const QString& table : std::as_const(tables)) {
            const bool untracked = untrackedTables.remove(table);
            auto rows = changedRows.find(table);
            if (unreported || untracked || rows == changedRows.end()) {
                batch.whole.insert(table);
                if (rows != changedRows.end()) changedRows.erase(rows);
            } else {
                batch.rows.insert(table, std::move(*rows));
                changedRows.erase(rows);
            }
        }
        return batch;
    }

    void limitWal(bool& wantCheckpoint) {
        if (!capture) return;
        const int frames = capture->walFrames();
        if (frames >= kWalFrameLimit) {
            sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
        } else if (frames >= kCheckpointFrames) {
            wantCheckpoint = true;
        }
    }

    // Every live query that reads a changed table reads again on a reader,
    // once per burst of commits, after the work already queued there.
    void publish(quint64 sequence) {
        const TableChanges batch = takeChanges();
        bool wantCheckpoint = false;
        limitWal(wantCheckpoint);
        QMutexLocker locker(&poolMutex);
        completed = sequence;
        if (wantCheckpoint) {
            checkpointWanted = true;
            ensureReaders();
        }
        if (!batch.isEmpty()) {
            dropCancelled();
            for (const auto& query : liveQueries) {
                if (query->registeredAt >= sequence || !batch.touchesAny(query->tables)) continue;
                TableChanges relevant;
                for (const QString& table : query->tables) {
                    if (batch.whole.contains(table)) {
                        relevant.whole.insert(table);
                    } else if (auto rows = batch.rows.constFind(table); rows != batch.rows.cend()) {
                        relevant.rows.insert(table, *rows);
                    }
                }
                query->pending.merge(relevant);
                schedule(query, 0);
            }
        }
        if (!reads.empty() || checkpointWanted || !dropped.empty()) poolWake.wakeAll();
    }

    void loop() {
        tl_owner = this;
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
            publish(next.sequence);
        }
    }

    // Under poolMutex; takes the first read whose writes have committed.
    bool takeRead(ReadJob& job) {
        for (auto it = reads.begin(); it != reads.end(); ++it) {
            if (it->after <= completed) {
                job = std::move(*it);
                reads.erase(it);
                return true;
            }
        }
        return false;
    }

    // Called with poolMutex held; releases it while the read runs.
    void runRead(int slot, Job& job, QMutexLocker<QMutex>& locker) {
        std::exception_ptr error = writerError;
        std::unique_ptr<SqlConnection>& reader = readerConnections[size_t(slot)];
        locker.unlock();
        if (!error && !reader) {
            try {
                reader = readerOpener();
            } catch (...) {
                error = std::current_exception();
            }
        }
        // One read transaction, so every statement of the body sees the same commit.
        bool began = false;
        if (!error) {
            try {
                reader->execute(QStringLiteral("BEGIN"));
                began = true;
            } catch (...) {
                error = std::current_exception();
            }
        }
        job(error ? nullptr : reader.get(), error);
        if (began && !sqlite3_get_autocommit(reader->handle())) {
            try {
                reader->execute(QStringLiteral("COMMIT"));
            } catch (const SqliteException&) {
                reader.reset(); // a reader that cannot end its read is opened afresh
            }
        }
        locker.relock();
    }

    void checkpoint(int slot, QMutexLocker<QMutex>& locker) {
        std::unique_ptr<SqlConnection>& reader = readerConnections[size_t(slot)];
        locker.unlock();
        try {
            if (!reader) reader = readerOpener();
            // A connection that has not read yet has not opened the WAL either.
            reader->selectOne(QStringLiteral("PRAGMA user_version"));
            sqlite3_wal_checkpoint_v2(reader->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (...) {
            // The next commit asks again.
        }
        locker.relock();
    }

    void readerLoop(int slot) {
        tl_owner = this;
        QMutexLocker locker(&poolMutex);
        while (!poolStop) {
            ReadJob next;
            if (takeRead(next)) {
                ++busy;
                runRead(slot, next.job, locker);
                --busy;
                // The job may hold the last reference to a dropped live list.
                locker.unlock();
                next = {};
                locker.relock();
            } else if (!dropped.empty()) {
                std::vector<std::shared_ptr<LiveQuery>> freeing = std::exchange(dropped, {});
                locker.unlock();
                freeing.clear();
                locker.relock();
                continue;
            } else if (checkpointWanted && busy == 0 && reads.empty() && !readersClosed && writerSettled &&
                       !writerError) {
                checkpointWanted = false;
                ++busy;
                checkpoint(slot, locker);
                --busy;
            } else {
                poolWake.wait(&poolMutex);
                continue;
            }
            if (busy == 0 && reads.empty()) poolIdle.wakeAll();
        }
        readerConnections[size_t(slot)].reset();
    }

    // On the worker, after everything queued before the close. A live query
    // that never ran is told the database closed: its subscriber may be
    // waiting for that first result and would otherwise wait forever.
    void closeReaders() {
        QMutexLocker locker(&poolMutex);
        readersClosed = true;
        while (busy > 0 || !reads.empty())
            poolIdle.wait(&poolMutex);
        for (auto& reader : readerConnections)
            reader.reset();
        std::vector<std::shared_ptr<LiveQuery>> closing = std::exchange(liveQueries, {});
        locker.unlock();
        const auto closed = std::make_exception_ptr(DatabaseClosedException());
        for (const auto& query : closing) {
            if (!query->started) query->runner(nullptr, closed, nullptr);
        }
    }
};

DatabaseExecutor::DatabaseExecutor(ConnectionOpener opener, ConnectionOpener readerOpener, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_shared<Worker>(std::move(opener), std::move(readerOpener))) {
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
    std::vector<QThread*> readers;
    {
        QMutexLocker locker(&m_worker->poolMutex);
        m_worker->poolStop = true;
        m_worker->poolWake.wakeAll();
        readers = std::exchange(m_worker->readerThreads, {});
    }
    for (QThread* reader : readers) {
        reader->wait();
        delete reader;
    }
}

bool DatabaseExecutor::enqueue(Job job) {
    return m_worker->push({std::move(job)}) != 0;
}

bool DatabaseExecutor::enqueueRead(Job job) {
    Worker* worker = m_worker.get();
    const quint64 after = worker->readBarrier();
    if (after == 0) return false;
    QMutexLocker locker(&worker->poolMutex);
    if (worker->readersClosed) return false;
    worker->reads.push_back({after, std::move(job)});
    worker->ensureReaders();
    worker->poolWake.wakeAll();
    return true;
}

void DatabaseExecutor::addLiveQuery(const QSet<QString>& tables, Runner runner,
                                    std::shared_ptr<detail::LiveQueryControl> control) {
    Worker* worker = m_worker.get();
    const auto refuse = [&runner] {
        runner(nullptr, std::make_exception_ptr(DatabaseClosedException()), nullptr);
    };
    const quint64 after = worker->readBarrier();
    if (after == 0) return refuse();
    auto query = std::make_shared<Worker::LiveQuery>();
    query->tables = tables;
    query->runner = std::move(runner);
    query->control = std::move(control);
    query->registeredAt = after;
    QMutexLocker locker(&worker->poolMutex);
    if (worker->readersClosed) {
        locker.unlock();
        query->runner(nullptr, std::make_exception_ptr(DatabaseClosedException()), nullptr);
        return;
    }
    // The lists of screens closed while nothing was written go now, not at
    // the next commit: a till signed out of and into all day without a sale
    // would otherwise keep every screen's lists.
    worker->dropCancelled();
    worker->liveQueries.push_back(query);
    worker->schedule(query, after);
}

QFuture<int> DatabaseExecutor::customStatement(const QString& sql, const QVariantList& params) {
    return run([sql, params](SqlConnection& connection) { return connection.execute(sql, params); });
}

QFuture<QList<SqlRow>> DatabaseExecutor::customSelect(const QString& sql, const QVariantList& params) {
    return run([sql, params](SqlConnection& connection) { return connection.select(sql, params); });
}

void DatabaseExecutor::rerun(const std::weak_ptr<detail::LiveQueryControl>& control) {
    const std::shared_ptr<detail::LiveQueryControl> wanted = control.lock();
    if (!wanted) return;
    Worker* worker = m_worker.get();
    QMutexLocker locker(&worker->poolMutex);
    if (worker->readersClosed) return;
    for (const auto& query : worker->liveQueries) {
        if (query->control != wanted) continue;
        query->poked = true;
        // Before its first run it reads everything anyway.
        if (query->started) worker->schedule(query, 0);
        return;
    }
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
                      worker->closeReaders();
                      worker->capture.reset();
                      worker->connection.reset();
                      worker->connectionDropped = true;
                      promise->finish();
                  },
                  false},
                 true);
    return future;
}

bool DatabaseExecutor::isWorkerThread() const {
    return tl_owner == m_worker.get();
}

bool DatabaseExecutor::isClosed() const {
    QMutexLocker locker(&m_worker->mutex);
    return m_worker->closed;
}

} // namespace quorvane

#include "moc_database_executor.cpp"
