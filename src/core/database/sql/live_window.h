#pragma once

#include "core/database/sql/database_executor.h"
#include "core/database/sql/live_rows.h"
#include "core/state/windowed_list.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

// A table joined to a window's base table.
struct WindowJoin {
    QString table;
    QString alias;
    // "INNER JOIN", "LEFT OUTER JOIN", or "CROSS JOIN" to keep the tables
    // before it in the outer loops.
    QString kind;
    QString on;
    // True when an index leads from one of its rows to the list's rows (a
    // sale to its items): a changed row is then followed to every list row
    // it reaches. Otherwise a changed row reaches only the held rows that
    // read it, and a new row (past the highest row id seen) reads the held
    // rows again.
    bool reachable = false;
};

// A list over one base table and the tables joined to it, in the order of
// orderBy (plain columns; the base row id breaks ties). select is the column
// list the map reads, from the column it is given.
struct WindowQuery {
    QString table;
    QString alias;
    QList<WindowJoin> joins;
    QString select;
    QString where;
    QVariantList params;
    QString orderBy;
    // Rows read at first and added by each request for more; < 0 holds the
    // whole list.
    int page = -1;
};

namespace detail {

// The part of a window that is not about its entity type.
class WindowCore {
public:
    explicit WindowCore(WindowQuery query);

    struct Fetched {
        qint64 rowId;
        std::vector<SortValue> keys;
        std::vector<qint64> joinedRowIds; // 0 where a LEFT JOIN found nothing
        int firstColumn;
    };

    const WindowQuery& query() const { return m_query; }
    const ListOrder& order() const { return m_order; }
    QSet<QString> tables() const;

    // The statement of the whole list from offset (limit < 0: to its end).
    SqlStatement listStatement(SqlConnection& connection, qsizetype offset, qsizetype limit) const;
    // The list's rows reached from these row ids of the base table (join < 0)
    // or of joins[join].
    SqlStatement reachStatement(SqlConnection& connection, int join, const QSet<qint64>& rowIds) const;
    Fetched keysOf(const SqlStatement& statement) const;
    qint64 highestRowId(SqlConnection& connection, int join) const;

private:
    SqlStatement prepare(SqlConnection& connection, const QString& sql) const;
    QString selectSql(int notIndexed) const;

    WindowQuery m_query;
    ListOrder m_order;
};

// What a window's subscriber asks of the reader: how many rows to hold.
struct WindowDemand {
    std::atomic<qsizetype> wanted{0};
};

} // namespace detail

// The held part of a live list that could grow without end: the first rows
// in list order, more on request. After a commit it reads only what the
// change can reach and patches itself; rows that leave a full window make
// room for the next ones past it. Runs on one reader at a time.
template <typename Entity>
class LiveWindow {
public:
    using Map = std::function<Entity(const SqlStatement&, int firstColumn)>;

    LiveWindow(WindowQuery query, Map map, std::shared_ptr<detail::WindowDemand> demand)
        : m_core(std::move(query))
        , m_map(std::move(map))
        , m_demand(std::move(demand)) {
        if (m_demand->wanted.load() == 0) m_demand->wanted = m_core.query().page;
    }

    const detail::WindowCore& core() const { return m_core; }

    std::optional<WindowedList<Entity>> step(SqlConnection& connection, const TableChanges* changes) {
        const qsizetype wanted = m_core.query().page < 0 ? -1 : m_demand->wanted.load();
        if (!changes || !m_loaded || !m_core.order().patchable() || touchesWhole(*changes))
            return reload(connection, wanted);

        QSet<qint64> affected = changes->rows.value(m_core.query().table);
        std::vector<std::pair<int, QSet<qint64>>> reached;
        bool readHeldAgain = false;
        for (int j = 0; j < m_core.query().joins.size(); ++j) {
            const WindowJoin& join = m_core.query().joins.at(j);
            const QSet<qint64> rows = changes->rows.value(join.table);
            if (rows.isEmpty()) continue;
            for (const Held& held : m_held) {
                if (rows.contains(held.joinedRowIds[size_t(j)])) affected.insert(held.rowId);
            }
            if (join.reachable) {
                reached.emplace_back(j, rows);
                continue;
            }
            for (const qint64 rowId : rows) {
                if (rowId > m_highest[size_t(j)]) {
                    readHeldAgain = true;
                    m_highest[size_t(j)] = rowId;
                }
            }
        }
        if (readHeldAgain) return rereadHeld(connection, wanted);

        qsizetype reachedCount = affected.size();
        for (const auto& [join, rows] : reached)
            reachedCount += rows.size();
        if (reachedCount > kPatchLimit) return reload(connection, wanted);

        std::vector<Row> fetched;
        QSet<qint64> seen;
        const auto collect = [&](SqlStatement statement) {
            while (statement.next()) {
                Row row = read(statement);
                if (seen.contains(row.held.rowId)) continue;
                seen.insert(row.held.rowId);
                fetched.push_back(std::move(row));
            }
        };
        if (!affected.isEmpty()) collect(m_core.reachStatement(connection, -1, affected));
        for (const auto& [join, rows] : reached)
            collect(m_core.reachStatement(connection, join, rows));
        affected.unite(seen);
        return patch(connection, affected, std::move(fetched), wanted);
    }

private:
    static constexpr int kPatchLimit = 500;

    struct Held {
        qint64 rowId;
        std::vector<detail::SortValue> keys;
        std::vector<qint64> joinedRowIds;
    };
    struct Row {
        Held held;
        Entity entity;
    };

    bool touchesWhole(const TableChanges& changes) const {
        if (changes.whole.contains(m_core.query().table)) return true;
        for (const WindowJoin& join : m_core.query().joins) {
            if (changes.whole.contains(join.table)) return true;
        }
        return false;
    }

    Row read(const SqlStatement& statement) const {
        detail::WindowCore::Fetched keys = m_core.keysOf(statement);
        return {{keys.rowId, std::move(keys.keys), std::move(keys.joinedRowIds)},
                m_map(statement, keys.firstColumn)};
    }

    // Rows past the held ones, up to limit (< 0: all of them).
    qsizetype appendFrom(SqlConnection& connection, qsizetype limit) {
        SqlStatement statement = m_core.listStatement(connection, qsizetype(m_held.size()), limit);
        qsizetype count = 0;
        while (statement.next()) {
            Row row = read(statement);
            m_held.push_back(std::move(row.held));
            m_items.append(std::move(row.entity));
            ++count;
        }
        if (limit < 0 || count < limit) m_complete = true;
        return count;
    }

    void recordHighest(SqlConnection& connection) {
        m_highest.assign(size_t(m_core.query().joins.size()), 0);
        for (int j = 0; j < m_core.query().joins.size(); ++j) {
            if (!m_core.query().joins.at(j).reachable)
                m_highest[size_t(j)] = m_core.highestRowId(connection, j);
        }
    }

    std::optional<WindowedList<Entity>> reload(SqlConnection& connection, qsizetype wanted) {
        m_held.clear();
        m_items.clear();
        m_complete = false;
        recordHighest(connection);
        appendFrom(connection, wanted);
        m_loaded = true;
        return delivery(true, {}, {});
    }

    // Reads the held stretch again and reports the rows whose entity differs.
    std::optional<WindowedList<Entity>> rereadHeld(SqlConnection& connection, qsizetype wanted) {
        QHash<qint64, qsizetype> before;
        for (qsizetype i = 0; i < qsizetype(m_held.size()); ++i)
            before.insert(m_held[size_t(i)].rowId, i);
        const QList<Entity> previous = m_items;
        const bool wasComplete = m_complete;
        const qsizetype length = std::max<qsizetype>(qsizetype(m_held.size()), wanted);
        m_held.clear();
        m_items.clear();
        m_complete = false;
        recordHighest(connection);
        appendFrom(connection, m_core.query().page < 0 ? -1 : length);
        QList<Entity> changed;
        QList<qint64> rowIds;
        bool moved = qsizetype(m_held.size()) != before.size() || m_complete != wasComplete;
        for (qsizetype i = 0; i < qsizetype(m_held.size()); ++i) {
            const auto it = before.constFind(m_held[size_t(i)].rowId);
            moved = moved || it == before.cend() || *it != i;
            if (it != before.cend() && sameEntity(previous.at(*it), m_items.at(i))) continue;
            changed.append(m_items.at(i));
            rowIds.append(m_held[size_t(i)].rowId);
        }
        if (changed.isEmpty() && !moved) return std::nullopt;
        return delivery(false, std::move(changed), std::move(rowIds));
    }

    static bool sameEntity(const Entity& a, const Entity& b) {
        if constexpr (std::equality_comparable<Entity>) {
            return a == b;
        } else {
            return false;
        }
    }

    // affected: every base row id the change may have moved, put in or taken
    // out; fetched: those of them that belong to the list now.
    std::optional<WindowedList<Entity>> patch(SqlConnection& connection, const QSet<qint64>& affected,
                                              std::vector<Row> fetched, qsizetype wanted) {
        // Past the last held row lie rows never read: a row moving there
        // cannot be placed, so the window ends where it ended.
        const std::optional<std::vector<detail::SortValue>> boundary =
            m_complete || m_held.empty() ? std::nullopt : std::optional(m_held.back().keys);
        const bool wasComplete = m_complete;

        // The affected rows leave; those still in the list come back below.
        QHash<qint64, Row> before;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < qsizetype(m_held.size()); ++i) {
            if (affected.contains(m_held[size_t(i)].rowId)) {
                before.insert(m_held[size_t(i)].rowId,
                              Row{std::move(m_held[size_t(i)]), std::move(m_items[i])});
                continue;
            }
            if (kept != i) {
                m_held[size_t(kept)] = std::move(m_held[size_t(i)]);
                m_items[kept] = std::move(m_items[i]);
            }
            ++kept;
        }
        m_held.resize(size_t(kept));
        m_items.resize(kept);

        QList<Entity> changed;
        QList<qint64> rowIds;
        qsizetype returned = 0;
        bool differs = false;
        for (Row& row : fetched) {
            const auto previous = before.constFind(row.held.rowId);
            const bool wasHeld = previous != before.cend();
            const bool same = wasHeld && sameEntity(previous->entity, row.entity);
            if (!same) {
                changed.append(row.entity);
                rowIds.append(row.held.rowId);
            }
            if (boundary && m_core.order().compare(row.held.keys, *boundary) > 0) continue;
            if (wasHeld) ++returned;
            if (!same || m_core.order().compare(previous->held.keys, row.held.keys) != 0) differs = true;
            const qsizetype at = lowerBound(row.held.keys);
            m_held.insert(m_held.begin() + at, std::move(row.held));
            m_items.insert(at, std::move(row.entity));
        }
        // Held rows that left the list, or the window.
        if (returned < before.size()) differs = true;

        if (wanted >= 0) {
            if (qsizetype(m_held.size()) > wanted) {
                m_held.resize(size_t(wanted));
                m_items.resize(wanted);
                m_complete = false;
            } else if (!m_complete && qsizetype(m_held.size()) < wanted) {
                if (appendFrom(connection, wanted - qsizetype(m_held.size())) > 0) differs = true;
            }
        }
        if (!differs && changed.isEmpty() && m_complete == wasComplete) return std::nullopt;
        return delivery(false, std::move(changed), std::move(rowIds));
    }

    qsizetype lowerBound(const std::vector<detail::SortValue>& keys) const {
        const auto position =
            std::lower_bound(m_held.begin(), m_held.end(), keys, [this](const Held& held, const auto& key) {
                return m_core.order().compare(held.keys, key) < 0;
            });
        return position - m_held.begin();
    }

    WindowedList<Entity> delivery(bool reread, QList<Entity> changed, QList<qint64> rowIds) const {
        WindowedList<Entity> list;
        list.rows = m_items;
        list.complete = m_complete;
        list.reread = reread;
        list.changed = std::move(changed);
        list.changedRowIds = std::move(rowIds);
        return list;
    }

    detail::WindowCore m_core;
    Map m_map;
    std::shared_ptr<detail::WindowDemand> m_demand;
    bool m_loaded = false;
    bool m_complete = false;
    std::vector<Held> m_held;
    QList<Entity> m_items;
    std::vector<qint64> m_highest; // per join, for the joins not reachable
};

// Watches a windowed list; each delivery carries the way to ask for more.
template <typename Entity, typename OnResult>
LiveQuerySubscription watchWindow(DatabaseExecutor& database, WindowQuery query,
                                  typename LiveWindow<Entity>::Map map, QObject* context, OnResult onResult,
                                  std::function<void(std::exception_ptr)> onError = {}) {
    auto demand = std::make_shared<detail::WindowDemand>();
    auto window = std::make_shared<LiveWindow<Entity>>(std::move(query), std::move(map), demand);
    const int page = window->core().query().page;
    auto handle = std::make_shared<std::weak_ptr<detail::LiveQueryControl>>();
    QPointer<DatabaseExecutor> executor(&database);
    std::function<void(qsizetype)> requestMore = [demand, handle, executor, page](qsizetype heldRows) {
        // Asked from what was held at a delivery: two asks before the next
        // delivery grow the window once.
        const qsizetype wanted = heldRows + page;
        qsizetype current = demand->wanted.load();
        while (current < wanted && !demand->wanted.compare_exchange_weak(current, wanted)) {
        }
        if (current < wanted && executor) executor->rerun(*handle);
    };
    LiveQuerySubscription subscription = database.watchChanges<WindowedList<Entity>>(
        window->core().tables(),
        [window](SqlConnection& connection, const TableChanges* changes) {
            return window->step(connection, changes);
        },
        context,
        [onResult = std::move(onResult), requestMore](WindowedList<Entity> list) {
            list.requestMore = requestMore;
            onResult(std::move(list));
        },
        std::move(onError));
    *handle = subscription.handle();
    return subscription;
}

// A window over one table's rows in the order of query.orderBy (plain
// columns; query.limit is not used), page rows at a time, each row mapped by
// map on the reader.
template <typename Table, typename Entity, typename OnResult>
LiveQuerySubscription
watchTableWindow(DatabaseExecutor& database, const Table& table, const TableQuery& query, int page,
                 std::function<Entity(const typename Table::Row&)> map, QObject* context, OnResult onResult,
                 std::function<void(std::exception_ptr)> onError = {}) {
    const QString alias = QStringLiteral("t");
    // Column places are looked up once per prepared statement, not per row.
    auto readers = std::make_shared<QHash<const char*, typename Table::RowReader>>();
    auto read = [table, map = std::move(map), readers](const SqlStatement& statement, int first) {
        const char* key = statement.columnName(first);
        auto reader = readers->find(key);
        if (reader == readers->end()) reader = readers->insert(key, table.readerFor(statement));
        return map(table.readRowAt(statement, *reader));
    };
    return watchWindow<Entity>(database,
                               WindowQuery{table.aliasName(),
                                           alias,
                                           {},
                                           alias + QStringLiteral(".*"),
                                           query.where,
                                           query.params,
                                           query.orderBy,
                                           page},
                               std::move(read), context, std::move(onResult), std::move(onError));
}

} // namespace quorvane
