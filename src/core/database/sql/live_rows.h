#pragma once

#include "core/database/database_errors.h"
#include "core/database/sql/column.h"
#include "core/database/sql/database_executor.h"
#include "core/database/sql/sql_connection.h"
#include "core/database/sql/table_changes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quorvane {

// One list over a single table: where and orderBy are SQL text with `?`
// parameters; limit < 0 means no limit. Rows that tie on orderBy come in
// row id order (in the direction of the last term), so a list patched row by
// row and one read whole agree.
struct TableQuery {
    QString where;
    QVariantList params;
    QString orderBy;
    int limit = -1;
};

namespace detail {

// A value of an ORDER BY term, compared as SQLite compares: NULL first, then
// numbers, then texts (bytewise, or ASCII case folded for NOCASE), then blobs.
struct SortValue {
    int rank = 0;
    bool isReal = false;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

struct OrderTerm {
    QString expression;
    bool descending = false;
    bool noCase = false;
};

// The terms of an ORDER BY, with the row id added as the last one. Orders
// this reading does not understand still read whole after every change.
class ListOrder {
public:
    // rowId names the row id that breaks ties (qualified in a join).
    static ListOrder parse(const QString& orderBy, const QString& rowId = QStringLiteral("rowid"));

    bool patchable() const { return m_patchable; }
    const QList<OrderTerm>& terms() const { return m_terms; }
    QString orderBySql() const { return m_sql; }
    // "(term) AS "__k0", …" for the select list.
    QString keyColumnsSql() const;
    std::vector<SortValue> keysOf(const SqlStatement& statement, int firstKeyColumn) const;
    // <0, 0, >0 as a sorts before, with or after b.
    int compare(const std::vector<SortValue>& a, const std::vector<SortValue>& b) const;

private:
    QList<OrderTerm> m_terms;
    QString m_sql;
    bool m_patchable = true;
};

QString rowIdsJson(const QSet<qint64>& rowIds);

} // namespace detail

// The held result of a live list over one table. It reads everything once,
// then after each commit re-reads only the changed rows and patches itself in
// place: rows that left the list go, new ones go where the order puts them.
// Runs on one reader at a time. List is QList<Entity> or a list with the
// same editing calls (ChunkedList, whose copies share unchanged chunks).
template <typename Table, typename Entity, typename List = QList<Entity>>
class LiveRows {
public:
    using Row = typename Table::Row;
    using Map = std::function<Entity(const Row&)>;

    LiveRows(Table table, TableQuery query, Map map)
        : m_table(std::move(table))
        , m_query(std::move(query))
        , m_map(std::move(map))
        , m_order(detail::ListOrder::parse(m_query.orderBy)) {}

    // The new list, or nothing when the changes left it as it was.
    std::optional<List> step(SqlConnection& connection, const TableChanges* changes) {
        const QString table = m_table.aliasName();
        if (!changes || !m_loaded || !m_order.patchable() || changes->whole.contains(table)) {
            return reload(connection);
        }
        const QSet<qint64> rowIds = changes->rows.value(table);
        if (rowIds.isEmpty()) return std::nullopt;
        if (rowIds.size() > kPatchLimit) return reload(connection);
        return patch(connection, rowIds);
    }

private:
    static constexpr int kPatchLimit = 500;

    struct Fetched {
        qint64 rowId;
        std::vector<detail::SortValue> keys;
        Entity entity;
    };

    QString selectSql(bool changedRowsOnly) const {
        QString sql = QStringLiteral("SELECT rowid AS \"__rowid\", ") + m_order.keyColumnsSql() +
                      QStringLiteral(", * FROM ") + quoteIdentifier(m_table.aliasName());
        // The changed rows are found by row id: the planner would otherwise
        // walk an index over the list's condition, the whole list's length.
        if (changedRowsOnly) sql += QStringLiteral(" NOT INDEXED");
        QStringList conditions;
        if (changedRowsOnly) conditions.append(QStringLiteral("rowid IN (SELECT value FROM json_each(?))"));
        if (!m_query.where.isEmpty()) conditions.append(QLatin1Char('(') + m_query.where + QLatin1Char(')'));
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        if (!changedRowsOnly) {
            sql += QStringLiteral(" ORDER BY ") + m_order.orderBySql();
            if (m_query.limit >= 0) sql += QStringLiteral(" LIMIT %1").arg(m_query.limit);
        }
        return sql;
    }

    // Read on the typed path: no value of the list is boxed on its way in.
    std::vector<Fetched> fetch(SqlConnection& connection, const QString& sql, const QVariantList& params) {
        static const char owner = 0;
        SqlStatement statement =
            connection.prepared(StatementShape{&owner, 0, 0, -1, {}, sql, {}}, [&] { return sql; });
        if (statement.parameterCount() != params.size()) {
            throw InvalidArgumentException(QStringLiteral("The statement takes %1 parameters, %2 were given")
                                               .arg(statement.parameterCount())
                                               .arg(params.size()));
        }
        int index = 1;
        for (const QVariant& value : params)
            statement.bind(index++, value);
        auto reader = m_table.readerFor(statement);
        std::vector<Fetched> fetched;
        while (statement.next()) {
            fetched.push_back({statement.integer(0), m_order.keysOf(statement, 1),
                               m_map(m_table.readRowAt(statement, reader))});
        }
        return fetched;
    }

    List reload(SqlConnection& connection) {
        std::vector<Fetched> fetched = fetch(connection, selectSql(false), m_query.params);
        m_rowIds.clear();
        m_keys.clear();
        m_items.clear();
        m_rowIds.reserve(fetched.size());
        m_keys.reserve(fetched.size());
        m_items.reserve(qsizetype(fetched.size()));
        for (Fetched& row : fetched) {
            m_rowIds.push_back(row.rowId);
            m_keys.push_back(std::move(row.keys));
            m_items.append(std::move(row.entity));
        }
        // Room at both ends now, while the list is read anyway: otherwise the
        // first row a patch adds moves every held row (entities are moved one
        // by one, not as bytes), once per list but on the refresh after a sale.
        if constexpr (std::is_same_v<List, QList<Entity>> && std::is_default_constructible_v<Entity>) {
            m_items.prepend(Entity{});
            m_items.removeFirst();
        }
        m_loaded = true;
        return m_items;
    }

    // Edits the held list in place, so the cost follows the changed rows
    // rather than the list's length: a row whose place is unchanged is
    // replaced where it stands, others leave and go where the order puts them.
    std::optional<List> patch(SqlConnection& connection, const QSet<qint64>& rowIds) {
        QVariantList params{detail::rowIdsJson(rowIds)};
        params.append(m_query.params);
        std::vector<Fetched> fetched = fetch(connection, selectSql(true), params);

        const bool wasFull = m_query.limit >= 0 && qsizetype(m_rowIds.size()) >= m_query.limit;
        bool changed = false;
        QSet<qint64> leaving = rowIds;
        std::vector<Fetched*> moving;
        for (Fetched& row : fetched) {
            const qsizetype index = lowerBound(row.keys);
            if (index < qsizetype(m_rowIds.size()) && m_rowIds[size_t(index)] == row.rowId) {
                leaving.remove(row.rowId);
                m_keys[size_t(index)] = std::move(row.keys);
                if constexpr (std::equality_comparable<Entity>) {
                    if (m_items.at(index) == row.entity) continue;
                }
                m_items.replace(index, std::move(row.entity));
                changed = true;
            } else {
                moving.push_back(&row);
            }
        }

        qsizetype removed = 0;
        for (const qint64 rowId : std::as_const(leaving)) {
            const auto held = std::find(m_rowIds.begin(), m_rowIds.end(), rowId);
            if (held == m_rowIds.end()) continue;
            const qsizetype index = held - m_rowIds.begin();
            m_rowIds.erase(held);
            m_keys.erase(m_keys.begin() + index);
            m_items.remove(index);
            ++removed;
            changed = true;
        }

        qsizetype inserted = 0;
        for (Fetched* row : moving) {
            const qsizetype index = lowerBound(row->keys);
            // A full limited list ends at its last row: rows past it are not held.
            if (wasFull && index >= qsizetype(m_keys.size())) continue;
            m_rowIds.insert(m_rowIds.begin() + index, row->rowId);
            m_keys.insert(m_keys.begin() + index, std::move(row->keys));
            m_items.insert(index, std::move(row->entity));
            ++inserted;
            changed = true;
        }
        // Rows that left a full limited list leave room for rows never read.
        if (wasFull && inserted < removed) return reload(connection);
        if (m_query.limit >= 0) {
            while (qsizetype(m_rowIds.size()) > m_query.limit) {
                m_rowIds.pop_back();
                m_keys.pop_back();
                m_items.removeLast();
            }
        }
        if (!changed) return std::nullopt;
        return m_items;
    }

    qsizetype lowerBound(const std::vector<detail::SortValue>& keys) const {
        const auto position =
            std::lower_bound(m_keys.begin(), m_keys.end(), keys, [this](const auto& held, const auto& key) {
                return m_order.compare(held, key) < 0;
            });
        return position - m_keys.begin();
    }

    Table m_table;
    TableQuery m_query;
    Map m_map;
    detail::ListOrder m_order;
    bool m_loaded = false;
    std::vector<qint64> m_rowIds;
    std::vector<std::vector<detail::SortValue>> m_keys;
    List m_items;
};

// Watches a list over one table, patched row by row after each commit, each
// row mapped by map on the reader.
template <typename Table, typename Entity, typename List = QList<Entity>, typename OnResult>
LiveQuerySubscription watchRows(DatabaseExecutor& database, const Table& table, TableQuery query,
                                std::function<Entity(const typename Table::Row&)> map, QObject* context,
                                OnResult onResult, std::function<void(std::exception_ptr)> onError = {}) {
    auto rows = std::make_shared<LiveRows<Table, Entity, List>>(table, std::move(query), std::move(map));
    return database.watchChanges<List>(
        {table.aliasName()},
        [rows](SqlConnection& connection, const TableChanges* changes) {
            return rows->step(connection, changes);
        },
        context, std::move(onResult), std::move(onError));
}

} // namespace quorvane
